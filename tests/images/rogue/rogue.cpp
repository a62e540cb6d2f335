// Tries the board's core from inside an image, and misbehaves on request. Its load options name what it does.

#include "lib/base/debug.h"
#include "lib/base/pool.h"
#include "lib/device_path/device_path.h"
#include "lib/services/image.h"
#include "lib/services/protocol.h"
#include "uefi/driver_model.h"
#include "uefi/file.h"
#include "uefi/loaded_image.h"
#include "uefi/managed_network.h"

namespace {

constinit int gRuns = 0;

Result<void> CountRun() {
  DebugMessage(DBGLVL_WARN, "run %d\n", ++gRuns);
  return {};
}

Result<void> Start(const EFI_DEVICE_PATH_PROTOCOL* path) {
  EFI_HANDLE image = nullptr;
  TRY(gBS->LoadImage(false, gImageHandle, path, nullptr, 0, &image));
  return gBS->StartImage(image, nullptr, nullptr);
}

Result<void> StartItself() {
  TRY(CountRun());
  const auto* path =
      TRY(HandleProtocol<EFI_DEVICE_PATH_PROTOCOL>(gImageHandle, EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID));
  TRY(Start(path));
  TRY(Start(path));
  return CountRun();
}

Result<void> StartFile() {
  const Vector<EFI_HANDLE> volumes = TRY(HandlesWith(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID));
  const DevicePath path = TRY(DevPathForFile(volumes[0], u"\\Other.efi"));
  return Start(path.raw());
}

// Leaves one of each kind of holding behind, and some kinds in more than one way.
Result<void> Hoard() {
  void* block = nullptr;
  for (const size_t size : {100, 20}) {
    block = PoolAlloc(size);
    if (block == nullptr) return Error(EFI_OUT_OF_RESOURCES);
  }
  TRY(Pages::Allocate(EfiLoaderData, 3 * EFI_PAGE_SIZE)).Release();
  PoolRelease(PoolAlloc(1000));

  EFI_EVENT event = nullptr, timer = nullptr, notification = nullptr;
  void* registration = nullptr;
  TRY(gBS->CreateEvent(0, 0, nullptr, nullptr, &event));
  TRY(gBS->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer));
  TRY(gBS->SetTimer(timer, TimerPeriodic, 10'000'000));
  TRY(gBS->CreateEvent(0, 0, nullptr, nullptr, &notification));
  TRY(gBS->RegisterProtocolNotify(&EFI_FILE_INFO_ID, notification, &registration));

  // Interfaces: one that lies in the image, on a handle that it makes; one in pool on that handle; one in pool on the
  // image's own handle, which the board made.
  EFI_HANDLE handle = nullptr;
  TRY(gBS->InstallProtocolInterface(&handle, &EFI_FILE_INFO_ID, {}, &gRuns));
  TRY(gBS->InstallProtocolInterface(&handle, &EFI_FILE_SYSTEM_INFO_ID, {}, block));
  TRY(gBS->InstallProtocolInterface(&gImageHandle, &EFI_FILE_INFO_ID, {}, block));

  // Opens: exclusive and casual ones by the image's handle, and one by the handle that it made.
  void* interface = nullptr;
  TRY(gBS->OpenProtocol(gImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &interface, gImageHandle, nullptr,
                        EFI_OPEN_PROTOCOL_EXCLUSIVE));
  TRY(gBS->OpenProtocol(gImageHandle, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, &interface, gImageHandle, nullptr,
                        EFI_OPEN_PROTOCOL_GET_PROTOCOL));
  TRY(gBS->OpenProtocol(gImageHandle, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, &interface, handle, nullptr,
                        EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL));
  return gBS->Exit(gImageHandle, EFI_SUCCESS, 0, nullptr);
}

// Asks a card's managed network for a child, and leaves it.
Result<void> Orphan() {
  const Vector<EFI_HANDLE> cards = TRY(HandlesWith(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID));
  if (cards.empty()) return Error(EFI_NOT_FOUND);
  auto* binding =
      TRY(HandleProtocol<EFI_SERVICE_BINDING_PROTOCOL>(cards[0], EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID));
  EFI_HANDLE child = nullptr;
  return binding->CreateChild(binding, &child);
}

Result<void> StoreWildly() {
  *reinterpret_cast<volatile UINT32*>(0x1230) = 1;
  return {};
}

Result<void> Recurse() {
  static Result<void> (*volatile const again)() = Recurse;
  TRY(again());
  return CountRun();
}

Result<void> UseAfterFree() {
  void* block = PoolAlloc(1);
  PoolRelease(block);
  *static_cast<volatile UINT8*>(block) = 1;
  return {};
}

Result<void> FreeStatic() { return gBS->FreePool(&gRuns); }

// Jumps to where no code is, as a call through a damaged function pointer does.
Result<void> JumpWildly() {
  static volatile UINTN nowhere = 0x2000;
  reinterpret_cast<void (*)()>(nowhere)();
  return {};
}

// Hands the board a name at an address where nothing is, as a program that takes a field of a null record does.
Result<void> ReadVariableOfBadName() {
  UINTN size = 0;
  static volatile UINTN nowhere = 0x18;
  return gRT->GetVariable(reinterpret_cast<const CHAR16*>(nowhere), &EFI_GLOBAL_VARIABLE, nullptr, &size, nullptr);
}

// Instructions that a loader or a memory tester runs on bare metal and that only firmware may run, as x86-64 bytes in
// the code, so that the image builds for any processor: halt, and read port 0x80.
asm(R"(
  .pushsection .text
  .balign 16
  .globl RogueHalt
  .hidden RogueHalt
RogueHalt:
  .byte 0xF4, 0xC3
  .balign 16
  .globl RoguePortRead
  .hidden RoguePortRead
RoguePortRead:
  .byte 0xE4, 0x80, 0xC3
  .balign 16
  .popsection
)");
extern "C" void RogueHalt();
extern "C" void RoguePortRead();

Result<void> Halt() {
  RogueHalt();
  return {};
}

Result<void> ReadPort() {
  RoguePortRead();
  return {};
}

constexpr struct {
  TextView name;
  Result<void> (*run)();
} kActions[] = {{u"", CountRun},       {u"itself", StartItself}, {u"file", StartFile},
                {u"hoard", Hoard},     {u"orphan", Orphan},      {u"store", StoreWildly},
                {u"recurse", Recurse}, {u"stale", UseAfterFree}, {u"free", FreeStatic},
                {u"halt", Halt},       {u"port", ReadPort},      {u"variable", ReadVariableOfBadName},
                {u"jump", JumpWildly}};

Result<void> Main() {
  const auto* loaded = TRY(HandleProtocol<EFI_LOADED_IMAGE_PROTOCOL>(gImageHandle));
  const TextView wanted = loaded->LoadOptions != nullptr ? static_cast<const CHAR16*>(loaded->LoadOptions) : u"";
  for (const auto& action : kActions) {
    if (action.name == wanted) return action.run();
  }
  return Error(EFI_INVALID_PARAMETER);
}

}  // namespace

constinit const ImageDefinition gImage = {.is_application = true, .entry = Main};
