// The contents of a Boot#### or Driver#### variable. Anyone may have written them, so they are checked here, once;
// what fails the check is EFI_VOLUME_CORRUPTED.
#pragma once

#include "lib/base/bytes.h"
#include "lib/device_path/device_path.h"
#include "uefi/load_option.h"

struct LoadOption {
  enum class Path : UINT8 { kRequired, kOptional };

  // An option without a path cannot be started, but can still be shown and edited: with Path::kOptional, one whose
  // list of paths has no bytes is accepted too.
  static Result<LoadOption> Decode(ByteSpan stored, Path need = Path::kRequired);
  // Gives back exactly what was decoded. EFI_INVALID_PARAMETER for a NUL in the description or over 64 KiB of paths.
  Result<Bytes> Encode() const;

  bool IsActive() const { return (attributes & LOAD_OPTION_ACTIVE) != 0; }
  bool IsHidden() const { return (attributes & LOAD_OPTION_HIDDEN) != 0; }
  bool ForcesReconnect() const { return (attributes & LOAD_OPTION_FORCE_RECONNECT) != 0; }
  // An application is started only on request, never by the boot order's own walk.
  bool IsApplication() const { return (attributes & LOAD_OPTION_CATEGORY) == LOAD_OPTION_CATEGORY_APP; }

  UINT32 attributes = LOAD_OPTION_ACTIVE;
  String description = {};
  DevicePath path = {};
  // Becomes the started image's load options.
  Bytes optional_data = {};
  // What the list of paths holds behind the first, which only the operating system reads.
  Bytes further_paths = {};
  bool has_path = true;
};

// An active option with copies of these.
Result<LoadOption> MakeLoadOption(TextView description, DeviceNodes path, ByteSpan optional_data = {});

// Whether Decode accepts the bytes. It allocates nothing, so want of memory never makes a sound option look damaged.
bool LoadOptionIsValid(ByteSpan stored);
