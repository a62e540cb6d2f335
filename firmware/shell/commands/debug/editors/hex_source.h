// Where the hex editor's bytes come from and go back to: a file, blocks of a device, or memory.
#pragma once

#include "lib/base/bytes.h"
#include "shell/commands/debug/editors/bars.h"

namespace shell::debug1::editors {

enum HEX_BUFFER_KIND { HexDiskBuffer, HexMemoryBuffer, HexFileBuffer };

struct HexSource {
  HEX_BUFFER_KIND kind = HexFileBuffer;
  String name;       // of the file or the mapping
  UINT64 start = 0;  // the first block, or the address
  UINT64 count = 0;  // of blocks, or of bytes of memory

  // What reading finds out.
  size_t size = 0;
  bool is_read_only = false;  // a file
  UINT32 media_id = 0;        // blocks go back only to the medium that they came from
};

// A failure has been reported.
Result<Bytes> BufferImageRead(HexSource& source, StatusBar& status);

// The bytes are as many as were read.
Result<void> DiskImageSave(const HexSource& source, ByteSpan bytes);
Result<void> MemImageSave(const HexSource& source, ByteSpan bytes);

}  // namespace shell::debug1::editors
