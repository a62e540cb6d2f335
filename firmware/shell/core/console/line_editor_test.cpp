#include "shell/core/console/line_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <string>
#include <vector>

#include "lib/base/scope.h"
#include "lib/services/event.h"
#include "shell/core/console/logger.h"
#include "shell/core/state/core_state.h"
#include "tests/support/firmware.h"

namespace shell {
namespace {

// Keys spelt as text: characters stand for themselves, and a name in angle brackets for a key that has one.
std::deque<EFI_INPUT_KEY> Strokes(std::u16string_view spelt) {
  static const struct {
    std::u16string_view name;
    EFI_INPUT_KEY key;
  } kNamed[] = {
      {u"enter", {SCAN_NULL, CHAR_CARRIAGE_RETURN}},
      {u"bs", {SCAN_NULL, CHAR_BACKSPACE}},
      {u"up", {SCAN_UP, CHAR_NULL}},
      {u"down", {SCAN_DOWN, CHAR_NULL}},
      {u"right", {SCAN_RIGHT, CHAR_NULL}},
      {u"left", {SCAN_LEFT, CHAR_NULL}},
      {u"home", {SCAN_HOME, CHAR_NULL}},
      {u"end", {SCAN_END, CHAR_NULL}},
      {u"ins", {SCAN_INSERT, CHAR_NULL}},
      {u"del", {SCAN_DELETE, CHAR_NULL}},
      {u"esc", {SCAN_ESC, CHAR_NULL}},
      {u"f9", {SCAN_F9, CHAR_NULL}},
      {u"ctrl-a", {SCAN_NULL, 1}},
  };
  std::deque<EFI_INPUT_KEY> keys;
  while (!spelt.empty()) {
    const size_t close = spelt.find(u'>');
    if (spelt.front() == u'<' && close != std::u16string_view::npos) {
      const std::u16string_view name = spelt.substr(1, close - 1);
      bool is_known = false;
      for (const auto& named : kNamed) {
        if (named.name == name) keys.push_back(named.key), is_known = true;
      }
      EXPECT_TRUE(is_known) << std::string(name.begin(), name.end());
      spelt.remove_prefix(close + 1);
    } else {
      keys.push_back({SCAN_NULL, spelt.front()});
      spelt.remove_prefix(1);
    }
  }
  return keys;
}

// A screen of ten columns and four rows that keeps what is written on it, with a prompt of two characters written,
// and a keyboard that gives the strokes that a test queues. Once they are used up, reading fails and so does the test.
// The strokes spelt as text, and the line that they give with room for `longest` characters.
struct LineCase {
  std::u16string_view keys;
  std::u16string_view line;
  size_t longest = 100;
};

class LineEditorTest : public testing::Test {
 protected:
  static constexpr size_t kColumns = 10;
  static constexpr size_t kRows = 4;
  static constexpr INT32 kPromptColumn = 2;

  LineEditorTest() {
    self = this;
    Restart();
    key_event_.Signal();
    // The editor scrolls back through the logger that stands in front of the screen.
    EXPECT_TRUE(LoggerConOutInstall(1));
  }
  ~LineEditorTest() override {
    EXPECT_TRUE(keys.empty()) << keys.size() << " strokes were left unread";
    LoggerConOutRemove();
    gShellInfoObject.HistoryList = {};
    gShellInfoObject.InsertMode = true;
  }

  // Before each case of a table: the prompt alone on the screen, the history of three lines, and insert mode.
  void Restart() {
    rows.assign(kRows, std::u16string(kColumns, u' '));
    rows[0].replace(0, 2, u"> ");
    mode.CursorColumn = kPromptColumn;
    mode.CursorRow = 0;
    gShellInfoObject.InsertMode = true;
    gShellInfoObject.HistoryList = {};
    for (const TextView line : {u"one", u"two", u"three"}) EXPECT_TRUE(ShellAddToHistory(line));
  }

  // The line that the strokes give, read with room for `longest` characters.
  std::u16string Read(std::u16string_view spelt, size_t longest = 100) {
    keys = Strokes(spelt);
    Result<String> line = ShellStdInRead(longest);
    EXPECT_TRUE(line) << line.Status();
    return line ? std::u16string(line->View()) : u"<failed>";
  }

  // Each case from the state that Restart gives.
  void ExpectLines(std::span<const LineCase> cases) {
    for (const auto& [spelt, line, longest] : cases) {
      Restart();
      EXPECT_EQ(Read(spelt, longest), line) << std::string(spelt.begin(), spelt.end());
    }
  }

  std::vector<std::u16string> History() const {
    std::vector<std::u16string> history;
    for (const String& line : gShellInfoObject.HistoryList) history.emplace_back(line.View());
    return history;
  }

  std::deque<EFI_INPUT_KEY> keys;
  std::vector<std::u16string> rows;
  std::pair<INT32, INT32> cursor_at_enter;
  EFI_SIMPLE_TEXT_OUTPUT_MODE mode = {.MaxMode = 1, .Attribute = EFI_LIGHTGRAY, .CursorColumn = kPromptColumn};

 private:
  using Screen = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

  static EFI_STATUS EFIAPI Write(Screen* /*screen*/, const CHAR16* text) {
    EFI_SIMPLE_TEXT_OUTPUT_MODE& mode = self->mode;
    for (; *text != 0; ++text) {
      if (*text == u'\r') {
        mode.CursorColumn = 0;
        continue;
      }
      if (*text != u'\n') self->rows.at(mode.CursorRow).at(mode.CursorColumn++) = *text;
      if (*text == u'\n' || mode.CursorColumn == static_cast<INT32>(kColumns)) {
        if (*text != u'\n') mode.CursorColumn = 0;
        if (++mode.CursorRow == static_cast<INT32>(kRows)) {
          self->rows.erase(self->rows.begin());
          self->rows.emplace_back(kColumns, u' ');
          --mode.CursorRow;
        }
      }
    }
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI NextKey(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* /*keyboard*/, EFI_INPUT_KEY* key) {
    self->key_event_.Signal();
    if (self->keys.empty()) {
      ADD_FAILURE() << "the editor read more strokes than there were";
      return EFI_DEVICE_ERROR;
    }
    *key = self->keys.front();
    self->keys.pop_front();
    if (key->UnicodeChar == CHAR_CARRIAGE_RETURN)
      self->cursor_at_enter = {self->mode.CursorColumn, self->mode.CursorRow};
    return EFI_SUCCESS;
  }

  static inline LineEditorTest* self = nullptr;
  Event key_event_ = *Event::Create();
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL keyboard_ = {nullptr, NextKey, key_event_.Get()};
  Screen screen_ = {.OutputString = Write,
                    .QueryMode = [](Screen*, UINTN, UINTN* columns, UINTN* rows) EFIAPI -> EFI_STATUS {
                      *columns = kColumns;
                      *rows = kRows;
                      return EFI_SUCCESS;
                    },
                    .SetAttribute = [](Screen*, UINTN attribute) EFIAPI -> EFI_STATUS {
                      return self->mode.Attribute = static_cast<INT32>(attribute), EFI_SUCCESS;
                    },
                    .ClearScreen = [](Screen*) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; },
                    .SetCursorPosition = [](Screen*, UINTN column, UINTN row) EFIAPI -> EFI_STATUS {
                      if (column >= kColumns || row >= kRows) return EFI_UNSUPPORTED;
                      self->mode.CursorColumn = static_cast<INT32>(column);
                      self->mode.CursorRow = static_cast<INT32>(row);
                      return EFI_SUCCESS;
                    },
                    .EnableCursor = [](Screen*, BOOLEAN visible) EFIAPI -> EFI_STATUS {
                      return self->mode.CursorVisible = visible, EFI_SUCCESS;
                    },
                    .Mode = &mode};
  ScopedValue<EFI_SIMPLE_TEXT_INPUT_PROTOCOL*> keyboard_in_{gST->ConIn, &keyboard_};
  ScopedValue<Screen*> screen_in_{gST->ConOut, &screen_};
};

TEST_F(LineEditorTest, EditsTheLineInPlace) {
  const LineCase cases[] = {
      {u"abc<enter>", u"abc"},
      {u"abc<left><left>X<enter>", u"aXbc"},
      {u"abc<home>X<end>Y<enter>", u"XabcY"},
      {u"<left>ab<right><right>c<enter>", u"abc"},
      // Overwriting, then inserting again; the mode stays as the Insert key left it.
      {u"<ins>abc<home>XY<ins>Z<enter>", u"XYZc"},
      {u"<bs>ab<bs><enter>", u"a"},
      {u"ab<home><bs><enter>", u"ab"},
      {u"abc<left><bs><enter>", u"ac"},
      {u"abc<home><del><enter>", u"bc"},
      {u"abc<del><left><del><enter>", u"ab"},
      {u"abc<esc>d<enter>", u"d"},
      // Control characters and keys that the editor has no use for change nothing.
      {u"a<ctrl-a><f9>b<enter>", u"ab"},
  };
  ExpectLines(cases);
}

TEST_F(LineEditorTest, RecallsTheHistoryAndStopsAtEitherEnd) {
  const LineCase cases[] = {
      {u"<up><enter>", u"three"},
      {u"<up><up><enter>", u"two"},
      {u"<up><up><up><up><enter>", u"one"},
      {u"<down><enter>", u"one"},
      {u"<down><down><down><down><enter>", u"three"},
      {u"<up><down><enter>", u"three"},
      {u"<up><up><down><enter>", u"three"},
      // A recall replaces what was typed, and what was recalled can be edited.
      {u"xyzzy<up><enter>", u"three"},
      {u"<up><bs>X<enter>", u"threX"},
  };
  ExpectLines(cases);
}

TEST_F(LineEditorTest, AddsOnlyLinesThatHoldSomethingToTheHistory) {
  EXPECT_EQ(Read(u"<enter>"), u"");
  EXPECT_EQ(Read(u"abc<esc><enter>"), u"");
  EXPECT_EQ(Read(u"four<enter>"), u"four");
  EXPECT_EQ(History(), (std::vector<std::u16string>{u"one", u"two", u"three", u"four"}));
}

TEST_F(LineEditorTest, KeepsTheLineWithinItsLimitAndTheScreen) {
  const LineCase cases[] = {
      {u"abcdefg<enter>", u"abcde", 5},
      {u"abcde<home>X<enter>", u"abcde", 5},
      // Overwriting a full line still works inside it, but not behind its end.
      {u"<ins>abcde<home>X<end>Y<enter>", u"Xbcde", 5},
      {u"ab<up><enter>", u"thre", 4},
      // Three rows of ten, less the prompt and a cell to spare, so that the start never scrolls away.
      {u"abcdefghijklmnopqrstuvwxyz0123<enter>", u"abcdefghijklmnopqrstuvwxyz0"},
  };
  ExpectLines(cases);
}

TEST_F(LineEditorTest, ShowsEachEditAndPutsTheCursorAtTheEditPosition) {
  using Rows = std::vector<std::u16string>;
  const struct {
    std::u16string_view keys;
    Rows shown;
    // Where the cursor was when Enter was read: column and row.
    std::pair<INT32, INT32> cursor;
  } cases[] = {
      {u"abcd<left><left><enter>", {u"> abcd    ", u"          "}, {4, 0}},
      {u"ab<home><left><enter>", {u"> ab      ", u"          "}, {2, 0}},
      {u"ab<right><enter>", {u"> ab      ", u"          "}, {4, 0}},
      // What moves left leaves no stale cells behind.
      {u"abcd<home><del><del><enter>", {u"> cd      ", u"          "}, {2, 0}},
      {u"abcd<left><bs><enter>", {u"> abd     ", u"          "}, {4, 0}},
      {u"dir fs0:<esc><enter>", {u">         ", u"          "}, {2, 0}},
      {u"three<up><up><enter>", {u"> two     ", u"          "}, {5, 0}},
      // A line longer than a row goes on in the next, and Home and End find both ends of it.
      {u"abcdefghijkl<enter>", {u"> abcdefgh", u"ijkl      "}, {4, 1}},
      {u"abcdefghijkl<home><enter>", {u"> abcdefgh", u"ijkl      "}, {2, 0}},
      {u"abcdefghijkl<home><end><enter>", {u"> abcdefgh", u"ijkl      "}, {4, 1}},
      {u"abcdefghijkl<home><right><right><right><right><right><right><right><right><right><enter>",
       {u"> abcdefgh", u"ijkl      "},
       {1, 1}},
  };
  for (const auto& [spelt, shown, cursor] : cases) {
    Restart();
    Read(spelt);
    const std::string name(spelt.begin(), spelt.end());
    EXPECT_EQ(Rows(rows.begin(), rows.begin() + 2), shown) << name;
    EXPECT_EQ(cursor_at_enter, cursor) << name;
  }
}

}  // namespace
}  // namespace shell
