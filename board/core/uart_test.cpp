/*
 * Follows debug output from stores at the serial port's address to the log. The decoder test feeds
 * machine code and register values straight to DecodeStore, while the others write to kUartBase
 * and check the log sink, the control register or the exit code of the process.
 */
#include "board/core/uart.h"

#include "board/core/core_test.h"
#include "board/core/machine.h"
#include "board/core/store_decoder.h"

namespace board {
namespace {

// Makes one single-byte store per character; volatile keeps the compiler from merging or dropping
// them.
void Send(std::string_view text) {
  for (const char character : text) *reinterpret_cast<volatile char*>(kUartBase) = character;
}

TEST(StoreDecoderTest, KnowsTheFormsOfAStore) {
  mcontext_t processor{};
  // The bytes of RAX all differ, so a value shows which part was read: 0x88 is al, 0x77 is ah and
  // 0x7788 is ax.
  processor.gregs[REG_RAX] = 0x1122334455667788;
  processor.gregs[REG_RSP] = 0x5A;
  processor.gregs[REG_R9] = 0x99AABBCCDD;
  const struct {
    std::vector<uint8_t> code;
    uint64_t value;
    size_t size;
  } cases[] = {
      {{0x88, 0x07}, 0x88, 1},                                          // mov [rdi], al
      {{0x88, 0x27}, 0x77, 1},                                          // mov [rdi], ah
      {{0x40, 0x88, 0x27}, 0x5A, 1},                                    // mov [rdi], spl
      {{0x44, 0x89, 0x4F, 0x24}, 0xAABBCCDD, 4},                        // mov [rdi+0x24], r9d
      {{0x66, 0x89, 0x84, 0x0F, 1, 2, 3, 4}, 0x7788, 2},                // mov [rdi+rcx+disp32], ax
      {{0x41, 0x88, 0x45, 0x00}, 0x88, 1},                              // mov [r13], al
      {{0xC7, 0x04, 0x25, 0x30, 0, 0xF8, 0x7F, 1, 3, 0, 0}, 0x301, 4},  // mov dword [0x7FF80030], 0x301
      {{0x48, 0xC7, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, UINT64_MAX, 8},      // mov qword [rax], -1
      {{0xA2, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0}, 0x88, 1},                  // movabs [0x7FF80000], al
  };
  for (const auto& [code, value, size] : cases) {
    EXPECT_EQ(DecodeStore(code.data(), processor), (Store{value, size, code.size()})) << testing::PrintToString(code);
  }
  // add [rdi], eax writes memory too, but its result depends on the old contents, so it must not
  // pass for a store.
  const uint8_t add[] = {0x01, 0x07};
  EXPECT_EQ(DecodeStore(add, processor), std::nullopt);
}

TEST(UartTest, TransmitsLinesAndKeepsItsSettings) {
  static std::string log;
  SetDebugLogSink([](std::string_view text) { log += text; });
  Send("one\r\nASSERT_EFI_ERROR\r\ntw");
  // The text stops in mid-line, and that tail is expected in the log after the flush.
  FlushUart();
  SetDebugLogSink({});
  EXPECT_EQ(log, "one\r\nASSERT_EFI_ERROR\r\ntw");

  auto* control = reinterpret_cast<volatile uint32_t*>(kUartBase + 0x30);
  *control = 0x301;
  EXPECT_EQ(uint32_t{*control}, 0x301u);
}

TEST(UartTest, AnAssertionReportEndsTheProcessEvenIfItIsCutShort) {
  EXPECT_EXIT(Send("ASSERT [Shell] a.cpp(1): b\r\n"), testing::ExitedWithCode(kExitCrash), R"(a.cpp\(1\): b)");
  EXPECT_EXIT(Send("unfinished ASSERT [" + std::string(247, 'x')), testing::ExitedWithCode(kExitCrash), "xxx");
}

}  // namespace
}  // namespace board
