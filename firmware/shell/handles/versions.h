// The driver model's protocols come in two versions that differ only in their language codes.
#pragma once

#include "lib/services/language.h"
#include "lib/services/protocol.h"
#include "uefi/driver_model.h"

namespace shell {

enum class ProtocolVersion : UINT8 { kNewest, kFirst, kSecond };

template <typename Second, typename First>
struct VersionedProtocol {
  static bool IsOn(EFI_HANDLE driver) {
    return HasProtocol(driver, Second::kGuid) || HasProtocol(driver, First::kGuid);
  }

  // Calls use(protocol, codes) with the driver's instance. EFI_UNSUPPORTED when it has none.
  static Result<void> With(EFI_HANDLE driver, ProtocolVersion version, auto use) {
    if (version != ProtocolVersion::kFirst) {
      if (auto* protocol = FindProtocol<Second>(driver)) return use(*protocol, LanguageCodes::kRfc4646);
    }
    if (version != ProtocolVersion::kSecond) {
      if (auto* protocol = FindProtocol<First>(driver)) return use(*protocol, LanguageCodes::kIso639);
    }
    return Error(EFI_UNSUPPORTED);
  }
};

using ComponentNames = VersionedProtocol<EFI_COMPONENT_NAME2_PROTOCOL, EFI_COMPONENT_NAME_PROTOCOL>;
using Diagnostics = VersionedProtocol<EFI_DRIVER_DIAGNOSTICS2_PROTOCOL, EFI_DRIVER_DIAGNOSTICS_PROTOCOL>;
using Configuration = VersionedProtocol<EFI_DRIVER_CONFIGURATION2_PROTOCOL, EFI_DRIVER_CONFIGURATION_PROTOCOL>;

}  // namespace shell
