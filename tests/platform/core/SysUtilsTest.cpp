#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

namespace fs = std::filesystem;

TEST(Format, SpecifiersWidthsAndPrecision) {
  struct Case { const char* fmt; std::vector<TVarRec> args; const char* out; };
  const Case cases[] = {
      {"Invalid stringlist index %d", {5}, "Invalid stringlist index 5"},
      {"%s.Entry : x", {"TCodeNotifyEventChain"}, "TCodeNotifyEventChain.Entry : x"},
      {"[%5d|%-5d|%.3d]", {42, 42, 7}, "[   42|42   |007]"},
      {"%x %X %.4x", {255, 255, 10}, "FF FF 000A"},
      {"%*d", {4, 1}, "   1"},
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%.2s|%5s", {"abcdef", "ab"}, "ab|   ab"},
      {"100%%", {}, "100%"},
      {"%d", {-2147483647 - 1}, "-2147483648"},
      {"%.2f", {3.14159}, "3.14"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.out) << c.fmt;
}

TEST(Format, MismatchRaisesConvertError) {
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
  EXPECT_THROW(Format("%", {}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
}

TEST(Numbers, StrToIntAcceptsDecimalAndHex) {
  struct Case { const char* s; bool ok; int v; };
  const Case cases[] = {{"12", true, 12},      {" -7 ", true, -7},     {"$FF", true, 255},
                        {"0x1f", true, 31},    {"$FFFFFFFF", true, -1}, {"+3", true, 3},
                        {"", false, 0},        {"12a", false, 0},      {"-", false, 0},
                        {"2147483648", false, 0}, {"$", false, 0},     {"99999999999999999999", false, 0}};
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.s, v), c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.s;
    }
    EXPECT_EQ(StrToIntDef(c.s, -99), c.ok ? c.v : -99) << c.s;
  }
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
  EXPECT_EQ(IntToStr(-15), "-15");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST(Strings, PositionsAreOneBased) {
  EXPECT_EQ(Pos("lo", "hello"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(PosEx("l", "hello", 4), 4);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hello", 9, 1), "");
  AnsiString s = "hello";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "hlo");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "hXYlo");
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
}

TEST(Strings, QuotingAndReplacing) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
  EXPECT_EQ(AnsiDequotedStr("plain", '"'), "plain");
  TReplaceFlags all{TReplaceFlag::rfReplaceAll};
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", all + TReplaceFlag::rfIgnoreCase), "a-b-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", {}), "aXb-c");
  EXPECT_EQ(StringReplace("aaa", "a", "aa", all), "aaaaaa");
}

TEST(FileNames, BothSeparatorsAreAccepted) {
  EXPECT_EQ(ExtractFileName("C:\\dir\\file.php"), "file.php");
  EXPECT_EQ(ExtractFileName("/home/u/file.tar.gz"), "file.tar.gz");
  EXPECT_EQ(ExtractFilePath("Patterns\\AComplete.dci"), "Patterns\\");
  EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("x.PHP"), ".PHP");
  EXPECT_EQ(ChangeFileExt("/a/b.txt", ".ini"), "/a/b.ini");
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".ini"), "/a.d/b.ini");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
  EXPECT_EQ(JoinPath("/opt/v/", "Syntax\\PHP.ini"), "/opt/v/Syntax/PHP.ini");
  EXPECT_TRUE(MatchesMask("Index.PHP", "*.php"));
  EXPECT_TRUE(MatchesMask("a.lbr", "?.lbr"));
  EXPECT_FALSE(MatchesMask("ab.lbr", "?.lbr"));
}

TEST(FileNames, NamesOutside1251SurviveTheRoundTrip) {
  const std::string natives[] = {"/tmp/привет.txt", "/tmp/日本語.php", "/tmp/raw\xFF\xFE.txt",
                                 "/tmp/emoji\xF0\x9F\x98\x80.txt"};
  for (const auto& n : natives) EXPECT_EQ(ToNativePath(FromNativePath(n)), n) << n;
  EXPECT_EQ(FromNativePath("/tmp/привет"), "/tmp/"_a + "привет"_a);
  EXPECT_EQ(ToNativePath("C:\\x"), "C:/x");
}

class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vellumar-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  // name is 1251, like every name the program handles.
  AnsiString Path(const AnsiString& name) const { return FromNativePath(dir_) + "/" + name; }
  std::string dir_;
};

using Files = TempDir;

TEST_F(Files, AtomicWriteReplacesAndKeepsPermissions) {
  AnsiString f = Path("a.txt");
  WriteFileAtomic(f, "one");
  ::chmod(ToNativePath(f).c_str(), 0640);
  WriteFileAtomic(f, "two\r\n");
  EXPECT_EQ(ReadFileBytes(f), "two\r\n");
  struct stat st;
  ASSERT_EQ(::stat(ToNativePath(f).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing but the file remains in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Files, AtomicWriteGoesThroughSymbolicLinks) {
  AnsiString real = Path("real.txt");
  WriteFileAtomic(real, "old");
  fs::create_symlink(dir_ + "/real.txt", dir_ + "/link.txt");
  WriteFileAtomic(Path("link.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ + "/link.txt"));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

TEST_F(Files, FailedWriteLeavesTheOldFileWhole) {
  if (::geteuid() == 0) {
    // root ignores folder permissions; a missing folder fails for everyone.
    EXPECT_THROW(WriteFileAtomic(Path("missing/x.txt"), "data"), EFCreateError);
    return;
  }
  AnsiString f = Path("keep.txt");
  WriteFileAtomic(f, "original");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(WriteFileAtomic(f, "replacement"), EFCreateError);
  EXPECT_EQ(ReadFileBytes(f), "original");
}

TEST_F(Files, FolderOperationsAndListing) {
  AnsiString sub = Path("a/b/c");
  EXPECT_TRUE(ForceDirectories(sub));
  EXPECT_TRUE(DirectoryExists(sub));
  EXPECT_FALSE(FileExists(sub));
  WriteFileAtomic(Path("a/x.PHP"), "1");
  WriteFileAtomic(Path("a/y.txt"), "22");
  WriteFileAtomic(Path("a/\xEF\xF0\xE8.php"), "333");  // a Cyrillic name
  auto files = ListDirectory(Path("a"), "*.php", false);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "x.PHP");
  EXPECT_EQ(files[1], "\xEF\xF0\xE8.php");
  EXPECT_EQ(ListDirectory(Path("a"), "*", true), std::vector<AnsiString>{"b"});
  EXPECT_EQ(FileSize(Path("a/\xEF\xF0\xE8.php")), 3);
  EXPECT_TRUE(fs::exists(dir_ + "/a/при.php"));
  EXPECT_FALSE(RenameFile(Path("a/x.PHP"), Path("a/y.txt")));  // never replaces
  EXPECT_TRUE(RenameFile(Path("a/x.PHP"), Path("a/z.php")));
  EXPECT_TRUE(DeleteFile(Path("a/z.php")));
  EXPECT_FALSE(FileExists(Path("a/z.php")));
}

TEST(Dates, EncodeDecodeAndFormat) {
  TDateTime d = EncodeDate(2007, 3, 9) + EncodeTime(14, 5, 7, 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
  int y, m, dd, h, n, s, ms;
  DecodeDate(d, y, m, dd);
  DecodeTime(d, h, n, s, ms);
  EXPECT_EQ((std::vector<int>{y, m, dd, h, n, s, ms}), (std::vector<int>{2007, 3, 9, 14, 5, 7, 0}));
  DecodeDate(EncodeDate(2000, 2, 29), y, m, dd);
  EXPECT_EQ((std::vector<int>{y, m, dd}), (std::vector<int>{2000, 2, 29}));
  DecodeDate(EncodeDate(1996, 12, 31), y, m, dd);
  EXPECT_EQ((std::vector<int>{y, m, dd}), (std::vector<int>{1996, 12, 31}));
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
  TFormatSettings saved = FormatSettings();
  TFormatSettings fs;
  SetFormatSettings(fs);
  EXPECT_EQ(DateToStr(d), "09.03.2007");
  EXPECT_EQ(TimeToStr(d), "14:05:07");
  EXPECT_EQ(FormatDateTime("yy/m/d h:n 'at'", d), "07.3.9 14:5 at");
  SetFormatSettings(saved);
}
