// Package lists in the HII database: registering, finding and exporting them.
//
//   HiiRegistration messages = TRY(HiiInstallPackageList(kGuid, gImageHandle, {msg::kPackages}));
#pragma once

#include <initializer_list>
#include <utility>

#include "lib/base/bytes.h"
#include "uefi/hii.h"

// For a handle that has no owner. The list must be registered.
void HiiUninstallPackageList(EFI_HII_HANDLE handle);

// Owns a registered package list, and stands for its handle.
class HiiRegistration {
 public:
  constexpr HiiRegistration() = default;
  explicit HiiRegistration(EFI_HII_HANDLE handle) : handle_(handle) {}
  HiiRegistration(HiiRegistration&& other) noexcept : handle_(other.Release()) {}
  HiiRegistration& operator=(HiiRegistration other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~HiiRegistration() { Reset(); }

  EFI_HII_HANDLE Get() const { return handle_; }
  operator EFI_HII_HANDLE() const& { return handle_; }
  operator EFI_HII_HANDLE() const&& = delete;

  EFI_HII_HANDLE Release() { return std::exchange(handle_, nullptr); }
  void Reset() {
    if (handle_ != nullptr) HiiUninstallPackageList(Release());
  }

 private:
  EFI_HII_HANDLE handle_ = nullptr;
};

// Registers one list of all the given packages; `device` may be null. EFI_INVALID_PARAMETER if there are none.
Result<HiiRegistration> HiiInstallPackageList(const EFI_GUID& guid, EFI_HANDLE device,
                                              std::initializer_list<ByteSpan> packages);

// A copy of one list, or with null of all lists, for HiiPackagesOf.
Result<Bytes> HiiExportPackageList(EFI_HII_HANDLE handle);

// A list of the given packages, with its header and its end package.
Result<Bytes> HiiMakePackageList(const EFI_GUID& guid, std::initializer_list<ByteSpan> packages);

Result<EFI_GUID> HiiHandleToPackageListGuid(EFI_HII_HANDLE handle);

// The registered lists in the database's order: all, or those with the given GUID. EFI_NOT_FOUND if there are none.
Result<Vector<EFI_HII_HANDLE>> HiiCollectHandles(const EFI_GUID* guid = nullptr);
