/*
 * Drives the console through the firmware's own protocols, with two pipes in place of a terminal,
 * which selects the plain display and scripted keys. Tests write keys into one pipe and read the
 * printed text from the other. The fixture restarts the firmware before and after each test.
 * Output works without Connect, which only tests of the terminal's handle or its extended input
 * need.
 */
#include "board/devices/console/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "board/core/descriptor.h"
#include "board/core/machine.h"
#include "board/core/unicode.h"
#include "board/core/variables.h"
#include "lib/device_path/text.h"
#include "lib/services/event.h"
#include "lib/services/protocol.h"
#include "lib/services/variable.h"
#include "tests/support/firmware.h"
#include "uefi/serial_io.h"

namespace board {
namespace {

struct Pipe {
  Pipe() {
    int ends[2];
    // Without O_NONBLOCK, Transcript would hang on an empty pipe.
    EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0);
    reader = Descriptor(ends[0]);
    writer = Descriptor(ends[1]);
  }

  Descriptor reader;
  Descriptor writer;
};

class ConsoleTest : public testing::Test {
 protected:
  ConsoleTest() {
    RestartFirmware();
    AddDevice<Variables>();
    AddDevice<Console>(keys_.reader.get(), text_.writer.get());
    port_ = (*HandlesWith(EFI_SERIAL_IO_PROTOCOL_GUID))[0];
    // Power-on sets ConOut, so it can be read only after the console has been added.
    out_ = gST->ConOut;
  }
  ~ConsoleTest() override { RestartFirmware(); }

  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* Connect() {
    EXPECT_EQ(gBS->ConnectController(port_, nullptr, nullptr, true), EFI_SUCCESS);
    return FindProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(gST->ConsoleInHandle);
  }

  EFI_STATUS Print(const std::u16string& text) { return out_->OutputString(out_, text.c_str()); }
  std::pair<int, int> Cursor() const { return {out_->Mode->CursorColumn, out_->Mode->CursorRow}; }

  std::string Transcript() {
    // Printed text may wait in the display; the stall gives the board a chance to flush it.
    gBS->Stall(1);
    std::string text(4096, 0);
    // A read from an empty pipe returns -1, which becomes an empty string. Text beyond 4096 bytes
    // is left for the next call.
    text.resize(static_cast<size_t>(std::max<ssize_t>(read(text_.reader.get(), text.data(), text.size()), 0)));
    return text;
  }

  // 0 when there is no key.
  static int ReadKey() {
    EFI_INPUT_KEY key{};
    gST->ConIn->ReadKeyStroke(gST->ConIn, &key);
    return key.UnicodeChar;
  }

  static int AwaitKey() { return WaitForAny({gST->ConIn->WaitForKey}) ? ReadKey() : 0; }

  Pipe keys_;
  Pipe text_;
  EFI_HANDLE port_;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out_;
};

TEST_F(ConsoleTest, AppearsOnTheDefaultPathWhenConnectedAndOutlivesDisconnection) {
  EXPECT_EQ(FindProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL>(), nullptr);
  const auto other_terminal = DevPathParseText(u"VenVt100()");
  // Asking for a child of another terminal type must fail and leave no terminal behind.
  EXPECT_EQ(gBS->ConnectController(port_, nullptr, other_terminal->raw(), false), EFI_NOT_FOUND);

  const auto* input = Connect();
  ASSERT_NE(input, nullptr);
  const auto path = DevPathParseText(
      u"VenHw(D3987D4B-971A-435F-8CAF-4967EB627241)/Uart(115200,8,N,1)/VenMsg(7D916D80-5BB1-458C-A48F-E25FDD51EF94)");
  EXPECT_TRUE(*DevPathOfHandle(gST->ConsoleOutHandle) == *path);
  for (const CHAR16* name : {u"ConInDev", u"ConOutDev", u"ErrOutDev"}) {
    EXPECT_TRUE(BytesEqual(BytesOf(*ReadVariable(name, EFI_GLOBAL_VARIABLE)), path->bytes()));
  }

  EXPECT_EQ(gBS->DisconnectController(port_, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(OpenersOf(port_, EFI_SERIAL_IO_PROTOCOL_GUID)->size(), 0U);
  // The same pointer as before shows that the terminal was kept, not made anew.
  EXPECT_EQ(Connect(), input);
  EXPECT_EQ(OpenersOf(port_, EFI_SERIAL_IO_PROTOCOL_GUID)->size(), 2U);
}

TEST_F(ConsoleTest, TracksTheCursor) {
  // The 79 letters stop at the last column, and the character U+FFF1 doesn't move the cursor.
  Print(std::u16string(79, u'x') + u"\xFFF1");
  EXPECT_EQ(Cursor(), std::pair(79, 0));
  // From (79, 0), x fills the row and wraps to (0, 1), a and b lead to column 2, the backspace to
  // 1, and the line feed goes down a row but keeps the column.
  Print(u"xab\b\n");
  EXPECT_EQ(Cursor(), std::pair(1, 2));
  // An image can write to Mode, but the output goes by its own position: the row is still 2
  // afterwards. The backspace at column 0 does nothing.
  out_->Mode->CursorRow = 1000;
  Print(u"\r\b");
  EXPECT_EQ(Cursor(), std::pair(0, 2));
  // From row 2, thirty line feeds reach the last of 25 rows and scroll from there on.
  Print(std::u16string(30, u'\n'));
  EXPECT_EQ(Cursor(), std::pair(0, 24));

  EXPECT_EQ(out_->SetCursorPosition(out_, 0, 25), EFI_UNSUPPORTED);
  EXPECT_EQ(out_->SetMode(out_, 1), EFI_SUCCESS);
  EXPECT_EQ(Cursor(), std::pair(0, 0));
  // Mode 1 has 80 columns and 50 rows, so this is its last cell.
  EXPECT_EQ(out_->SetCursorPosition(out_, 79, 49), EFI_SUCCESS);
  EXPECT_EQ(out_->SetCursorPosition(out_, 80, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(out_->SetMode(out_, static_cast<UINTN>(out_->Mode->MaxMode)), EFI_UNSUPPORTED);
}

TEST_F(ConsoleTest, APipeGetsPlainUnwrappedText) {
  out_->SetAttribute(out_, EFI_YELLOW);
  Print(std::u16string(200, u'x') + u"\r\n" + std::u16string(80, u'y') + u"\r\n\r\n\xFFF0é\t|\r\n");
  // Wrapping adds no line break of its own: neither the 200 letters nor the row of exactly 80 gets
  // an extra one. CR LF comes out as LF, and U+FFF0 vanishes.
  EXPECT_EQ(Transcript(), std::string(200, 'x') + "\n" + std::string(80, 'y') + "\n\né\t|\n");

  // The two control characters and the lone surrogate each print as a question mark, hence the
  // warning. A pipe can't overwrite, so text after the CR starts a new line.
  EXPECT_EQ(Print(u"\x1b\x9b\xd800 in 2\rin 1"), EFI_WARN_UNKNOWN_GLYPH);
  out_->SetCursorPosition(out_, 6, static_cast<UINTN>(Cursor().second));
  Print(u"right");
  out_->SetCursorPosition(out_, 2, 20);
  Print(u"below");
  // The move from column 4 to 6 becomes two spaces. The jump down to row 20 becomes one line
  // break, then two spaces for column 2.
  EXPECT_EQ(Transcript(), "??? in 2\nin 1  right\n  below");
}

TEST_F(ConsoleTest, ScriptedKeysComeOneAtATimeToAnImageThatIdles) {
  WriteAll(keys_.writer.get(), "abc");
  // The keys are already in the pipe, but an image that hasn't idled sees none. The reset that
  // follows must not lose them.
  EXPECT_EQ(ReadKey(), 0);
  gST->ConIn->Reset(gST->ConIn, false);
  EXPECT_EQ(AwaitKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  gBS->Stall(1000);
  gBS->Stall(1000);
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(ReadKey(), 0);
  // Checking the event again and again counts as idling too, so this loop ends.
  while (gBS->CheckEvent(gST->ConIn->WaitForKey) == EFI_NOT_READY) {
  }
  EXPECT_EQ(ReadKey(), 'c');
}

TEST_F(ConsoleTest, NotifiesOnceForEachMatchingStrokeAndKeepsIt) {
  static int calls;
  calls = 0;
  const EFI_KEY_NOTIFY_FUNCTION count = [](EFI_KEY_DATA*) EFIAPI -> EFI_STATUS { return ++calls, EFI_SUCCESS; };
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* input = Connect();
  void* handle = nullptr;
  // The last two registrations are equal and count as one: the first Ctrl-C raises `calls` to 1,
  // not 2, and removing the last handle silences the second. The right Ctrl never matches, as the
  // decoder reports the left.
  for (const UINT32 control : {EFI_RIGHT_CONTROL_PRESSED, EFI_LEFT_CONTROL_PRESSED, EFI_LEFT_CONTROL_PRESSED}) {
    const EFI_KEY_DATA key{{SCAN_NULL, 3}, {EFI_SHIFT_STATE_VALID | control, 0}};
    EXPECT_EQ(input->RegisterKeyNotify(input, &key, count, &handle), EFI_SUCCESS);
  }
  WriteAll(keys_.writer.get(), "c\x03\x03");
  EXPECT_EQ(AwaitKey(), 'c');
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(AwaitKey(), 3);
  EXPECT_EQ(calls, 1);

  EXPECT_EQ(input->UnregisterKeyNotify(input, handle), EFI_SUCCESS);
  EXPECT_EQ(input->UnregisterKeyNotify(input, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(AwaitKey(), 3);
  EXPECT_EQ(calls, 1);
}

TEST_F(ConsoleTest, ThePortKeepsValidSettingsAndCarriesBytes) {
  auto* port = FindProtocol<EFI_SERIAL_IO_PROTOCOL>(port_);
  EXPECT_EQ(port->SetAttributes(port, 9600, 0, 0, EvenParity, 7, DefaultStopBits), EFI_SUCCESS);
  EXPECT_EQ(port->SetAttributes(port, 19200, 0, 0, NoParity, 4, OneStopBit), EFI_INVALID_PARAMETER);
  // The refused call changed nothing, not even the baud rate, and DefaultStopBits reads back as
  // one stop bit.
  EXPECT_EQ(std::tuple(port->Mode->BaudRate, port->Mode->Parity, port->Mode->DataBits, port->Mode->StopBits),
            std::tuple(9600U, EvenParity, 7U, OneStopBit));

  UINTN size = 4;
  port->Write(port, &size, "hi\r\n");
  EXPECT_EQ(Transcript(), "hi\n");
  WriteAll(keys_.writer.get(), "k");
  char received[4] = {};
  // Four bytes were asked for and one was there: the read times out, yet delivers it and sets
  // `size` to 1.
  EXPECT_EQ(port->Read(port, &size, received), EFI_TIMEOUT);
  EXPECT_EQ(std::string(received, size), "k");
}

}  // namespace
}  // namespace board
