#include "board/options.h"

#include <CLI/CLI.hpp>

#include "board/core/machine.h"

namespace board {
namespace {

void DeclareMachineOptions(CLI::App& app, Options& options) {
  app.add_option("--uart", options.uart, "Where the debug UART goes, in place of standard error")->type_name("FILE");
  app.add_option("--shell", options.shell,
                 "No boot manager: connect all devices, start the shell with these load options")
      ->type_name("WORDS");
  app.add_flag("--fast-clock", options.fast_clock, "When everything waits on time alone, jump to the next deadline");
}

void DeclareTestOptions(CLI::App& app, Options& options) {
  app.option_defaults()->group("For tests");
  app.add_option("--fail-alloc", options.fail_alloc, "The images' Nth pool or page allocation fails")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  app.add_option("--run", options.run, "Start this application in place of the shell")->type_name("FILE");
  app.add_option("--driver", options.drivers, "Start this driver after those of the firmware volume; repeatable")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_option("--images", options.images, "The folder of the firmware volume's manifest")->type_name("DIR");
  app.add_option("--usage", options.usage, "Write what each image used and left behind, as lines of JSON")
      ->type_name("FILE");
  app.add_flag("--trace-leaks", options.trace_leaks, "Sanitized board: tell where pool left behind was allocated");
}

}  // namespace

Options ParseOptions(int count, const char* const* arguments) {
  Options options;
  CLI::App app("A Linux program that stands in for the firmware beneath Orvix's images.", "board");
  DeclareMachineOptions(app, options);
  DeclareTestOptions(app, options);
  try {
    app.parse(count, arguments);
  } catch (const CLI::CallForHelp& help) {
    EndProcess(app.exit(help));
  } catch (const CLI::ParseError& error) {
    RefuseInput(error.what());
  }
  return options;
}

}  // namespace board
