#include "bootvane/options/enumeration.h"

#include "bootvane/options/boot_paths.h"
#include "bootvane/options/descriptions/messages.h"
#include "bootvane/options/legacy.h"
#include "bootvane/options/loading.h"
#include "bootvane/reports.h"
#include "bootvane/text/language.h"
#include "lib/base/debug.h"
#include "lib/base/function_ref.h"
#include "lib/hii/packages.h"
#include "lib/hii/strings.h"
#include "lib/services/protocol.h"
#include "lib/services/shell_file.h"
#include "uefi/block_io.h"
#include "uefi/file.h"
#include "uefi/firmware_volume.h"

namespace bootvane {
namespace {

namespace kind = descriptions::msg;

constexpr EFI_GUID GENERIC_BDS_LIB_PACKAGE_LIST_GUID = "b86c2833-c9e3-4834-8353-77c26c02eb2a"_guid;
constexpr EFI_GUID LAST_ENUM_LANG_VARIABLE_GUID = "666cfb81-fad1-49be-a4bd-5a3dcc8f5e25"_guid;
constexpr const CHAR16* kLastEnumLang = u"LastEnumLang";

constinit EFI_HII_HANDLE gBootLibStringPackHandle = nullptr;
constinit bool gHasEnumerated = false;

// Removes the options of BootOrder that are missing, damaged or unwanted. One that can't be read or judged stays.
Result<void> DeleteBootOptionsIf(FunctionRef<bool(const LoadOption&)> is_unwanted) {
  Vector<UINT16> order = TRY(ReadOrder(OptionKind::kBoot));
  if (order.empty()) return Error(EFI_NOT_FOUND);
  const size_t removed = order.EraseIf([is_unwanted](UINT16 number) {
    const Result<LOAD_OPTION_RECORD> option = LoadOptionFromVariable(OptionKind::kBoot, number);
    if (option.Status() == EFI_NOT_FOUND) return true;
    const bool must_go = option ? is_unwanted(*option) : option.Status() == EFI_VOLUME_CORRUPTED;
    return must_go &&
           SetVariableReportingErrors(OptionName(OptionKind::kBoot, number).CStr(), EFI_GLOBAL_VARIABLE, 0, {});
  });
  if (removed == 0) return {};
  return SetVariableReportingErrors(OrderName(OptionKind::kBoot), EFI_GLOBAL_VARIABLE, kStoredRuntimeVariable,
                                    BytesOf(order));
}

Result<void> DeleteOptionOfHandle(EFI_HANDLE device) {
  const DevicePathView path = TRY(DevPathOfHandle(device));
  bool is_found = false;
  return DeleteBootOptionsIf(
      [&](const LoadOption& option) { return option.path == path && !std::exchange(is_found, true); });
}

// Gives devices their options, numbering those of one kind: "EFI Hard Drive", "EFI Hard Drive 1" and so on.
class Registrar {
 public:
  Result<void> RegisterHandleBootOption(EFI_HANDLE device, EFI_STRING_ID device_kind) {
    const size_t earlier = counts_[device_kind]++;
    String description = TRY(HiiStringGet(gBootLibStringPackHandle, device_kind));
    if (earlier != 0) TRY(StrAppendFormat(description, u" %d", earlier));
    if (device_kind == kind::kOptical || device_kind == kind::kHardDrive) {
      DebugMessage(DBGLVL_INFO, "Buffer: %S\n", description);
    }
    return RegisterLoadOption(OptionKind::kBoot, TRY(DevPathOfHandle(device)), description).Status();
  }

 private:
  size_t counts_[kind::kNonBlock + 1] = {};
};

EFI_STRING_ID KindOfDisk(EFI_HANDLE disk, bool is_removable) {
  switch (BootTypeOfPath(DevPathOfHandle(disk).ValueOr({}))) {
    case BootType::kFloppy: return kind::kFloppy;
    case BootType::kAtapi:
    case BootType::kSata: return is_removable ? kind::kOptical : kind::kHardDrive;
    case BootType::kScsi: return kind::kScsi;
    case BootType::kUsb: return kind::kUsb;
    default: return kind::kMisc;
  }
}

Vector<EFI_HANDLE> DevicesWith(const EFI_GUID& protocol) { return HandlesWith(protocol).ValueOr({}); }

void RegisterDisks(Registrar& registrar, bool removable) {
  for (EFI_HANDLE disk : DevicesWith(EFI_BLOCK_IO_PROTOCOL_GUID)) {
    const auto* block_io = FindProtocol<EFI_BLOCK_IO_PROTOCOL>(disk);
    if (block_io == nullptr || block_io->Media->LogicalPartition != 0) continue;
    if ((block_io->Media->RemovableMedia != 0) != removable) continue;
    Ignore(registrar.RegisterHandleBootOption(disk, KindOfDisk(disk, removable)));
  }
}

Result<void> RegisterFileSystem(Registrar& registrar, EFI_HANDLE device) {
  if (HasProtocol(device, EFI_BLOCK_IO_PROTOCOL_GUID)) return {};
  if (!TRY(HasBootableDefaultFile(device))) return DeleteOptionOfHandle(device);
  return registrar.RegisterHandleBootOption(device, kind::kNonBlock);
}

Result<void> RegisterShellBootOption(EFI_HANDLE volume) {
  if (!VolumeHoldsFile(volume, SHELL_FILE_GUID)) return {};
  return RegisterLoadOption(OptionKind::kBoot, TRY(PathOfVolumeFile(volume, SHELL_FILE_GUID)), kShellDescription)
      .Status();
}

// A device that can't be registered doesn't keep the others from it.
void RegisterAllDevices() {
  Registrar registrar;
  for (const bool removable : {true, false}) RegisterDisks(registrar, removable);
  for (EFI_HANDLE device : DevicesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID)) {
    Ignore(RegisterFileSystem(registrar, device));
  }
  for (EFI_HANDLE device : DevicesWith(EFI_LOAD_FILE_PROTOCOL_GUID)) {
    Ignore(registrar.RegisterHandleBootOption(device, kind::kNetwork));
  }
  for (EFI_HANDLE volume : DevicesWith(EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID)) Ignore(RegisterShellBootOption(volume));
}

// Records the language, and tells whether it was another before.
Result<bool> NoteLanguageChange() {
  const AsciiString language = TRY(PlatformLanguage());
  const Result<AsciiString> last = ReadLanguageVariable(kLastEnumLang, LAST_ENUM_LANG_VARIABLE_GUID);
  if (last && *last == language.View()) return false;
  WriteLanguageVariable(kLastEnumLang, LAST_ENUM_LANG_VARIABLE_GUID, kStoredBootVariable, language);
  return true;
}

}  // namespace

Result<void> BootLibRegisterStrings() {
  gBootLibStringPackHandle =
      TRY(HiiInstallPackageList(GENERIC_BDS_LIB_PACKAGE_LIST_GUID, gImageHandle, {kind::kPackages})).Release();
  return {};
}

Result<void> DeleteInvalidBootOptions() {
  return DeleteBootOptionsIf([](const LoadOption& option) {
    return !IsLegacyOption(option) && !BootPathIsValid(option.path, Media::kNotNeeded).ValueOr(true);
  });
}

Result<Vector<LOAD_OPTION_RECORD>> EnumerateBootOptions() {
  if (!std::exchange(gHasEnumerated, true) || TRY(NoteLanguageChange())) {
    Ignore(DeleteInvalidBootOptions());
    RegisterAllDevices();
  }
  return LoadOptionsFromOrder(OptionKind::kBoot);
}

}  // namespace bootvane
