// The basic headers of iSCSI's protocol data units (RFC 3720).
#pragma once

#include "diskwire/settings/records.h"
#include "lib/net/big_endian.h"

namespace diskwire {

enum Opcode : UINT8 {
  kScsiCommand = 0x01,
  kLoginRequest = 0x03,
  kDataOut = 0x05,
  kNopIn = 0x20,
  kScsiResponse = 0x21,
  kLoginResponse = 0x23,
  kDataIn = 0x25,
  kReadyToTransfer = 0x31,
  kAsyncMessage = 0x32,
  kFirstOfVendor = 0x3C,
  kLastOfVendor = 0x3E,
};
inline constexpr UINT8 kOpcodeBits = 0x3F;
inline constexpr UINT8 kImmediate = 0x40;
inline constexpr UINT8 kFinal = 0x80;
inline constexpr UINT32 kNoTag = 0xFFFF'FFFF;

// Additional headers and data are padded to whole words.
inline constexpr size_t kWordSize = 4;
constexpr size_t PaddingFor(size_t length) { return -length % kWordSize; }

struct SegmentLengths {
  size_t DataLength() const { return size_t{data_high} << 16 | data_low; }

  UINT8 additional_header_words;
  UINT8 data_high;
  BigEndian<UINT16> data_low;
};

// What a login's headers have in the place of the LUN.
struct SessionId {
  Isid isid;
  BigEndian<UINT16> tsih;
};

struct RequestHeader {
  struct DataPlace {
    BigEndian<UINT32> reserved;
    BigEndian<UINT32> DataSN;
    BigEndian<UINT32> offset;
  };

  UINT8 opcode;
  UINT8 flags;
  UINT8 versions[2];
  SegmentLengths lengths;
  union {
    Lun lun;
    SessionId session;
  };
  BigEndian<UINT32> task_tag;
  union {
    BigEndian<UINT32> expected_length;
    BigEndian<UINT32> transfer_tag;
    BigEndian<UINT16> connection_id;
  };
  BigEndian<UINT32> CmdSN;
  BigEndian<UINT32> ExpStatSN;
  union {
    UINT8 cdb[16];
    DataPlace data;
  };
};
static_assert(sizeof(RequestHeader) == 48);

struct ResponseHeader {
  UINT8 Kind() const { return opcode & kOpcodeBits; }
  bool Has(UINT8 flag) const { return (flags & flag) == flag; }

  UINT8 opcode;
  UINT8 flags;
  UINT8 response;
  UINT8 status;
  SegmentLengths lengths;
  SessionId session;
  BigEndian<UINT32> task_tag;
  BigEndian<UINT32> transfer_tag;
  BigEndian<UINT32> StatSN;
  BigEndian<UINT32> ExpCmdSN;
  BigEndian<UINT32> MaxCmdSN;
  union {
    BigEndian<UINT32> DataSN;  // or R2TSN, which counts on in the same sequence
    struct {
      UINT8 status_class;
      UINT8 status_detail;
    };
  };
  union {
    BigEndian<UINT32> offset;
    BigEndian<UINT32> read_residual;  // of a bidirectional command
  };
  union {
    BigEndian<UINT32> residual;
    BigEndian<UINT32> desired_length;
  };
};
static_assert(sizeof(ResponseHeader) == 48);

}  // namespace diskwire
