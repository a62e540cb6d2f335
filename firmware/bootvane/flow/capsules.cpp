#include "bootvane/flow/capsules.h"

#include "bootvane/flow/policy.h"
#include "lib/base/debug.h"
#include "lib/services/console.h"
#include "lib/services/event.h"
#include "lib/services/helpers.h"
#include "lib/services/platform.h"
#include "uefi/firmware_management.h"

namespace bootvane {
namespace {

using Capsule = const EFI_CAPSULE_HEADER*;

Result<Vector<Capsule>> CollectCapsules() {
  Vector<Capsule> capsules;
  for (auto* block = HobLibGetList(); (block = HobLibNextOfType(EFI_HOB_TYPE_UEFI_CAPSULE, block)) != nullptr;
       block = HobAfter(block)) {
    const auto record = TRY(ReadAt<EFI_HOB_UEFI_CAPSULE>(BytesAt(block, block->HobLength)));
    TRY(capsules.Append(reinterpret_cast<Capsule>(record.BaseAddress)));
  }
  return capsules;
}

void ExplainMissingCapsules() {
  constexpr AsciiView kLines[] = {
      "We can not find capsule data in capsule update boot mode.\n",
      "Please check the followings are correct if unexpected capsule update error happens.\n",
      "1. The capsule module must be built for the drivers' processor mode if the earlier phase uses a narrower one.\n",
      "2. Capsule data should persist in memory across a system reset.\n",
  };
  for (const AsciiView line : kLines) DebugMessage(DBGLVL_ERROR, line);
}

bool WantsTable(Capsule capsule) { return (capsule->Flags & CAPSULE_FLAGS_POPULATE_SYSTEM_TABLE) != 0; }

// The table is a count, padded to the size of a pointer, and the capsules' addresses.
Result<void> InstallCapsuleTable(const EFI_GUID& guid, std::span<const Capsule> capsules) {
  Vector<UINT64> words = TRY(Vector<UINT64>::WithSize(1));
  for (const Capsule capsule : capsules) {
    if (WantsTable(capsule) && capsule->CapsuleGuid == guid) TRY(words.Append(reinterpret_cast<UINTN>(capsule)));
  }
  words.front() = words.size() - 1;
  Owned<void> table(PoolAllocCopyRuntime(BytesOf(words).size(), words.data()));
  if (!table) return Error(EFI_OUT_OF_RESOURCES);
  TRY(gBS->InstallConfigurationTable(&guid, table.Get()));
  static_cast<void>(table.Release());
  return {};
}

Result<void> InstallCapsuleTables(std::span<const Capsule> capsules) {
  Vector<EFI_GUID> installed;
  for (const Capsule capsule : capsules) {
    if (!WantsTable(capsule) || installed.Contains(capsule->CapsuleGuid)) continue;
    TRY(installed.Append(capsule->CapsuleGuid));
    TRY(InstallCapsuleTable(capsule->CapsuleGuid, capsules));
  }
  return {};
}

[[noreturn]] void CountDownAndReset() {
  constexpr int kSeconds = 5;
  ConsolePrint(u"Capsule Request Cold Reboot.\n");
  for (int remaining = kSeconds; remaining > 0; --remaining) {
    ConsolePrint(u"\rResetting system in %d seconds ...", remaining);
    Stall(Seconds(1));
  }
  gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
  for (;;) Stall(Seconds(1));
}

}  // namespace

Result<void> ApplyCapsulesFromHobs(EFI_BOOT_MODE mode) {
  if (mode != BOOT_ON_FLASH_UPDATE) {
    DebugMessage(DBGLVL_ERROR, "Boot mode is not correct for capsule update.\n");
    return Error(EFI_INVALID_PARAMETER);
  }
  const Vector<Capsule> capsules = TRY(CollectCapsules());
  if (capsules.empty()) ExplainMissingCapsules();
  const Result<void> published = InstallCapsuleTables(capsules);

  bool must_reset = false;
  for (const Capsule capsule : capsules) {
    if (WantsTable(capsule)) continue;
    must_reset |= capsule->CapsuleGuid == EFI_FIRMWARE_MANAGEMENT_CAPSULE_ID_GUID;
    Ignore(CapsuleProcessImageNull(capsule));
  }
  if (must_reset) CountDownAndReset();
  BoardCapsulesDone();
  return published;
}

}  // namespace bootvane
