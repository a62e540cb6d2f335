/*
 * Turns the command line into an Options value by declaring every option on a CLI11 app and then
 * parsing once. Plain options are bound to fields of the one Options object, while --volume and
 * --net go through callbacks that split each text with ParseVolume or ParseNetwork and append the
 * result. Nothing is written until the parse runs, so the object has to stay in place until then.
 * Unusable input ends the process instead of reaching the caller.
 */
#include "board/options.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "board/core/machine.h"

namespace board {
namespace {

// Searches from the end, so only the last ",size=" counts and a folder may have the key in its own
// name: "a,size=1,size=4096" gives the folder "a,size=1" and 4096 bytes. Without the key the whole
// text is the folder and the size stays empty.
VolumeOption ParseVolume(const std::string& text) {
  constexpr std::string_view kSizeKey = ",size=";
  const size_t key = text.rfind(kSizeKey);
  if (key == std::string::npos) return {text, std::nullopt};
  const char* const end = text.data() + text.size();
  uint64_t size = 0;
  // Comparing the end pointer refuses trailing characters, so "64K" stops at the K. The test for
  // zero also catches an empty number and one too large for 64 bits: in both cases from_chars
  // leaves the size at its initial 0.
  if (std::from_chars(text.data() + key + kSizeKey.size(), end, size).ptr != end || size == 0) {
    RefuseInput("--volume: the size must be a number of bytes: " + text);
  }
  return {text.substr(0, key), size};
}

void DeclareStorageOptions(CLI::App& app, Options& options) {
  // CLI11 calls this during the parse with the values of all --volume options together, in the
  // order given.
  const auto add_volumes = [&options](const std::vector<std::string>& texts) {
    for (const std::string& text : texts) options.volumes.push_back(ParseVolume(text));
  };
  // A vector option would otherwise take several words after one name; with extra arguments off,
  // each --volume takes just one.
  app.add_option_function<std::vector<std::string>>("--volume", add_volumes,
                                                    "A folder as a FAT-like volume; repeatable, in order FS0:, FS1:")
      ->type_name("DIR[,size=BYTES]")
      ->allow_extra_args(false);
  app.add_option("--disk", options.disks, "A raw block device; repeatable")->type_name("FILE")->allow_extra_args(false);
  app.add_option("--variables", options.variables, "Keeps the non-volatile variables")->type_name("FILE");
}

// Yields one of three shapes: "user" leaves both fields at their defaults, "tap:t0" sets tap to
// "t0", and "user,tftp=/srv" sets only the folder to "/srv". Callers tell the two kinds of network
// apart by whether tap holds a value.
NetworkOption ParseNetwork(const std::string& text) {
  constexpr std::string_view kTap = "tap:";
  constexpr std::string_view kUserWithTftp = "user,tftp=";
  if (text == "user") return {};
  if (text.starts_with(kTap)) return {.tap = text.substr(kTap.size())};
  // The second test sends "user,tftp=" without a folder on to the refusal.
  if (text.starts_with(kUserWithTftp) && text != kUserWithTftp)
    return {.tftp_folder = text.substr(kUserWithTftp.size())};
  // Control must not come back from here, as there is no value left to return.
  RefuseInput("--net: neither user[,tftp=DIR] nor tap:NAME: " + text);
}

void DeclareNetworkOptions(CLI::App& app, Options& options) {
  constexpr size_t kMostCards = 16;
  const auto add_cards = [&options](const std::vector<std::string>& texts) {
    // All cards arrive in one call, so this bounds the total, and it does so before any is parsed.
    if (texts.size() > kMostCards) RefuseInput("--net: too many cards");
    for (const std::string& text : texts) options.networks.push_back(ParseNetwork(text));
  };
  app.add_option_function<std::vector<std::string>>("--net", add_cards,
                                                    "A network card; repeatable, in order eth0, eth1")
      ->type_name("user[,tftp=DIR]|tap:NAME")
      ->allow_extra_args(false);
}

void DeclareMachineOptions(CLI::App& app, Options& options) {
  app.add_option("--smbios", options.smbios, "In place of the built-in tables: dmidecode --dump-bin data")
      ->type_name("FILE");
  app.add_option("--pci", options.pci, "In place of the built-in functions: lspci -xxxx text")->type_name("FILE");
  app.add_option("--uart", options.uart, "Where the debug UART goes, in place of standard error")->type_name("FILE");
  // The field is an optional, so that a shell asked for can be told from none asked for.
  app.add_option("--shell", options.shell,
                 "No boot manager: connect all devices, start the shell with these load options")
      ->type_name("WORDS");
  app.add_flag("--fast-clock", options.fast_clock, "When everything waits on time alone, jump to the next deadline");
}

void DeclareTestOptions(CLI::App& app, Options& options) {
  // Defaults apply only to options added after this line, which is why these are declared last: an
  // option added later to the same app would join the test group too.
  app.option_defaults()->group("For tests");
  // Zero is refused, so a 0 in the field can only mean that the option was not given. The empty
  // description keeps the check out of the help text. The two counters below work alike.
  app.add_option("--fail-alloc", options.fail_alloc, "The images' Nth pool or page allocation fails")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  app.add_option("--fail-file", options.fail_file, "The Nth change to a volume's files fails")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  // The exclusion looks up --fail-file by name at once, so that option must already be declared.
  app.add_option("--kill-file", options.kill_file,
                 "The board kills itself at the Nth change to a volume's files, before making it")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""))
      ->excludes("--fail-file");
  app.add_option("--run", options.run, "Start this application in place of the shell")->type_name("FILE");
  app.add_option("--driver", options.drivers, "Start this driver after those of the firmware volume; repeatable")
      ->type_name("FILE")
      ->allow_extra_args(false);
  app.add_option("--images", options.images, "The folder of the firmware volume's manifest")->type_name("DIR");
  app.add_option("--usage", options.usage, "Write what each image used and left behind, as lines of JSON")
      ->type_name("FILE");
  app.add_flag("--hii-without-forms", options.hii_without_forms,
               "The HII database refuses a package list with forms, as some firmware's does");
  app.add_flag("--uart-as-ram", options.uart_as_ram,
               "The memory map calls the UART's page RAM, which answers as the UART would; a store into it is misuse");
  app.add_flag(
      "--trace-leaks", options.trace_leaks,
      "Name the opens and protocols left behind, and in the sanitized board where pool left behind was allocated");
}

}  // namespace

Options ParseOptions(int count, const char* const* arguments) {
  Options options;
  CLI::App app("A Linux program that stands in for the firmware beneath Orvix's images.", "board");
  DeclareStorageOptions(app, options);
  DeclareNetworkOptions(app, options);
  DeclareMachineOptions(app, options);
  DeclareTestOptions(app, options);
  try {
    // Runs the callbacks and fills the fields; until here, options holds just its defaults.
    app.parse(count, arguments);
  } catch (const CLI::CallForHelp& help) {
    // CallForHelp is itself a kind of ParseError, so it has to be caught first, or a request for
    // help would be refused as bad input. The call to exit prints the help and gives the status to
    // end with.
    EndProcess(app.exit(help));
  } catch (const CLI::ParseError& error) {
    RefuseInput(error.what());
  }
  return options;
}

}  // namespace board
