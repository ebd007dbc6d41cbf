// The paste-and-undo fuzz entry point (the one the libFuzzer build uses) over
// the pastes that once lost text on undo, then over random inputs. The entry
// point aborts on any fault and explains it.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/editor_gui/fuzz/PasteUndoFuzz.h"

namespace {

// One input: the option byte, up to three rounds, the text and the
// clipboard (see PasteUndoFuzz.h).
struct Round {
  int line, ch, endLine, endCh;
  bool select;
  int mode;  // 3 keeps the mode in force
  int form;  // 0 text, 1 raw private block, 2 private block of mode (byte % 3)
};

std::string Input(unsigned flags, std::initializer_list<Round> rounds, const std::string& text,
                  const std::string& clip) {
  std::string in(1, static_cast<char>(flags));
  for (const Round& r : rounds) {
    in += static_cast<char>((r.line - 1) | (r.select ? 0 : 0x80));
    in += static_cast<char>((r.ch - 1) | (r.mode << 6));
    in += static_cast<char>(r.endLine - 1);
    in += static_cast<char>((r.endCh - 1) | (r.form << 6));
  }
  for (std::size_t i = rounds.size(); i < 3; ++i) in += std::string("\0\0\0\xC0", 4);
  return in + text + std::string(1, '\0') + clip;
}

void Feed(const std::string& in) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
}

const unsigned kLine = 1, kColumn = 2, kNoPastEol = 4;

class PasteUndoFuzz : public ::testing::Test {
protected:
  void TearDown() override { PasteUndoFuzzRelease(); }
};

TEST_F(PasteUndoFuzz, PastesThatOnceLostTextUndoExactly) {
  // Another program's line in line mode, the caret inside a line: the text
  // goes in at character 1, and so must the undo record.
  Feed(Input(kLine, {{1, 2, 1, 1, false, 3, 0}}, "Bar\2Baz", "copied line\2"));
  Feed(Input(kLine, {{1, 6, 1, 1, false, 3, 0}}, "Bar", "l,G"));
  Feed(Input(kLine | kNoPastEol, {{2, 3, 1, 1, false, 3, 0}}, "Bar\2Baz\2", "x\2y"));
  // An empty line-mode private block changes nothing, with or without a
  // selection to replace, in every selection mode.
  for (unsigned mode : {0u, kLine, kColumn}) {
    SCOPED_TRACE(mode);
    Feed(Input(mode, {{1, 2, 1, 1, false, 3, 1}}, "Bar\2Baz", "\1"));
    Feed(Input(mode, {{1, 2, 2, 3, true, 3, 1}}, "Bar\2Baz", "\1"));
    Feed(Input(mode, {{1, 2, 2, 3, true, 3, 1}}, "Bar\2Baz", ""));
    Feed(Input(mode, {{1, 2, 2, 3, true, 3, 0}}, "Bar\2Baz", ""));
  }
  // With trailing blanks trimmed, the blanks a line had before the paste
  // stay: behind the pasted text, before it, and after a line-mode block.
  const unsigned kTrim = 8;
  Feed(Input(kTrim, {{2, 1, 1, 1, false, 3, 0}}, "ab\2three   ", "x"));
  Feed(Input(kTrim, {{1, 9, 1, 1, false, 3, 0}}, "three   x", "\2q"));
  Feed(Input(kTrim, {{1, 9, 1, 1, false, 3, 2}}, "three   ", "\1xy"));
  // Blocks of every mode over selections of every mode, three pastes in a
  // row, trailing blanks trimmed.
  for (int sel = 0; sel < 3; ++sel)
    for (int block = 0; block < 3; ++block) {
      SCOPED_TRACE(sel * 3 + block);
      const std::string clip = std::string(1, static_cast<char>(block)) + "ab  \2 c\4d  \2";
      Feed(Input(kTrim, {{1, 3, 3, 2, true, sel, 1}, {2, 9, 1, 1, false, sel, 1}, {3, 1, 1, 4, true, sel, 0}},
                "one  \2two\4x \2\2three   ", clip));
    }
}

TEST_F(PasteUndoFuzz, RandomPastesUndoExactly) {
  std::mt19937 rng(1912);
  const char pieces[] = "ab \4\1\2\3x\xe0\xc0;";
  for (int i = 0; i < 1500; ++i) {
    std::string in;
    for (int k = 0; k < 13; ++k) in += static_cast<char>(rng());
    for (int k = static_cast<int>(rng() % 40); k > 0; --k) in += pieces[rng() % (sizeof pieces - 1)];
    in += '\0';
    if (rng() % 2) in += static_cast<char>(rng() % 4);  // a mode byte, or an invalid one
    for (int k = static_cast<int>(rng() % 16); k > 0; --k) in += pieces[rng() % (sizeof pieces - 1)];
    ASSERT_NO_FATAL_FAILURE(Feed(in)) << i;
  }
}

}  // namespace
