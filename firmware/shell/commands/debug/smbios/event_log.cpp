// The system event log, read in place: its header and its records.

#include <algorithm>

#include "lib/services/memory_map.h"
#include "shell/commands/debug/messages.h"
#include "shell/commands/debug/smbios/decoders.h"
#include "shell/commands/debug/smbios/printers.h"

namespace shell::debug1::smbios {
namespace {

// Mirrors the fixed start of the structure, 23 bytes with the four of the table header. Unpacked,
// the size would be rounded up to 24 and the first descriptor would be read one byte too late.
struct [[gnu::packed]] LogStructure {
  EFI_SMBIOS_TABLE_HEADER header;
  // Counts from the start of the log's header.
  UINT16 area_length;
  // This offset and data_start both count from `address`, unlike area_length.
  UINT16 header_start;
  UINT16 data_start;
  UINT8 access_method;
  UINT8 status;
  UINT32 change_token;
  UINT32 address;
  UINT8 header_format;
  UINT8 descriptor_count;
  UINT8 descriptor_length;
};

struct LogDescriptor {
  UINT8 event_type;
  UINT8 data_format;
};

// Made of bytes only, so it has no padding and covers exactly 16 bytes of the log.
struct LogHeaderType1 {
  UINT8 oem[5];
  UINT8 time_window, count_increment;
  UINT8 reset_address, reset_bit;
  UINT8 checksum_start, checksum_count, checksum_offset;
  UINT8 reserved[3];
  UINT8 revision;
};

// In BCD.
struct RecordTime {
  UINT8 year, month, day, hour, minute, second;
};

enum HeaderFormat : UINT8 { kNoHeader, kType1Header };
// The order gives the values 0 to 6, and PrintLogVariableData treats whatever lies above the last
// one as unknown.
enum DataFormat : UINT8 {
  kNoData,
  kHandle,
  kCounter,
  kHandleAndCounter,
  kPostResults,
  kManagement,
  kManagementAndCounter
};

constexpr UINT8 kMemoryMapped = 3;
// Divides header formats and data formats alike: unassigned values below it, vendor values from it
// on.
constexpr UINT8 kFirstOfVendor = 0x80;
constexpr UINT8 kEndOfLog = 0xFF;

// The functions that read the log fail with EFI_BAD_BUFFER_SIZE where it is too short for what it announces.

Result<void> PrintLogHeaderType1(const Printer& out, ByteSpan area) {
  const auto header = TRY(ReadAt<LogHeaderType1>(area));
  out.Print(msg::kSmbiosLogType1Title);
  out.Print(msg::kSmbiosLogOemBytes, header.oem[0], header.oem[1], header.oem[2], header.oem[3], header.oem[4]);
  out.Print(msg::kSmbiosLogTimeWindow, header.time_window);
  out.Print(msg::kSmbiosLogCountIncrement, header.count_increment);
  out.Print(msg::kSmbiosLogResetAddress, header.reset_address);
  out.Print(msg::kSmbiosLogResetBit, header.reset_bit);
  out.Print(msg::kSmbiosLogChecksumStart, header.checksum_start);
  out.Print(msg::kSmbiosLogChecksumCount, header.checksum_count);
  out.Print(msg::kSmbiosLogReservedBytes, header.reserved[0], header.reserved[1], header.reserved[2]);
  out.Print(msg::kSmbiosLogRevision, header.revision);
  return {};
}

Result<void> PrintLogHeader(const Printer& out, UINT8 format, ByteSpan area) {
  out.Print(msg::kSmbiosLogHeader);
  if (format == kType1Header) {
    out.Print(msg::kSmbiosLogType1Header);
    return PrintLogHeaderType1(out, area);
  }
  // 0 is below 0x80 as well, so the next line has to test for kNoHeader before it uses this.
  const EFI_STRING_ID other = format < kFirstOfVendor ? msg::kSmbiosFutureAssignment : msg::kSmbiosLogVendorHeader;
  out.Print(format == kNoHeader ? msg::kSmbiosLogNoHeader : other);
  return {};
}

// Takes the reader by reference and reads in storage order, so the tests must keep theirs: a
// handle or management word comes before the counter. Format 3 reads a two-byte handle and then a
// four-byte counter.
Result<void> PrintLogVariableData(const Printer& out, ByteReader& data) {
  const UINT8 format = TRY(data.Read<UINT8>());
  kPrintEventLogDataFormat(out, format);
  if (format == kNoData) out.Print(msg::kSmbiosLogNoData);
  if (format == kHandle || format == kHandleAndCounter) {
    out.Print(msg::kSmbiosLogFailedElement);
    out.Print(msg::kSmbiosLogFailedHandle, TRY(data.Read<UINT16>()));
  }
  if (format == kPostResults) {
    kPrintPostResultsFirst(out, TRY(data.Read<UINT32>()));
    kPrintPostResultsSecond(out, TRY(data.Read<UINT32>()));
  }
  if (format == kManagement || format == kManagementAndCounter)
    kPrintSystemManagementType(out, TRY(data.Read<UINT32>()));
  if (format == kCounter || format == kHandleAndCounter || format == kManagementAndCounter) {
    out.Print(msg::kSmbiosLogEventCounter, TRY(data.Read<UINT32>()));
  }
  // Unknown formats read nothing more. The next record is still found, since PrintLogRecords steps
  // by the record's length.
  if (format > kManagementAndCounter)
    out.Print(format < kFirstOfVendor ? msg::kSmbiosLogUnusedFormat : msg::kSmbiosLogVendorFormat);
  return {};
}

// What follows a record's type and length.
Result<void> PrintRecordBody(const Printer& out, ByteReader body) {
  // BCD keeps its order when compared as hexadecimal: 0x98 gets the prefix 19, 0x24 gets 20, and
  // anything above 0x99 is no year.
  constexpr UINT8 kFirstYear = 0x80, kLastYear = 0x99;
  const auto time = TRY(body.Read<RecordTime>());
  out.Print(msg::kSmbiosLogDateTime);
  if (time.year > kLastYear) {
    out.Print(msg::kSmbiosLogBadYear);
    // Success, so that one bad date does not end the listing.
    return {};
  }
  ShellLibPrint(time.year >= kFirstYear ? u"19" : u"20");
  out.Print(msg::kSmbiosLogTime, time.year, time.month, time.day, time.hour, time.minute, time.second);
  return body.AtEnd() ? Result<void>() : PrintLogVariableData(out, body);
}

Result<void> PrintLogRecords(const Printer& out, ByteReader records) {
  constexpr size_t kTypeAndLength = 2;
  out.Print(msg::kSmbiosSystemEventLogRecords);
  if (records.AtEnd() || records.Rest().front() == kEndOfLog) return {};
  while (!records.AtEnd()) {
    TRY(CheckBreak());
    const UINT8 type = TRY(records.Read<UINT8>());
    kPrintEventLogType(out, type);
    // An end mark may be the very last byte; reading a length behind it would fail.
    if (type == kEndOfLog && records.AtEnd()) break;
    const UINT8 length = TRY(records.Read<UINT8>());
    kPrintLogRecordLength(out, length);
    // The low seven bits count the type and length bytes too. 0x8C gives 12, so 10 bytes follow:
    // six of time and four of data. The maximum keeps a length of 0 or 1 from wrapping below zero.
    const size_t size = std::max<size_t>(BitsOf(length, 6, 0), kTypeAndLength) - kTypeAndLength;
    // Cut to what is left, so a length that runs past the area gives a short body and not an error
    // at this point.
    const ByteReader body(TRY(records.ReadBytes(std::min(size, records.Remaining()))));
    // Kept and not passed to TRY, because a failure counts only if this is not the end mark.
    const Result<void> printed = PrintRecordBody(out, body);
    // Behind the end mark there is only erased storage, which need not look like a record.
    if (type == kEndOfLog) break;
    if (!printed) return printed;
  }
  return {};
}

Result<void> PrintLogArea(const Printer& out, const LogStructure& log) {
  // Widened before the addition, since a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 must give
  // 0x100000010.
  const UINT64 start = UINT64{log.address} + log.header_start;
  // The address comes from the table, so the memory map must cover the whole area before a byte of
  // it is read.
  if (log.address == 0 || !MemoryMapCovers(TRY(ReadMemoryMap()), start, log.area_length)) {
    out.Print(msg::kSmbiosLogOutsideMemory, start);
    return {};
  }
  ByteReader area(BytesAt(reinterpret_cast<const void*>(start), log.area_length));
  TRY(PrintLogHeader(out, log.header_format, area.Rest()));
  // Must precede the subtraction, which would otherwise go negative. With a header at 0x10 and
  // data at 0x20, 16 bytes are skipped.
  if (log.data_start < log.header_start) return Error(EFI_BAD_BUFFER_SIZE);
  TRY(area.Skip(log.data_start - log.header_start));
  return PrintLogRecords(out, area);
}

}  // namespace

Result<void> PrintEventLog(const Printer& out, const Structure& structure) {
  ByteReader fields(structure.Formatted());
  // A structure too short for the fixed part, or one without descriptors, ends quietly here.
  const Result<LogStructure> log = fields.Read<LogStructure>();
  if (!log || log->descriptor_count == 0) return {};
  for (size_t number = 1; number <= log->descriptor_count; ++number) {
    const Result<LogDescriptor> descriptor = fields.Read<LogDescriptor>();
    if (!descriptor) break;
    out.Print(msg::kSmbiosLogDescriptor, number);
    kPrintEventLogType(out, descriptor->event_type);
    kPrintEventLogDataFormat(out, descriptor->data_format);
  }
  // The log itself is read only at the levels above SHOW_NORMAL.
  if (out.level <= SHOW_NORMAL) return {};
  if (log->access_method != kMemoryMapped) {
    out.Print(msg::kSmbiosLogUnsupportedAccess, log->access_method);
    return {};
  }
  const Result<void> printed = PrintLogArea(out, *log);
  // Only a log that is too short becomes a message. Success and other failures, such as a break by
  // the user, go back to the caller unchanged.
  if (printed.Status() != EFI_BAD_BUFFER_SIZE) return printed;
  out.Print(msg::kSmbiosLogDamaged);
  return {};
}

}  // namespace shell::debug1::smbios
