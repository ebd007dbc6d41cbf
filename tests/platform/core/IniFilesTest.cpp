/*
 * Drives TIniFile and TMemIniFile against real files in a fresh temporary folder for each test,
 * and compares both the values read and the exact bytes left on disk. TIniFile follows the file as
 * it is at each call, so two objects on one path see each other's changes; TMemIniFile works on a
 * copy in memory until UpdateFile. A write changes the lines it concerns and keeps the others,
 * malformed ones too. A write that cannot be done raises EIniFileException and leaves the old file
 * as it was.
 */
#include "platform/core/IniFiles.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/core/Cp1251.h"
#include "platform/core/Graphics.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/core/FileTestSupport.h"

namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so the template has to be a local array and
    // not a string literal.
    char tmpl[] = "/tmp/vellumar-ini-XXXXXX";
    dir_ = mkdtemp(tmpl);
    file_ = FromNativePath(dir_) + "/settings.ini";
  }
  void TearDown() override {
    std::error_code ec;
    // The folder's own rights come back first, since a folder that cannot be written cannot be
    // emptied. Errors go into ec, so a failed clean-up does not throw.
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  std::string dir_;
  AnsiString file_;
};

std::vector<AnsiString> Lines(TStrings& s) {
  std::vector<AnsiString> v;
  for (int i = 0; i < s.Count(); ++i) v.push_back(s[i]);
  return v;
}

TEST_F(IniTest, WriteThroughCreatesTheFileWithCrLf) {
  {
    TIniFile ini(file_);
    EXPECT_FALSE(FileExists(file_));
    EXPECT_EQ(ini.ReadString("Form", "Left", "180"), "180");
    EXPECT_FALSE(FileExists(file_));  // reading creates nothing
    ini.WriteInteger("Form", "Left", 180);
    EXPECT_TRUE(FileExists(file_));  // saved at once, before the object goes
    ini.WriteBool("Form", "Story", true);
    ini.WriteInteger("Options", "SCBackground", clHighlight);
    ini.WriteString("Options", "FontName", "Courier New");
    // Options already stands after Form by now, so this key has to go in at the end of its own
    // section, before the blank line, and not at the end of the file.
    ini.WriteInteger("Form", "Top", -5);
  }
  EXPECT_EQ(ReadFileBytes(file_),
            "[Form]\r\nLeft=180\r\nStory=1\r\nTop=-5\r\n"
            "\r\n[Options]\r\nSCBackground=-16777203\r\nFontName=Courier New\r\n");
  TIniFile again(file_);
  EXPECT_EQ(again.ReadInteger("Options", "SCBackground", 0), -16777203);
  EXPECT_TRUE(again.ReadBool("Form", "Story", false));
  EXPECT_EQ(again.ReadString("Options", "FontName", ""), "Courier New");
}

TEST_F(IniTest, SectionsAndKeysIgnoreCaseIncludingCyrillic) {
  TIniFile ini(file_);
  ini.WriteString("Секция"_a, "Ключ"_a, "1");
  ini.WriteString("СЕКЦИЯ"_a, "КЛЮЧ"_a, "2");  // the same key
  ini.WriteString("form", "LEFT", "3");
  ini.WriteString("Form", "left", "4");
  EXPECT_EQ(ini.ReadString("секция"_a, "ключ"_a, ""), "2");
  EXPECT_EQ(ini.ReadString("FORM", "Left", ""), "4");
  // The spelling already in the file is kept.
  EXPECT_EQ(ReadFileBytes(file_), "["_a + "Секция"_a + "]\r\n"_a + "Ключ"_a + "=2\r\n\r\n[form]\r\nLEFT=4\r\n");
}

TEST_F(IniTest, ReadIntegerAndBoolFollowTheClassLibrary) {
  WriteFileAtomic(file_,
                  "[N]\nDec=42\nNeg=-16777211\nHex0x=0x1F\nHexX=0X1f\nDollar=$FF\n"
                  "Blank=  7  \nText=abc\nEmpty=\nHuge=99999999999\nTwo=2\nYes=yes\n");
  TIniFile ini(file_);
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"Dec", 42},    {"Neg", -16777211}, {"Hex0x", 31}, {"HexX", 31},
               {"Dollar", 255}, {"Blank", 7},      {"Text", -1},  {"Empty", -1},
               {"Huge", -1},    {"Missing", -1}};
  // The default of -1 tells a failed reading from a real 0. 99999999999 is past the range of a
  // 32-bit int and falls back on the default too, rather than being cut to fit.
  for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.expected) << c.key;
  EXPECT_TRUE(ini.ReadBool("N", "Two", false));
  EXPECT_FALSE(ini.ReadBool("N", "Empty", false));
  EXPECT_TRUE(ini.ReadBool("N", "Yes", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("N", "Yes", false));
}

TEST_F(IniTest, ValuesAreTrimmedAndUnquoted) {
  WriteFileAtomic(file_,
                  "[V]\n  Spaced  =  a b  \nDouble=\"x y\"\nSingle='z'\nMixed=\"q'\n"
                  "Lone=\"\nInner=a\"b\"\nQuotedBlanks=\"  p  \"\nEq=a=b\n");
  TIniFile ini(file_);
  struct Case {
    const char* key;
    const char* expected;
  } cases[] = {{"Spaced", "a b"},  {"Double", "x y"}, {"Single", "z"},
               {"Mixed", "\"q'"},  {"Lone", "\""},    {"Inner", "a\"b\""},
               {"QuotedBlanks", "  p  "}, {"Eq", "a=b"}};
  // Outer blanks go first, then one matching pair of quotes; that order keeps the blanks inside
  // the quotes of QuotedBlanks. A lone quote mark or an unlike pair stays. The line is split at
  // its first equals sign, so Eq=a=b gives a=b.
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString("V", c.key, "?"), c.expected) << c.key;
}

TEST_F(IniTest, ValuesThatWouldNotReadBackAreQuotedOnWrite) {
  TIniFile ini(file_);
  // Reading trims a value and strips one pair of quotes, so a value with blanks or a pair of
  // quotes at its ends needs a further pair around it: 'single' written bare would come back as
  // single.
  const char* values[] = {"  padded ", "\"quoted\"", "'single'", "\t", "plain \"inner\" text", ""};
  int i = 0;
  // (The keys appended to "K": GCC 12 at -O3 sees a bound past any object
  // in an inlined literal + string.)
  for (const char* v : values) ini.WriteString("S", AnsiString("K").append(IntToStr(i++)), v);
  TIniFile other(file_);
  // Counting from 0 again gives the same keys, K0 to K5. The default ? tells a stored empty value
  // from a missing one.
  i = 0;
  for (const char* v : values) EXPECT_EQ(other.ReadString("S", AnsiString("K").append(IntToStr(i++)), "?"), v);
}

TEST_F(IniTest, MalformedLinesSurviveARewrite) {
  const AnsiString original =
      "junk before any section\r\n"
      "stray=value\r\n"
      "; a comment\r\n"
      "[First]\r\n"
      "a=1\r\n"
      "no equals sign here\r\n"
      "=no key\r\n"
      "; another comment\r\n"
      "\r\n"
      "[Second]\r\n"
      "b=2\r\n";
  WriteFileAtomic(file_, original);
  TIniFile ini(file_);
  TStringList keys;
  // Only a line with a key before its equals sign counts as an entry, so the comment, =no key and
  // the line without a sign are passed over here, though they stay in the file.
  ini.ReadSection("First", &keys);
  EXPECT_EQ(Lines(keys), (std::vector<AnsiString>{"a"}));
  // Text before the first section belongs to no section.
  EXPECT_EQ(ini.ReadString("", "stray", "none"), "none");

  // The new key goes after the last line of the section that is not blank, here a comment, so the
  // blank line still parts the two sections.
  ini.WriteString("First", "c", "3");
  ini.WriteString("Second", "b", "22");
  EXPECT_EQ(ReadFileBytes(file_),
            "junk before any section\r\n"
            "stray=value\r\n"
            "; a comment\r\n"
            "[First]\r\n"
            "a=1\r\n"
            "no equals sign here\r\n"
            "=no key\r\n"
            "; another comment\r\n"
            "c=3\r\n"
            "\r\n"
            "[Second]\r\n"
            "b=22\r\n");
}

TEST_F(IniTest, AByteOrderMarkDoesNotHideTheFirstSection) {
  WriteFileAtomic(file_, "\xEF\xBB\xBF[Form]\r\nLeft=5\r\n");
  // The mark's three bytes stand before the bracket, so the first line has to be read past them to
  // be seen as a section. The rewrite below must put them back.
  TIniFile ini(file_);
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), 5);
  ini.WriteInteger("Form", "Left", 6);
  EXPECT_EQ(ReadFileBytes(file_), "\xEF\xBB\xBF[Form]\r\nLeft=6\r\n");
}

TEST_F(IniTest, LineEndsOfAnyKindAreRead) {
  WriteFileAtomic(file_, "[A]\rx=1\n[B]\r\ny=2\n\n[C]\rz=3");
  TIniFile ini(file_);
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
  EXPECT_EQ(ini.ReadString("C", "z", ""), "3");
}

TEST_F(IniTest, ListsKeepFileOrderAndTheFirstDuplicateWins) {
  WriteFileAtomic(file_,
                  "[Symbol]\nStyle=1\n[Comment]\nBackground=-16777211\nForeground=255\n"
                  "background=7\nStyle=3\n[ Spaced ]\nk = v \n[symbol]\nExtra=1\n");
  TIniFile ini(file_);
  TStringList list;
  list.Add("old entry");
  ini.ReadSections(&list);
  // ReadSections empties the list first, so the old entry is gone. Names lose the blanks inside
  // their brackets, and the second [symbol] is the same name as Symbol, so it is not listed again.
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"Symbol", "Comment", "Spaced"}));
  ini.ReadSection("comment", &list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"Background", "Foreground", "background", "Style"}));
  // The list above holds both spellings of the repeated key, but a read takes the first:
  // -16777211, not 7.
  EXPECT_EQ(ini.ReadInteger("Comment", "BACKGROUND", 0), -16777211);
  ini.ReadSectionValues("Spaced", &list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"k=v"}));
  ini.ReadSection("Missing", &list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(ini.SectionExists("SPACED"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("comment", "style"));
  EXPECT_FALSE(ini.ValueExists("comment", "Nothing"));
}

TEST_F(IniTest, EraseSectionAndDeleteKey) {
  TIniFile ini(file_);
  for (int i = 0; i < 5; ++i) ini.WriteString("History", IntToStr(i), "file" + IntToStr(i));
  ini.WriteString("AutoOpen", "Count", "2");
  ini.WriteString("Options", "RightEdge", "80");
  ini.DeleteKey("history", "3");
  // Deleting a key or, below, a section that does not exist changes nothing and raises nothing.
  ini.DeleteKey("History", "absent");
  EXPECT_FALSE(ini.ValueExists("History", "3"));
  EXPECT_EQ(ini.ReadString("History", "4", ""), "file4");
  ini.EraseSection("AUTOOPEN");
  ini.EraseSection("Nothing");
  TStringList list;
  ini.ReadSections(&list);
  EXPECT_EQ(Lines(list), (std::vector<AnsiString>{"History", "Options"}));
  EXPECT_EQ(ini.ReadString("Options", "RightEdge", ""), "80");
}

TEST_F(IniTest, EveryReadSeesTheFileAsItIsNow) {
  TIniFile a(file_);
  TIniFile b(file_);
  a.WriteString("S", "k", "from a");
  EXPECT_EQ(b.ReadString("S", "k", ""), "from a");
  // This write has to start from the file as a left it; from an older copy of its own, b would
  // drop the key k.
  b.WriteString("S", "j", "from b");
  EXPECT_EQ(a.ReadString("S", "j", ""), "from b");
  EXPECT_EQ(a.ReadString("S", "k", ""), "from a");
  WriteFileAtomic(file_, "[S]\nk=edited outside\n");
  EXPECT_EQ(a.ReadString("S", "k", ""), "edited outside");
  DeleteFile(file_);
  EXPECT_EQ(a.ReadString("S", "k", "gone"), "gone");
}

TEST_F(IniTest, FailedWriteRaisesAndLeavesTheOldFileWhole) {
  const AnsiString original = "[S]\r\nk=old\r\n";
  WriteFileAtomic(file_, original);
  TIniFile ini(file_);
  AnsiString big(200, 'x');
  {
    // The new text is over 200 bytes and the limit is 64, so the write cannot finish. The old file
    // can stay whole only if the new text is not written over it in place.
    FileSizeLimit limit(64);
    try {
      ini.WriteString("S", "k", big);
      ADD_FAILURE() << "the write reported success";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(e.Message(), "Unable to write to " + file_);
    }
  }
  EXPECT_EQ(ReadFileBytes(file_), original);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "old");

  TIniFile nowhere(FromNativePath(dir_) + "/missing/dir/x.ini");
  EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EIniFileException);
}

TEST_F(IniTest, AnUnreadableFileIsNeverReplaced) {
  // As an ordinary user: root reads every file.
  unprivileged::Run({dir_}, [&] {
    WriteFileAtomic(file_, "[S]\r\nk=secret\r\n");
    fs::permissions(ToNativePath(file_), fs::perms::none);
    TIniFile ini(file_);
    // A read gives the default when the file cannot be opened. A write has to refuse instead: a
    // file rebuilt from what could be read would lose k.
    EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");
    EXPECT_THROW(ini.WriteString("S", "other", "v"), EIniFileException);
    fs::permissions(ToNativePath(file_), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFileBytes(file_), "[S]\r\nk=secret\r\n");
  });
}

TEST_F(IniTest, NamesAndValuesTheFormatCannotHoldAreRefused) {
  TIniFile ini(file_);
  ini.WriteString("S", "k", "v");
  const AnsiString before = ReadFileBytes(file_);
  // A line break would end the value early, and the rest would be read as a line of its own, even
  // as a new section. The refused keys would not read back either: a=b splits at the sign, ;k is a
  // comment and blanks trim to nothing.
  EXPECT_THROW(ini.WriteString("S", "k", "two\r\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "k", "x\n[Injected]"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S\n", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("", "k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "  ", "v"), EIniFileException);
  EXPECT_EQ(ReadFileBytes(file_), before);
}

TEST_F(IniTest, MemIniFileWritesOnlyOnUpdate) {
  WriteFileAtomic(file_, "; kept\r\n[Form]\r\nLeft=1\r\n");
  TMemIniFile ini(file_);
  EXPECT_FALSE(ini.CaseSensitive());
  EXPECT_EQ(ini.ReadInteger("FORM", "left", 0), 1);
  ini.WriteInteger("Form", "Left", 2);
  ini.WriteBool("Form", "Popup", false);
  EXPECT_EQ(ReadFileBytes(file_), "; kept\r\n[Form]\r\nLeft=1\r\n");
  EXPECT_EQ(ini.ReadInteger("Form", "Left", 0), 2);
  ini.UpdateFile();
  EXPECT_EQ(ReadFileBytes(file_), "; kept\r\n[Form]\r\nLeft=2\r\nPopup=0\r\n");

  TStringList lines;
  ini.GetStrings(&lines);
  EXPECT_EQ(Lines(lines), (std::vector<AnsiString>{"; kept", "[Form]", "Left=2", "Popup=0"}));
  lines.Clear();
  lines.Add("[New]");
  lines.Add("x=1");
  // SetStrings replaces all the data in memory but not on disk, so Reload below brings back
  // Left=2, as the last UpdateFile wrote it.
  ini.SetStrings(&lines);
  EXPECT_EQ(ini.ReadString("new", "X", ""), "1");
  EXPECT_EQ(ini.ReadString("Form", "Left", "none"), "none");
  ini.Reload();
  EXPECT_EQ(ini.ReadString("Form", "Left", "none"), "2");
  ini.Clear();
  ini.ReadSections(&lines);
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(IniTest, MemIniFileCaseSensitivity) {
  TMemIniFile ini(file_);  // missing file: empty
  ini.SetCaseSensitive(true);
  ini.WriteString("S", "Key", "1");
  ini.WriteString("s", "key", "2");
  EXPECT_EQ(ini.ReadString("S", "Key", ""), "1");
  EXPECT_EQ(ini.ReadString("s", "key", ""), "2");
  EXPECT_EQ(ini.ReadString("S", "key", "none"), "none");
  ini.SetCaseSensitive(false);
  // With case ignored again, both sections match s and both keys match KEY; the one that stands
  // first wins.
  EXPECT_EQ(ini.ReadString("s", "KEY", ""), "1");
}

TEST_F(IniTest, MemIniFileFailedUpdateKeepsTheOldFile) {
  WriteFileAtomic(file_, "[S]\r\nk=old\r\n");
  TMemIniFile ini(file_);
  ini.WriteString("S", "k", AnsiString(200, 'y'));
  {
    FileSizeLimit limit(64);
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
  }
  EXPECT_EQ(ReadFileBytes(file_), "[S]\r\nk=old\r\n");
  ini.UpdateFile();  // the data is still there to write
  EXPECT_EQ(ini.ReadString("S", "k", ""), AnsiString(200, 'y'));
  // A fresh object has only the file to read from, which shows that the second UpdateFile reached
  // the disk.
  EXPECT_EQ(TIniFile(file_).ReadString("S", "k", ""), AnsiString(200, 'y'));
}

TEST_F(IniTest, BytesOf1251AreKeptAsTheyAre) {
  TIniFile ini(file_);
  const AnsiString value = "Открыть в Vellumar"_a;
  ini.WriteString("Меню"_a, "Пункт"_a, value);
  AnsiString all;
  // c is an int because an unsigned char would wrap from 255 to 0 and never end the loop. CR and
  // LF are left out, as a value cannot hold a line break; that leaves 253 bytes.
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n') all += static_cast<char>(c);
  ini.WriteString("Bytes", "All", all);
  TIniFile other(file_);
  EXPECT_EQ(other.ReadString("МЕНЮ"_a, "пункт"_a, ""), value);
  EXPECT_EQ(other.ReadString("Bytes", "All", ""), all);
  // These are the seven letters of the value's first word, one byte each; in UTF-8 they would take
  // fourteen.
  EXPECT_NE(ReadFileBytes(file_).find("\xCE\xF2\xEA\xF0\xFB\xF2\xFC"), AnsiString::npos);
}

}  // namespace
