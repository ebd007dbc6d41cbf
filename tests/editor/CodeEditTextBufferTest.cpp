/*
 * Checks the editor's list of lines from loading through editing to saving, mostly by comparing it
 * with a plainer way to get the same answer. Loads go through a stream or a file in a temporary
 * directory, the lines are read back by index, and the saved bytes are compared with a table, a
 * simple splitter or the stream writer. Other tests cover index errors, growth, tab-expanded
 * lengths and the order of events. The random tests at the end edit a list step by step and
 * compare its kept totals and columns with values counted afresh. Their generators have fixed
 * seeds, so a failing step can be repeated.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/CodeEditTextBuffer.h"
#include "tests/platform/core/FileTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Copies the lines out through Count and the index operator, so the expected lists compare by
// value and do not depend on how the list stores its text.
Lines LinesOf(TCodeEditStringList& list) {
  Lines r;
  for (int i = 0; i < list.Count(); ++i) r.push_back(list[i]);
  return r;
}

// Also serves as the reference for the file writer: both must give the same bytes for the same
// list.
std::string SavedToStream(TCodeEditStringList& list) {
  TStringStream s;
  list.SaveToStream(s);
  return s.DataString();
}

void LoadBytes(TCodeEditStringList& list, const std::string& bytes) {
  TStringStream s(bytes);
  list.LoadFromStream(s);
}

// Turns the format into text so that a failed comparison prints a name such as "LF". The value
// after the switch serves a format outside the three cases.
const char* FormatName(TCodeLineBreakFormat f) {
  switch (f) {
    case TCodeLineBreakFormat::lbCRLF: return "CRLF";
    case TCodeLineBreakFormat::lbLF: return "LF";
    case TCodeLineBreakFormat::lbCR: return "CR";
  }
  return "?";
}

// Gives each test a directory of its own and removes it with all its contents afterwards, so tests
// can reuse simple file names and count what a save leaves behind.
class TempDir : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vellumar-buffer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Binary mode here and in WriteAll keeps CR, LF and NUL bytes as they are, which the byte
  // comparisons depend on.
  static std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  static void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  int EntriesInDir() const {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_)) ++n;
    return n;
  }
  std::string dir_;
};

// ---------------------------------------------------------------------------
// Loading and saving

struct LoadCase {
  std::string bytes;
  // Set on the list before the load, because it decides whether a closing break starts another,
  // empty line.
  bool finalLineBreak;
  Lines lines;
  TCodeLineBreakFormat format;
  // Differs from bytes where the breaks were mixed or where a missing final break is added.
  std::string saved;
};

using namespace std::string_literals;
constexpr auto CRLF = TCodeLineBreakFormat::lbCRLF;
constexpr auto LF = TCodeLineBreakFormat::lbLF;
constexpr auto CR = TCodeLineBreakFormat::lbCR;

// Without a final line break, n breaks make n + 1 lines: "a\nb\n" gives "a", "b" and "", and
// joining those three with LF gives the input back. Empty input gives no lines at all, and text
// without a break takes CR LF as its format.
const LoadCase kLoadCases[] = {
    {"a\r\nb", false, {"a", "b"}, CRLF, "a\r\nb"},
    {"a\nb\n", false, {"a", "b", ""}, LF, "a\nb\n"},
    {"a\rb", false, {"a", "b"}, CR, "a\rb"},
    {"a\r\nb\r\n", false, {"a", "b", ""}, CRLF, "a\r\nb\r\n"},
    // A mixture is saved with CR LF throughout.
    {"a\r\nb\n", false, {"a", "b", ""}, CRLF, "a\r\nb\r\n"},
    {"a\rb\n", false, {"a", "b", ""}, CRLF, "a\r\nb\r\n"},
    // LF CR ends two lines.
    {"a\n\rb", false, {"a", "", "b"}, CRLF, "a\r\n\r\nb"},
    {"", false, {}, CRLF, ""},
    {"abc", false, {"abc"}, CRLF, "abc"},
    {"\n", false, {"", ""}, LF, "\n"},
    {"\r", false, {"", ""}, CR, "\r"},
    {"\r\n", false, {"", ""}, CRLF, "\r\n"},
    {"\n\n\n", false, {"", "", "", ""}, LF, "\n\n\n"},
    {"a\0b\nc\0"s, false, {"a\0b"s, "c\0"s}, LF, "a\0b\nc\0"s},
    {"\xC0\xE1\xE2\x98\xFF\r\n\t x"s, false, {"\xC0\xE1\xE2\x98\xFF", "\t x"}, CRLF,
     "\xC0\xE1\xE2\x98\xFF\r\n\t x"},
    // With a final line break the last break ends the last line.
    {"a\n", true, {"a"}, LF, "a\n"},
    {"a\n\n", true, {"a", ""}, LF, "a\n\n"},
    {"a\r\nb", true, {"a", "b"}, CRLF, "a\r\nb\r\n"},
    {"abc", true, {"abc"}, CRLF, "abc\r\n"},
    {"", true, {}, CRLF, ""},
};

TEST(CodeEditStringList, LoadAndSaveTable) {
  for (const auto& c : kLoadCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.finalLineBreak ? " final break" : ""));
    TCodeEditStringList list;
    list.SetFinalLineBreak(c.finalLineBreak);
    LoadBytes(list, c.bytes);
    EXPECT_EQ(LinesOf(list), c.lines);
    EXPECT_STREQ(FormatName(list.LineBreakFormat()), FormatName(c.format));
    EXPECT_EQ(SavedToStream(list), c.saved);
  }
}

TEST_F(TempDir, FilesRoundTripLikeStreams) {
  for (const auto& c : kLoadCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.finalLineBreak ? " final break" : ""));
    const std::string path = Path("file.txt");
    // The same two paths are used for every row, so from the second row on the save replaces a
    // file that already exists.
    WriteAll(path, c.bytes);
    TCodeEditStringList list;
    list.SetFinalLineBreak(c.finalLineBreak);
    list.LoadFromFile(path.c_str());
    EXPECT_EQ(LinesOf(list), c.lines);
    list.SaveToFile(Path("saved.txt").c_str());
    EXPECT_EQ(ReadAll(Path("saved.txt")), c.saved);
  }
}

// The plain reference for loading: a line ends at CR, LF or CR LF, found by
// walking the whole text at once.
Lines NaiveSplit(const std::string& data, bool finalLineBreak) {
  Lines lines;
  std::size_t p = 0;
  while (p < data.size()) {
    // find returns npos when there is no match, and npos is the largest value, so min picks the
    // break that does exist. Only when both are missing does the line run to the end of the data.
    std::size_t q = std::min(data.find('\r', p), data.find('\n', p));
    if (q == std::string::npos) q = data.size();
    lines.push_back(data.substr(p, q - p));
    p = q;
    // CR is tested before LF, so CR LF is passed as one break. For LF CR only the LF is passed
    // here; the next turn starts at the CR, finds an empty line and passes that as a second break.
    if (p < data.size() && data[p] == '\r') ++p;
    if (p < data.size() && data[p] == '\n') ++p;
  }
  // The loop ends right after a closing break and adds nothing for it, so the empty line behind it
  // is added here when no final line break is set.
  if (!finalLineBreak && !data.empty() && (data.back() == '\r' || data.back() == '\n')) lines.push_back("");
  return lines;
}

// Large files are read in pieces: breaks, CR LF pairs and long lines that
// straddle the pieces split the same way.
TEST(CodeEditStringList, LargeFilesSplitAcrossReads) {
  const std::size_t mb = 1u << 20;
  std::vector<std::string> inputs;
  // With mb - 1 characters in front, a CR is the last byte of the first mebibyte and its LF the
  // first byte of the next; with mb characters the whole break starts the second one.
  for (std::size_t at : {mb - 1, mb}) {
    for (const char* br : {"\r\n", "\n", "\r", "\n\r"}) {
      std::string data(at, 'x');
      data += br;
      data += "yy";
      data += br;
      inputs.push_back(data);
      // The same data once ending in a break and once in an unfinished line, since the two ends
      // are handled differently.
      inputs.push_back(data + "z");
    }
  }
  inputs.push_back(std::string(2 * mb + 5, 'q'));  // one line over several pieces
  std::string manyLines;
  // Each piece makes four lines: 70 letters, a tab with 50 letters, and two empty ones, because
  // LF, CR and CR count as three breaks.
  const std::string piece = std::string(70, 'a') + "\r\n\t" + std::string(50, 'b') + "\n\r\r";
  while (manyLines.size() < mb + mb / 4) manyLines += piece;
  inputs.push_back(manyLines);
  for (const auto& data : inputs) {
    for (bool finalBreak : {false, true}) {
      TCodeEditStringList list;
      list.SetFinalLineBreak(finalBreak);
      LoadBytes(list, data);
      // Compared as a bool because a failed ASSERT_EQ would print lines of a megabyte; the size
      // and the setting are enough to find the input.
      ASSERT_TRUE(LinesOf(list) == NaiveSplit(data, finalBreak))
          << "size " << data.size() << " final break " << finalBreak;
    }
  }
  // Capacity ends where adding the lines one by one would.
  TCodeEditStringList loaded, added;
  LoadBytes(loaded, manyLines);
  // Adding line by line gives the capacity that ordinary growth reaches, and the bulk load has to
  // end at the same number.
  for (int i = 0; i < loaded.Count(); ++i) added.Add(loaded[i]);
  EXPECT_EQ(loaded.Capacity(), added.Capacity());
}

// Breaks stand between lines, so a single empty line has nothing to write and looks the same as no
// lines. Two empty lines have one break between them and give "\n".
TEST(CodeEditStringList, SavingOneEmptyLineOrNothingWritesNothing) {
  TCodeEditStringList list;
  EXPECT_EQ(SavedToStream(list), "");
  list.Add("");
  EXPECT_EQ(SavedToStream(list), "");
  list.SetLineBreakFormat(LF);
  list.Add("");
  EXPECT_EQ(SavedToStream(list), "\n");
}

// Any file made of a single break style comes back byte for byte.
TEST_F(TempDir, RandomFilesOfOneBreakStyleRoundTrip) {
  std::mt19937 rng(20261212);
  const std::string breaks[] = {"\r\n", "\n", "\r"};
  for (int iter = 0; iter < 300; ++iter) {
    const std::string& br = breaks[iter % 3];
    std::string bytes;
    const int lines = static_cast<int>(rng() % 40);
    for (int l = 0; l < lines; ++l) {
      // At least a third of the lines are empty on average, which puts breaks next to each other
      // often.
      const int len = static_cast<int>(rng() % 3 == 0 ? 0 : rng() % 70);
      for (int i = 0; i < len; ++i) {
        char ch;
        // CR and LF are drawn again so that br stays the only break in the file. Every other byte
        // value may occur, NUL included.
        do ch = static_cast<char>(rng() % 256);
        while (ch == '\r' || ch == '\n');
        bytes += ch;
      }
      // The last line gets its break in about half of the files, so both kinds of ending are
      // covered.
      if (l + 1 < lines || rng() % 2) bytes += br;
    }
    for (bool finalBreak : {false, true}) {
      SCOPED_TRACE(testing::Message() << "iteration " << iter << " final break " << finalBreak);
      TCodeEditStringList list;
      list.SetFinalLineBreak(finalBreak);
      LoadBytes(list, bytes);
      // With a final break, a file that does not end in one gains it.
      std::string expected = bytes;
      if (finalBreak && !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') expected += br;
      // Has to come after the check above, because it replaces that result: "abc" in an LF round
      // would first be expected as "abc\n" and is then corrected to "abc\r\n".
      if (bytes.find_first_of("\r\n") == std::string::npos && finalBreak && !bytes.empty())
        expected = bytes + "\r\n";  // no break to learn from: CR LF
      ASSERT_EQ(SavedToStream(list), expected);
      const std::string path = Path("r.txt");
      list.SaveToFile(path.c_str());
      ASSERT_EQ(ReadAll(path), expected);
    }
  }
}

// Saving writes unchanged runs of loaded lines straight from the loaded
// bytes; after any edits the file still holds what the stream writer makes.
TEST_F(TempDir, SavedFileMatchesStreamAfterRandomEdits) {
  std::mt19937 rng(4711);
  const std::string breaks[] = {"\r\n", "\n", "\r"};
  const std::string path = Path("edited.txt");
  for (int iter = 0; iter < 80; ++iter) {
    std::string bytes;
    const int lines = 1 + static_cast<int>(rng() % 30);
    for (int l = 0; l < lines; ++l) {
      // The letter follows the line number, so a line saved in the wrong place changes the bytes.
      // The length may be 0.
      bytes += std::string(rng() % 12, static_cast<char>('a' + l % 26));
      // Mostly one style, sometimes another one in between.
      bytes += rng() % 8 == 0 ? breaks[rng() % 3] : breaks[iter % 3];
    }
    if (rng() % 2) bytes += "tail";
    TCodeEditStringList list;
    // Set before the load, in about a quarter of the rounds, because the load splits the text by
    // it.
    list.SetFinalLineBreak(rng() % 4 == 0);
    LoadBytes(list, bytes);
    // Zero edits is a case of its own: the list is then saved exactly as it was loaded.
    const int edits = static_cast<int>(rng() % 4);
    // The count is read again on every turn because edits change it. Keeping it above 1 also keeps
    // the modulus below from being zero.
    for (int e = 0; e < edits && list.Count() > 1; ++e) {
      const int i = static_cast<int>(rng() % static_cast<unsigned>(list.Count()));
      switch (rng() % 5) {
        case 0: list.SetStrings(i, "put" + std::to_string(e)); break;
        case 1: list.Insert(i, ""); break;
        case 2: list.Delete(i); break;
        // Swaps a line with its mirror image from the end, which may be the line itself.
        case 3: list.Exchange(i, list.Count() - 1 - i); break;
        case 4: list.DeleteLines(i, 2); break;
      }
    }
    SCOPED_TRACE(testing::Message() << "iteration " << iter);
    list.SaveToFile(path.c_str());
    // The stream writer gives the expected bytes, so this catches a run of lines copied from the
    // wrong place or with the wrong breaks.
    ASSERT_EQ(ReadAll(path), SavedToStream(list));
  }
}

// Lines keep their text however the loaded lines around them are replaced
// or removed (the loaded bytes go once the last line using them has gone).
TEST(CodeEditStringList, LinesOutliveTheLoadedBytes) {
  TCodeEditStringList list;
  LoadBytes(list, "one\ntwo\nthree\n");
  // The load gives "one", "two", "three" and "". This put and the insert below give "one!", "new",
  // "two", "three" and "", and deleting one line at 2 takes out "two".
  list.SetStrings(0, list[0] + "!");
  list.Insert(1, "new");
  list.DeleteLines(2, 1);
  EXPECT_EQ(LinesOf(list), (Lines{"one!", "new", "three", ""}));
  list.SetStrings(2, "3");
  // Removes the empty last line, so the text saved below ends in "3" without a break.
  list.Delete(3);
  EXPECT_EQ(LinesOf(list), (Lines{"one!", "new", "3"}));
  EXPECT_EQ(SavedToStream(list), "one!\nnew\n3");
  // The second load replaces all lines and the format as well, so the swapped lines are saved with
  // CR LF and no longer with LF.
  LoadBytes(list, "a\r\nb");
  list.Exchange(0, 1);
  EXPECT_EQ(SavedToStream(list), "b\r\na");
}

// A change inside a line is made where the line stands: the one line of a
// loaded file keeps the loaded bytes (a minified file of a gigabyte is not
// copied for its first key), a line among others gets room of its own and
// leaves the others in the loaded bytes, and every line reads as changed.
TEST(CodeEditStringList, ChangesInsideALineAreMadeInPlace) {
  TCodeEditStringList one;
  const std::string line(1 << 20, 'm');
  LoadBytes(one, line + "\r\n");
  ASSERT_EQ(one.Count(), 2);
  // The address of the loaded text. As long as it stays the same after a change, the line was not
  // moved to other memory.
  const char* at = one.StringView(0).data();
  // The arguments are line, zero-based position, number of characters to remove, and text to put
  // there: one character at 1000 becomes "X".
  one.ReplaceText(0, 1000, 1, "X");
  EXPECT_EQ(one.StringView(0).data(), at);
  one.ReplaceText(0, 2000, 3, "");
  EXPECT_EQ(one.StringView(0).data(), at);
  // A position equal to the length appends. Here the content is checked, but not the address.
  one.ReplaceText(0, one.StringLength(0), 0, "end");
  std::string expected = line;
  expected.replace(1000, 1, "X");
  expected.erase(2000, 3);
  expected += "end";
  EXPECT_TRUE(one[0] == expected);
  // A C string comparison needs a NUL right behind the line, where the loaded data had its CR.
  EXPECT_STREQ(one.TerminatedText(0), expected.c_str());
  // The second line is empty, so the total is the first line plus 2 for the CR LF between them.
  EXPECT_EQ(one.TextLength(), static_cast<Int64>(expected.size()) + 2);

  TCodeEditStringList many;
  LoadBytes(many, "one\ntwo\nthree\n");
  // The three calls replace, append and empty: "two" becomes "tWo", "one" becomes "one!", and
  // "three" loses its 5 characters but stays as an empty line.
  many.ReplaceText(1, 1, 1, "W");
  many.ReplaceText(0, 3, 0, "!");
  many.ReplaceText(2, 0, 5, "");
  EXPECT_EQ(LinesOf(many), (Lines{"one!", "tWo", "", ""}));
  EXPECT_EQ(SavedToStream(many), "one!\ntWo\n\n");
}

TEST(CodeEditStringList, TextUsesCrLfAndKeepsNul) {
  TCodeEditStringList list;
  list.SetLineBreakFormat(LF);
  list.Add("a");
  list.Add("b");
  // Text joins with CR LF even though the format is LF; the format counts when saving.
  EXPECT_EQ(list.Text(), "a\r\nb");
  list.Clear();
  list.Add("");
  EXPECT_EQ(list.Text(), "");

  // SetText does not make an empty line of the closing break: this gives three lines, where a load
  // without a final line break would give four.
  list.SetText("x\ny\r\nz\r\n");
  EXPECT_EQ(LinesOf(list), (Lines{"x", "y", "z"}));
  list.SetText("one\ntw\0o\nthree"s);
  EXPECT_EQ(LinesOf(list), (Lines{"one", "tw\0o"s, "three"}));
}

TEST_F(TempDir, MissingFileRaisesAndLeavesTheList) {
  TCodeEditStringList list;
  list.Add("keep");
  EXPECT_THROW(list.LoadFromFile(Path("missing.txt").c_str()), EFOpenError);
  // The failed open must come before the list is emptied, or a mistyped name would cost the user
  // the text in hand.
  EXPECT_EQ(LinesOf(list), (Lines{"keep"}));
  EXPECT_THROW(list.SaveToFile(Path("no/such/dir/x.txt").c_str()), EFCreateError);
}

// A save that fails half-way raises and leaves the old file whole, with no
// temporary file left behind.
TEST_F(TempDir, FailedWriteKeepsTheOldFile) {
  const std::string path = Path("doc.txt");
  WriteAll(path, "old content\n");
  TCodeEditStringList list;
  // 20000 lines of 47 characters are 940000 bytes even without breaks, far more than the 100000
  // allowed below, so the save fails after part of the data is written.
  for (int i = 0; i < 20000; ++i) list.Add("a line of text that makes the file large enough");

  AnsiString message;
  {
    // The limit object lives only in this block, around the save.
    FileSizeLimit limit(100000);
    try {
      list.SaveToFile(path.c_str());
    } catch (const EStreamError& e) {
      message = e.Message();
    }
  }
  // The message names the file and the reason.
  EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(ReadAll(path), "old content\n");
  // Only doc.txt may remain; a leftover temporary file would make this 2.
  EXPECT_EQ(EntriesInDir(), 1);
}

// Only regular files are loaded: a pipe is refused at once instead of
// waiting for a writer, a device or a folder with a clear message.
TEST_F(TempDir, OnlyRegularFilesLoad) {
  const std::string fifo = Path("pipe.php");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case { std::string name, reason; };
  // Path("") is the temporary directory itself with a slash at the end, which serves as the folder
  // case.
  const Case cases[] = {{fifo, "It is a named pipe, not a file"},
                        {"/dev/zero", "It is a device, not a file"},
                        {Path(""), "Is a directory"}};
  for (const Case& c : cases) {
    TCodeEditStringList list;
    // This line must survive every refusal, which shows that the kind of file is checked before
    // the list is changed.
    list.Add("keep");
    try {
      list.LoadFromFile(c.name.c_str());
      ADD_FAILURE() << c.name << " loaded";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + c.name + "\". " + c.reason);
    }
    EXPECT_EQ(LinesOf(list), (Lines{"keep"}));
  }
}

// A kernel file tells no size: one that ends is loaded whole, one that
// never ends is refused as too large once the limit of such files is read,
// and the list stays as it was.
TEST(CodeEditStringList, KernelFilesLoadWithinTheirLimit) {
  TCodeEditStringList maps;
  maps.LoadFromFile("/proc/self/maps");
  EXPECT_GT(maps.Count(), 1);
  // Lines of this file start with an address range written with a hyphen, so finding one shows
  // that real content arrived.
  EXPECT_NE(maps[0].find('-'), AnsiString::npos) << maps[0];

  TCodeEditStringList list;
  list.Add("keep");
  try {
    list.LoadFromFile("/proc/self/pagemap");
    ADD_FAILURE() << "an endless file loaded";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Cannot read file \"/proc/self/pagemap\". The file is too large (more than " +
                               IntToStr(kDataReadLimit) + " bytes)");
  }
  EXPECT_EQ(LinesOf(list), (Lines{"keep"}));
}

TEST(CodeEditStringList, LoadFailureClosesTheBracket) {
  struct FailingStream : TStringStream {
    FailingStream() : TStringStream("some\ntext") {}
    // The stream holds 9 bytes but delivers none, so the load meets a short read after it has
    // begun to change the list.
    int Read(void*, int) override { return 0; }
  } stream;
  TCodeEditStringList list;
  int changing = 0, change = 0;
  list.OnChanging = [&](TObject*) { ++changing; };
  list.OnChange = [&](TObject*) { ++change; };
  EXPECT_THROW(list.LoadFromStream(stream), EReadError);
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(change, 1);
  // The closing event and the count of 0 show that the update was ended although the load threw. A
  // count left above 0 would hold back the change events of later edits.
  EXPECT_EQ(list.UpdateCount(), 0);
}

// ---------------------------------------------------------------------------
// Indexes and errors

void ExpectIndexError(const std::function<void()>& f, int index) {
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (const ECodeEditStringList& e) {
    // The message has to carry the index that was passed in, so negative values are checked as
    // well.
    EXPECT_EQ(e.Message(), "Invalid stringlist index " + std::to_string(index));
  }
}

TEST(CodeEditStringList, BadIndexes) {
  TCodeEditStringList list;
  list.Add("a");
  list.Add("b");
  // Readers answer empty values.
  EXPECT_EQ(list[2], "");
  EXPECT_EQ(list[-1], "");
  EXPECT_EQ(list.Objects(2), nullptr);
  EXPECT_EQ(list.Ranges(5), 0);
  EXPECT_EQ(list.ExpandedStrings(2), "");
  EXPECT_EQ(list.ExpandedStringLengths(-1), 0);
  // Writers raise.
  ExpectIndexError([&] { list.Insert(3, "x"); }, 3);
  // The list has two lines. Insert and put accept 0 to 2, where 2 means the end, so 3 and -1 are
  // the nearest bad values.
  ExpectIndexError([&] { list.Insert(-1, "x"); }, -1);
  ExpectIndexError([&] { list.SetStrings(3, "x"); }, 3);
  ExpectIndexError([&] { list.SetStrings(-1, "x"); }, -1);
  // Setting an object or a range and deleting need an existing line, so here the count itself is
  // already out of range.
  ExpectIndexError([&] { list.SetObjects(2, nullptr); }, 2);
  ExpectIndexError([&] { list.SetRanges(2, 0); }, 2);
  ExpectIndexError([&] { list.Delete(2); }, 2);
  ExpectIndexError([&] { list.Exchange(0, 7); }, 7);
  // Both indexes are bad and the first one is reported.
  ExpectIndexError([&] { list.Exchange(-4, 7); }, -4);
  ExpectIndexError([&] { list.InsertLines(3, 1); }, 3);
  ExpectIndexError([&] { list.DeleteLines(3, 1); }, 3);
  list.DeleteLines(3, 0);  // nothing to do, no check
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
  // Put at the count appends.
  list.SetStrings(2, "c");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "c"}));
  TCodeEditStringList empty;
  empty.SetStrings(0, "first");
  EXPECT_EQ(LinesOf(empty), (Lines{"first"}));
}

TEST(CodeEditStringList, InsertDeleteExchangeAndLineRuns) {
  TCodeEditStringList list;
  for (const char* s : {"1", "2", "3", "4", "5"}) list.Add(s);
  // Inserting at 0 and then at 6, the new count, covers both ends. Delete(3) then takes out "3",
  // because the "0" in front has moved it by one.
  list.Insert(0, "0");
  list.Insert(6, "6");
  list.Delete(3);
  EXPECT_EQ(LinesOf(list), (Lines{"0", "1", "2", "4", "5", "6"}));
  list.Exchange(0, 5);
  EXPECT_EQ(LinesOf(list), (Lines{"6", "1", "2", "4", "5", "0"}));
  list.InsertLines(2, 3);
  EXPECT_EQ(LinesOf(list), (Lines{"6", "1", "", "", "", "2", "4", "5", "0"}));
  EXPECT_EQ(list.Capacity(), 9);  // exactly count + NumLines
  list.InsertLines(9, 1);
  EXPECT_EQ(list.Count(), 10);
  list.DeleteLines(1, 4);
  EXPECT_EQ(LinesOf(list), (Lines{"6", "2", "4", "5", "0", ""}));
  // From index 4 of six lines only two can go, so 100 is cut to 2.
  list.DeleteLines(4, 100);  // cut at the last line
  EXPECT_EQ(LinesOf(list), (Lines{"6", "2", "4", "5"}));
}

TEST(CodeEditStringList, RangesAndObjectsMoveWithTheirLines) {
  TCodeEditStringList list;
  TObject o1, o2;
  for (const char* s : {"a", "b", "c"}) list.Add(s);
  // A line that was given no range reads as -1.
  EXPECT_EQ(list.Ranges(0), -1);
  list.SetRanges(1, 42);
  list.SetObjects(2, &o1);
  list.Insert(0, "new");
  EXPECT_EQ(list.Ranges(2), 42);
  EXPECT_EQ(list.Objects(3), &o1);
  EXPECT_EQ(list.Objects(0), nullptr);
  // The lines are now new, a, b and c. The swap puts c with its object at 2 and b with its range
  // at 3, so both values travel with the text.
  list.Exchange(2, 3);
  EXPECT_EQ(list.Ranges(3), 42);
  EXPECT_EQ(list.Objects(2), &o1);
  list.SetStrings(3, "b2");  // range and object stay when the text changes
  EXPECT_EQ(list.Ranges(3), 42);
  list.SetObjects(3, &o2);
  // The two new lines push c to 4 and b2 to 5; deleting the first three lines below brings them to
  // 1 and 2.
  list.InsertLines(1, 2);
  EXPECT_EQ(list.Objects(4), &o1);
  EXPECT_EQ(list.Objects(5), &o2);
  EXPECT_EQ(list.Ranges(1), -1);
  list.DeleteLines(0, 3);
  EXPECT_EQ(list.Objects(1), &o1);
  EXPECT_EQ(list.Ranges(2), 42);
  list.Delete(1);
  EXPECT_EQ(list.Objects(1), &o2);

  TCodeEditStringList copy;
  copy.Add("x");
  copy.AddStrings(&list);
  EXPECT_EQ(LinesOf(copy), (Lines{"x", "a", "b2"}));
  EXPECT_EQ(copy.Objects(2), &o2);
  EXPECT_EQ(copy.Ranges(2), -1);  // ranges are not copied
}

// ---------------------------------------------------------------------------
// Growth

TEST(CodeEditStringList, Growth) {
  // Capacity grows by 16 up to 80. The 81st line then takes it from 80 to 100, a step of 20.
  TCodeEditStringList list;
  for (int i = 0; i < 16; ++i) list.Add("x");
  EXPECT_EQ(list.Capacity(), 16);
  list.Add("x");
  EXPECT_EQ(list.Capacity(), 32);
  for (int i = 17; i < 64; ++i) list.Add("x");
  EXPECT_EQ(list.Capacity(), 64);
  list.Add("x");  // 64 is below 65: +16
  EXPECT_EQ(list.Capacity(), 80);
  for (int i = 65; i < 80; ++i) list.Insert(0, "y");
  list.Insert(40, "z");
  EXPECT_EQ(list.Capacity(), 100);

  try {
    // The list holds 81 lines, so room for 10 cannot hold them and the call raises instead of
    // dropping lines.
    list.SetCapacityValue(10);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Stringlist capacity cannot be smaller than count");
  }
  // AddStrings rounds the room it makes up to a multiple of 16.
  TCodeEditStringList small;
  TStringList src;
  // 20 lines need more than 16 places, and the next multiple of 16 is 32.
  for (int i = 0; i < 20; ++i) src.Add("s");
  small.AddStrings(&src);
  EXPECT_EQ(small.Capacity(), 32);
  small.Clear();
  // Clear gives back the room as well as the lines.
  EXPECT_EQ(small.Capacity(), 0);
}

// ---------------------------------------------------------------------------
// Expanded lengths

TEST(CodeEditStringList, ExpandedLengthsFollowTheTabWidth) {
  TCodeEditStringList list;
  list.Add("\tx");
  list.Add("abc");
  list.Add("");
  EXPECT_EQ(list.TabWidth(), 8);
  EXPECT_EQ(list.ExpandedStringLengths(0), 9);
  // A tab is filled up with tab characters, not spaces, so the expanded text has one character per
  // column and still shows where a tab stood. At width 1 the filler is a single space.
  EXPECT_EQ(list.ExpandedStrings(0), std::string(8, '\t') + "x");
  list.SetTabWidth(4);
  EXPECT_EQ(list.ExpandedStringLengths(0), 5);
  EXPECT_EQ(list.ExpandedStringLengths(1), 3);
  EXPECT_EQ(list.ExpandedStringLengths(2), 0);
  EXPECT_EQ(list.ExpandedStrings(0), "\t\t\t\tx");
  EXPECT_EQ(list.ExpandedStrings(1), "abc");
  list.SetTabWidth(1);
  EXPECT_EQ(list.ExpandedStrings(0), " x");
  EXPECT_EQ(list.ExpandedStringLengths(0), 2);
  list.SetTabWidth(3);
  EXPECT_EQ(list.ExpandedStrings(0), "\t\t\tx");
  EXPECT_EQ(list.ExpandedStringLengths(0), 4);
  // At width 3, "ab" ends at column 2, the tab moves on to 3, and "cdef" brings the length to 7.
  list.SetStrings(1, "ab\tcdef");
  EXPECT_EQ(list.ExpandedStringLengths(1), 7);
}

TEST(CodeEditStringList, LongestLine) {
  TCodeEditStringList list;
  EXPECT_EQ(list.LengthOfLongestLine(), 0);
  list.Add("");
  list.Add("");
  EXPECT_EQ(list.LengthOfLongestLine(), 0);
  list.SetStrings(0, "abcd");
  list.SetStrings(1, "wxyz");
  EXPECT_EQ(list.LengthOfLongestLine(), 4);
  list.Add("\tq");
  EXPECT_EQ(list.LengthOfLongestLine(), 9);
  // The tab line shrinks from 9 columns to 3, so the two lines of four characters become the
  // longest again.
  list.SetTabWidth(2);
  EXPECT_EQ(list.LengthOfLongestLine(), 4);
  list.Exchange(0, 2);
  // Exchange has put "abcd" here. Shrinking it leaves "wxyz" as the longest with 4; deleting that
  // one below leaves the tab line with 3.
  list.SetStrings(2, "a");  // the old longest line shrinks
  EXPECT_EQ(list.LengthOfLongestLine(), 4);
  list.Delete(1);
  EXPECT_EQ(list.LengthOfLongestLine(), 3);
  list.InsertLines(0, 1);
  list.DeleteLines(0, 2);
  EXPECT_EQ(list.LengthOfLongestLine(), 1);
  list.Clear();
  EXPECT_EQ(list.LengthOfLongestLine(), 0);
}

// ---------------------------------------------------------------------------
// Events

struct EventLog {
  std::vector<std::string> log;
  void Attach(TCodeEditStringList& list) {
    list.OnChanging = [this](TObject*) { log.push_back("changing"); };
    list.OnChange = [this](TObject*) { log.push_back("change"); };
    list.OnCleared = [this](TObject*) { log.push_back("cleared"); };
    // Index and count are written into the entry, so a test checks the position of a change along
    // with its order.
    list.OnLinesInserted = [this](TObject*, int i, int n) { Add("inserted", i, n); };
    list.OnLinesDeleted = [this](TObject*, int i, int n) { Add("deleted", i, n); };
    list.OnLinePut = [this](TObject*, int i, int n) { Add("put", i, n); };
  }
  void Add(const char* what, int i, int n) {
    log.push_back(std::string(what) + " " + std::to_string(i) + "," + std::to_string(n));
  }
  // Hands over the entries and leaves the log empty, so each check sees only the events since the
  // previous one.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

TEST(CodeEditStringList, EventsOfEachChange) {
  using V = std::vector<std::string>;
  TCodeEditStringList list;
  EventLog ev;
  ev.Attach(list);
  list.Add("a");
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 0,1", "change"}));
  list.Insert(0, "b");
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 0,1", "change"}));
  list.SetStrings(1, "c");
  EXPECT_EQ(ev.Take(), (V{"changing", "put 1,1", "change"}));
  list.SetStrings(2, "d");  // appends
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 2,1", "change"}));
  list.Delete(0);
  EXPECT_EQ(ev.Take(), (V{"changing", "deleted 0,1", "change"}));
  list.SetRanges(0, 3);
  list.Exchange(0, 1);
  // Two pairs, one from SetRanges and one from Exchange. Neither reports inserted, deleted or put
  // lines.
  EXPECT_EQ(ev.Take(), (V{"changing", "change", "changing", "change"}));
  list.InsertLines(1, 2);
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 1,2", "change"}));
  list.DeleteLines(1, 2);
  // DeleteLines called on its own reports the deleted lines without a changing and change pair,
  // unlike Delete.
  EXPECT_EQ(ev.Take(), (V{"deleted 1,2"}));
  TStringList src;
  src.Add("x");
  src.Add("y");
  list.AddStrings(&src);
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 2,2", "change"}));
  // Edits inside an update share one changing and change pair, while each still reports its own
  // lines.
  list.BeginUpdate();
  list.Add("z");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 4,1", "deleted 0,1", "change"}));
  list.Clear();
  EXPECT_EQ(ev.Take(), (V{"changing", "cleared", "change"}));
  list.Clear();  // nothing to clear
  EXPECT_EQ(ev.Take(), V{});
  // The list was empty, so no cleared event comes first, and each loaded line is reported by
  // itself. The next load does find lines and reports cleared before the new one.
  LoadBytes(list, "p\nq");
  EXPECT_EQ(ev.Take(), (V{"changing", "inserted 0,1", "inserted 1,1", "change"}));
  LoadBytes(list, "r");
  EXPECT_EQ(ev.Take(), (V{"changing", "cleared", "inserted 0,1", "change"}));
}

TEST(CodeEditStringList, DestructionFiresNoChange) {
  int fired = 0;
  {
    TCodeEditStringList list;
    list.Add("a");
    // The handlers are attached after the Add, so anything counted can come only from the
    // destructor.
    list.OnChange = [&](TObject*) { ++fired; };
    list.OnChanging = [&](TObject*) { ++fired; };
  }
  EXPECT_EQ(fired, 0);
}

TEST(CodeEditStringList, AssignFromAnotherList) {
  TStringList src;
  src.Add("one");
  src.Add("two");
  TCodeEditStringList list;
  list.Add("old");
  list.Assign(&src);
  EXPECT_EQ(LinesOf(list), (Lines{"one", "two"}));
}

}  // namespace

// The longest line is kept up to date edit by edit; every answer must equal
// a fresh walk over all lines.
TEST(CodeEditStringList, LongestLineFollowsRandomEdits) {
  TCodeEditStringList list;
  std::mt19937 rng(7);
  // Up to 39 characters with about one tab in six, so a line's expanded length depends on the tab
  // width and often differs from its character count.
  auto randomLine = [&] {
    std::string s(rng() % 40, 'x');
    for (auto& c : s)
      if (rng() % 6 == 0) c = '\t';
    return s;
  };
  // The reference answer: asks every line for its expanded length and keeps no state between
  // calls.
  auto walk = [&] {
    int best = 0;
    for (int i = 0; i < list.Count(); ++i) best = std::max(best, list.ExpandedStringLengths(i));
    return best;
  };
  for (int i = 0; i < 50; ++i) list.Add(randomLine());
  for (int step = 0; step < 3000; ++step) {
    // Taken before the edit. The guards on n below keep the modulus from being zero when the list
    // has become empty.
    const int n = list.Count();
    switch (rng() % 8) {
      // n + 1 choices, because inserting at the count is allowed and appends.
      case 0: list.Insert(static_cast<int>(rng() % (n + 1)), randomLine()); break;
      case 1: if (n) list.Delete(static_cast<int>(rng() % n)); break;
      case 2: if (n) list.SetStrings(static_cast<int>(rng() % n), randomLine()); break;
      // The number of lines may be 0, which must leave the longest length as it is.
      case 3: list.InsertLines(static_cast<int>(rng() % (n + 1)), static_cast<int>(rng() % 3)); break;
      case 4: if (n) list.DeleteLines(static_cast<int>(rng() % n), static_cast<int>(rng() % 4)); break;
      case 5: if (n > 1) list.Exchange(static_cast<int>(rng() % n), static_cast<int>(rng() % n)); break;
      case 6: if (rng() % 50 == 0) list.SetTabWidth(static_cast<int>(1 + rng() % 8)); break;
      // Clearing is rare, about once in 1600 steps, so the list has time to fill up again between
      // clears.
      case 7: if (rng() % 200 == 0) list.Clear(); break;
    }
    ASSERT_EQ(list.LengthOfLongestLine(), walk()) << "step " << step;
  }
}

// The kept length of the whole text always equals the text's own length,
// whatever edits led there (loaded lines, own copies, puts, inserts, deletes).
TEST(CodeEditStringList, TextLengthFollowsEveryEdit) {
  TCodeEditStringList list;
  EXPECT_EQ(list.TextLength(), 0);
  LoadBytes(list, "one\r\ntwo\n\nfour");
  auto check = [&list](const char* step) {
    SCOPED_TRACE(step);
    // Text builds the whole string anew. After the load the lines hold 3, 3, 0 and 4 characters
    // with three breaks counted as CR LF, which makes 16, although the file mixed its breaks.
    EXPECT_EQ(list.TextLength(), static_cast<Int64>(list.Text().size()));
  };
  check("loaded");
  std::mt19937 rnd(7);
  for (int step = 0; step < 400; ++step) {
    const int n = list.Count();
    const std::string s(rnd() % 9, 'x');
    switch (rnd() % 6) {
      case 0: list.Add(s); break;
      case 1: list.Insert(n ? static_cast<int>(rnd() % (n + 1)) : 0, s); break;
      case 2: if (n) list.Delete(static_cast<int>(rnd() % n)); break;
      case 3: if (n) list.SetStrings(static_cast<int>(rnd() % n), s); break;
      // Needs three lines, so that the two deleted from index 1 both exist.
      case 4: if (n > 2) list.DeleteLines(1, 2); break;
      case 5: list.InsertLines(n ? static_cast<int>(rnd() % n) : 0, 2); break;
    }
    check("edit");
  }
  list.Clear();
  EXPECT_EQ(list.TextLength(), 0);
}

// The columns kept from one question to the next follow every change of the
// lines and of the tab width: asked in any order, between edits, they agree
// with the columns counted afresh.
TEST(CodeEditStringList, KeptColumnsFollowTheLines) {
  TCodeEditStringList list;
  list.SetTabWidth(4);
  std::mt19937 rng(7);
  const char* pieces[] = {"\t", "a", "bc", "\t\t", "defgh"};
  auto line = [&] {
    std::string s;
    // Now and then a line long enough for columns kept along it.
    for (int i = static_cast<int>(rng() % 4 == 0 ? 4000 : rng() % 8); i > 0; --i) s += pieces[rng() % std::size(pieces)];
    return s;
  };
  // The list keeps these three lines: no case below adds or deletes one, so the index and
  // Exchange(0, 2) stay in range.
  for (int i = 0; i < 3; ++i) list.Add(line());
  for (int round = 0; round < 600; ++round) {
    const int index = static_cast<int>(rng() % 3);
    switch (rng() % 8) {
      case 0: list.SetStrings(index, line()); break;
      case 1: list.SetTabWidth(static_cast<int>(rng() % 5) + 1); break;
      case 2: list.Exchange(0, 2); break;
      // Five of the eight values change nothing, so many questions follow each other without an
      // edit and can be answered from what was kept.
      default: break;
    }
    // Fetched after the edit, because a view taken before it could point to text that has been
    // replaced.
    const std::string_view text = list.StringView(index);
    // May lie up to 3 characters past the end, where both ways of counting must still agree.
    const int at = static_cast<int>(rng() % (text.size() + 4));
    ASSERT_EQ(list.DisplayColumn(index, at), DisplayColumnOf(text, list.TabWidth(), at)) << round;
    Int64 start = 0;
    // Reaches up to 39 columns past the end of the line, and is at least valid for an empty line
    // because of the added 40.
    const int column = static_cast<int>(rng() % (static_cast<unsigned>(list.ExpandedStringLengths(index)) + 40));
    ASSERT_EQ(list.CharAtColumn(index, column, &start), CharAtDisplayColumn(text, list.TabWidth(), column)) << round;
    if (column >= 1) {
      // start must be the column at which the found character begins. For a column inside a tab
      // that is the tab's first column, not the one asked for.
      ASSERT_EQ(start, DisplayColumnOf(text, list.TabWidth(), list.CharAtColumn(index, column))) << round;
    }
  }
}
