// Configuring drivers through their own configuration protocols.
#pragma once

#include "shell/commands/driver/conventions.h"

namespace shell::driver1 {

struct ConfigurationRequest {
  enum class Operation : UINT8 { kList, kForceDefaults, kValidate, kSet };

  Operation operation = Operation::kList;
  UINT32 default_type = 0;
  DriverTarget chosen = {};  // null stands for every driver, and for every controller
  bool with_children = false;
  AsciiView language = {};
};

// Goes on past a failure, and gives the last one: EFI_UNSUPPORTED for a driver that has neither protocol,
// EFI_DEVICE_ERROR for an operation that failed. EFI_NOT_FOUND when no driver has one.
Result<void> DrvCfgRunDriverConfiguration(Invocation& call, ConfigurationRequest request);

}  // namespace shell::driver1
