// devtree: shows the controllers, each child under its parent.

#include "lib/services/protocol.h"
#include "shell/commands/driver/conventions.h"
#include "shell/handles/names.h"
#include "uefi/device_path.h"
#include "uefi/driver_model.h"
#include "uefi/loaded_image.h"

namespace shell::driver1 {
namespace {

constexpr SHELL_OPTION_ROW kOptions[] = {{u"-d"}, {u"-l", OptionValue}};

constexpr size_t kIndentPerLevel = 2;

// A controller on the way down from the root.
struct Ancestor {
  EFI_HANDLE handle;
  HandleList children_left;
};

bool IsCode(EFI_HANDLE handle) {
  return HasProtocol(handle, EFI_DRIVER_BINDING_PROTOCOL_GUID) || HasProtocol(handle, EFI_LOADED_IMAGE_PROTOCOL_GUID);
}

// Drivers make the relations, which may be of any depth and may even form a circle.
Result<void> DevTreeShowHandle(Invocation& call, const HandleRelations& relations, EFI_HANDLE root,
                               AsciiView language) {
  const EFI_SHELL_DEVICE_NAME_FLAGS flags = call.Has(u"-d") ? EFI_DEVICE_NAME_USE_DEVICE_PATH : kAnyDeviceName;
  Vector<Ancestor> ancestors;
  TRY(ancestors.Append({nullptr, {&root, 1}}));
  while (!ancestors.empty()) {
    HandleList& left = ancestors.back().children_left;
    if (left.empty()) {
      ancestors.TakeLast();
      continue;
    }
    EFI_HANDLE handle = std::exchange(left, left.subspan(1)).front();
    TRY(CheckBreak());
    if (IsCode(handle) || ancestors.FindIf([handle](const Ancestor& above) { return above.handle == handle; }))
      continue;
    const String name = TRY(TextOr(DeviceName(relations, handle, flags, language), u"Unknown"));
    ShellLibPrint(u"%*a ", (ancestors.size() - 1) * kIndentPerLevel, "");
    ShellLibPrintHii(call.Text(msg::kTreeLine, language), NumberOf(handle), name);
    TRY(ancestors.Append({handle, relations.ChildrenOf(handle)}));
  }
  return {};
}

Result<void> DevTreeCommandMain(Invocation& call) {
  const AsciiString language = TRY(LanguageOption(call));
  EFI_HANDLE chosen = TRY(HandleArgument(call, 0));
  const HandleRelations relations = TRY(HandleRelations::Take());
  if (chosen != nullptr) return DevTreeShowHandle(call, relations, chosen, language);
  for (EFI_HANDLE handle : relations.Handles()) {
    if (HasProtocol(handle, EFI_DEVICE_PATH_PROTOCOL_GUID) && relations.ParentsOf(handle).empty()) {
      TRY(DevTreeShowHandle(call, relations, handle, language));
    }
  }
  return {};
}

}  // namespace

extern constexpr Command kDevTree = {.name = u"devtree",
                                     .run = DevTreeCommandMain,
                                     .help = msg::kDevtreeHelp,
                                     .options = kOptions,
                                     .arguments = AtMost(1)};

}  // namespace shell::driver1
