#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/core/detail/SafeFile.h"
#include "tests/platform/core/FileTestSupport.h"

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
  // 64-bit edges: the most negative value reads without overflow, and a
  // signed hexadecimal number must fit as a magnitude.
  struct Case64 { const char* s; bool ok; Int64 v; };
  const Case64 cases64[] = {{"-9223372036854775808", true, INT64_MIN},
                            {"9223372036854775807", true, INT64_MAX},
                            {"9223372036854775808", false, 0},
                            {"-9223372036854775809", false, 0},
                            {"$FFFFFFFFFFFFFFFF", true, -1},
                            {"-$8000000000000000", true, INT64_MIN},
                            {"-$FFFFFFFFFFFFFFFF", false, 0},
                            {"-$8000000000000001", false, 0},
                            {"-$1", true, -1}};
  for (const auto& c : cases64) {
    Int64 v = 0;
    EXPECT_EQ(TryStrToInt64(c.s, v), c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.s;
    }
  }
  int small = 0;
  EXPECT_FALSE(TryStrToInt("-9223372036854775808", small));
  EXPECT_FALSE(TryStrToInt("-$FFFFFFFFFFFFFFFF", small));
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

TEST(Strings, EveryKindOfLineBreakIsOne) {
  EXPECT_EQ(UnifyLineBreaks("a\r\nb\n\rc\rd\ne\r\n\r\nf", "\n"), "a\nb\nc\nd\ne\n\nf");
  EXPECT_EQ(UnifyLineBreaks("a\n\n\rb", "\r\n"), "a\r\n\r\nb");
  EXPECT_EQ(UnifyLineBreaks("\r", "<>"), "<>");
  EXPECT_EQ(UnifyLineBreaks("", "\n"), "");
  EXPECT_EQ(UnifyLineBreaks("plain", "\r\n"), "plain");
  EXPECT_EQ(UnifyLineBreaks("ab\r", "\r\n"), "ab\r\n");
  EXPECT_EQ(UnifyLineBreaks("\n\nab\r\n", "\r\n"), "\r\n\r\nab\r\n");
  EXPECT_EQ(UnifyLineBreaks(std::string("a\0b\nc", 5), "\r\n"), std::string("a\0b\r\nc", 6));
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
  // Bytes that only look like UTF-8 (an overlong form, a surrogate, a code
  // point past U+10FFFF or in the range kept for raw bytes) are raw bytes.
  const std::string natives[] = {"/tmp/привет.txt", "/tmp/日本語.php", "/tmp/raw\xFF\xFE.txt",
                                 "/tmp/emoji\xF0\x9F\x98\x80.txt", "/tmp/long\xE0\x8A\x8C\x9A", "/tmp/\xC0\xAF",
                                 "/tmp/\xED\xA0\x80", "/tmp/\xF4\x8F\xBD\x81", "/tmp/\xF4\x90\x80\x80"};
  for (const auto& n : natives) EXPECT_EQ(ToNativePath(FromNativePath(n)), n) << n;
  EXPECT_EQ(FromNativePath("/tmp/привет"), "/tmp/"_a + "привет"_a);
  EXPECT_EQ(ToNativePath("C:\\x"), "C:/x");
}

TEST(FileNames, AShownNameHasTheCharactersItsEscapesStandFor) {
  const struct {
    std::string native;
    std::u16string shown;
    bool escaped;
  } cases[] = {
      {"/tmp/привет.txt", u"/tmp/привет.txt", false},
      {"/tmp/日本語.php", u"/tmp/日本語.php", true},
      {"/tmp/emoji\xF0\x9F\x98\x80.txt", u"/tmp/emoji\U0001F600.txt", true},
      {"/tmp/raw\xFF.txt", u"/tmp/raw\uFFFD.txt", true},
      {"/tmp/a\\b", u"/tmp/a\\b", true},
  };
  for (const auto& c : cases) {
    const AnsiString name = FromNativePath(c.native);
    EXPECT_EQ(HasNameEscape(name), c.escaped) << c.native;
    EXPECT_TRUE(NameToWide(name) == c.shown) << c.native;
  }
  // Text that merely holds the undefined byte is shown as AnsiToWide shows it.
  for (const AnsiString& plain : {AnsiString("a\x98"), AnsiString("a\x98" "12345"), AnsiString("a\x98" "00d800x"),
                                  AnsiString("a\x98" "11FFFFx"), AnsiString("a\x98" "00D800x")}) {
    EXPECT_FALSE(HasNameEscape(plain)) << plain;
    EXPECT_TRUE(NameToWide(plain) == AnsiToWide(plain)) << plain;
  }
}

TEST(FileNames, ABackslashInsideANameIsNoSeparator) {
  const std::string native = "/tmp/dir/a\\b.php";
  const AnsiString name = FromNativePath(native);
  EXPECT_EQ(name, "/tmp/dir/a\x98" "00005Cb.php");
  EXPECT_EQ(ToNativePath(name), native);
  EXPECT_EQ(ExtractFileName(name), "a\x98" "00005Cb.php");
  EXPECT_EQ(ExtractFilePath(name), "/tmp/dir/");
  // The command line is read the same way.
  std::string arg0 = "prog", arg1 = native;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  SetCommandLine(2, argv);
  EXPECT_EQ(ParamStr(1), name);
  SetCommandLine(0, nullptr);
}

class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vellumar-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Files written in place keep their old contents in the user's data
    // folder meanwhile: one of the test's own, apart from dir_.
    char data[] = "/tmp/vellumar-test-data-XXXXXX";
    data_ = mkdtemp(data);
    if (const char* was = std::getenv("XDG_DATA_HOME")) dataWas_ = was;
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
  }
  void TearDown() override {
    if (dataWas_) {
      ::setenv("XDG_DATA_HOME", dataWas_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
    fs::remove_all(data_, ec);
  }
  // name is 1251, like every name the program handles.
  AnsiString Path(const AnsiString& name) const { return FromNativePath(dir_) + "/" + name; }
  std::string dir_;
  std::string data_;
  std::optional<std::string> dataWas_;
};

using Files = TempDir;

TEST_F(Files, ProgramReplacedWhileRunningIsNamedByItsPath) {
  // A rebuilt or upgraded program is linked to as "<path> (deleted)": its
  // path is the name it was started under (its successor there or not). A
  // file truly named so is left as it is.
  const std::string replaced = dir_ + "/vellumar";
  const std::string named = dir_ + "/odd (deleted)";
  { std::ofstream(replaced) << "new"; }
  { std::ofstream(named) << "x"; }
  const struct {
    std::string link, path;
  } cases[] = {
      {replaced + " (deleted)", replaced},
      {dir_ + "/gone (deleted)", dir_ + "/gone"},
      {named, named},
      {replaced, replaced},
      {" (deleted)", " (deleted)"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramPathOfLink(c.link), c.path) << c.link;
  // The program running these tests names itself by an existing file.
  EXPECT_TRUE(FileExists(ParamStr(0))) << ParamStr(0);
}

// A read with a limit stops there, whether the file's size told it (a plain
// file) or not (procfs says 0 and has more).
TEST_F(Files, AReadWithALimitStopsAtItWhateverTheSizeTold) {
  const AnsiString f = Path("ten.txt");
  WriteFileAtomic(f, "0123456789");
  EXPECT_EQ(ReadFileBytes(f, 10), "0123456789");
  EXPECT_EQ(ReadFileBytes(f), "0123456789");
  EXPECT_THROW(ReadFileBytes(f, 9), EReadError);
  const AnsiString proc = "/proc/self/maps";
  ASSERT_EQ(FileSize(proc), 0);
  ASSERT_GT(ReadFileBytes(proc).size(), 64u);
  try {
    ReadFileBytes(proc, 64);
    ADD_FAILURE() << "read past the limit";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("maps"), std::string::npos) << e.Message();
  }
}

// Every reader of whole files holds to the limit of what it reads: a file
// whose size is past it is refused before it is read, and a kernel file that
// tells no size and never ends is read only as far as the limit of such
// files. Each says so once, naming the file.
TEST_F(Files, EveryWholeFileReaderHoldsToItsLimit) {
  const AnsiString endless = Path("endless.txt");
  ASSERT_EQ(::symlink("/proc/self/pagemap", ToNativePath(endless).c_str()), 0);
  const AnsiString large = Path("large.txt");
  WriteFileAtomic(large, "x");
  struct Reader {
    const char* name;
    Int64 limit;
    std::function<void(const AnsiString&)> read;
  };
  const Reader readers[] = {
      {"bytes without a limit", -1, [](const AnsiString& f) { ReadFileBytes(f); }},
      {"bytes with a limit", kDataReadLimit, [](const AnsiString& f) { ReadFileBytes(f, kDataReadLimit); }},
      {"string list", kDataReadLimit, [](const AnsiString& f) { TStringList().LoadFromFile(f); }},
      {"strings", kDataReadLimit,
       [](const AnsiString& f) {
         TStringList list;
         list.SetSorted(true);  // read through the strings' own loader
         list.LoadFromFile(f);
       }},
      {"memory stream", kDataReadLimit, [](const AnsiString& f) { TMemoryStream().LoadFromFile(f); }},
      {"file stream", kSettingsReadLimit,
       [](const AnsiString& f) {
         TFileStream stream(f, fmOpenRead, kSettingsReadLimit);
         std::vector<char> piece(1 << 16);
         while (stream.Read(piece.data(), static_cast<int>(piece.size())) > 0) {
         }
       }},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    for (const AnsiString& f : {endless, large}) {
      if (f == large && r.limit < 0) continue;
      if (f == large) {
        ASSERT_EQ(::truncate(ToNativePath(large).c_str(), r.limit + 1), 0);
      }
      const Int64 held = f == endless ? (r.limit < 0 ? kDataReadLimit : std::min(r.limit, kDataReadLimit)) : r.limit;
      ExpectMessage<EReadError>([&] { r.read(f); }, "Cannot read file \"" + f +
                                                        "\". The file is too large (more than " + IntToStr(held) +
                                                        " bytes)");
    }
  }
  // At the limit, or telling no size and ending before it, a file is read.
  ASSERT_EQ(::truncate(ToNativePath(large).c_str(), kSettingsReadLimit), 0);
  TFileStream atLimit(large, fmOpenRead, kSettingsReadLimit);
  std::vector<char> all(static_cast<std::size_t>(kSettingsReadLimit) + 1);
  EXPECT_EQ(atLimit.Read(all.data(), static_cast<int>(all.size())), kSettingsReadLimit);
  TStringList maps;
  maps.LoadFromFile("/proc/self/maps");
  EXPECT_GT(maps.Count(), 1);
}

// A file stream's limit is on the position a read reaches: a reader that
// goes back over what it read is not stopped early, one that skips ahead
// still is.
TEST_F(Files, AFileStreamsLimitIsOnThePositionReached) {
  const AnsiString f = Path("ten.txt");
  WriteFileAtomic(f, "0123456789");
  char buf[16];
  TFileStream again(f, fmOpenRead, 10);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(again.Seek(0, TSeekOrigin::soBeginning), 0);
    EXPECT_EQ(again.Read(buf, sizeof buf), 10) << round;
  }
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  TFileStream ahead(f, fmOpenRead, 10);
  ASSERT_EQ(::truncate(ToNativePath(f).c_str(), 12), 0);  // grown since its size was told
  ASSERT_EQ(ahead.Seek(8, TSeekOrigin::soBeginning), 8);
  EXPECT_EQ(ahead.Read(buf, 2), 2);
  ExpectMessage<EReadError>([&] { ahead.Read(buf, 1); },
                            "Cannot read file \"" + f + "\". The file is too large (more than 10 bytes)");
}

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

// ---------------------------------------------------------------------------
// Safe saving

namespace {

struct StatOf {
  explicit StatOf(const std::string& native) { ok = ::stat(native.c_str(), &st) == 0; }
  bool ok;
  struct stat st {};
};

int EntriesIn(const std::string& dir) {
  return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST_F(Files, SavingKeepsOwnerGroupAndModeAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
  struct Case { uid_t uid; gid_t gid; mode_t mode; };
  const Case cases[] = {{65534, 65534, 0640},   // a user's private file
                        {0, 65534, 0664},       // a group-shared web file
                        {1234, 2345, 04751},    // set-user-ID, kept with its owner
                        {1234, 2345, 02775}};   // set-group-ID, kept with its group
  int n = 0;
  for (const Case& c : cases) {
    for (bool stream : {false, true}) {
      const AnsiString f = Path("owned" + std::to_string(n++) + ".php");
      const std::string native = ToNativePath(f);
      WriteFileAtomic(f, "old");
      ASSERT_EQ(::chown(native.c_str(), c.uid, c.gid), 0);
      ASSERT_EQ(::chmod(native.c_str(), c.mode), 0);
      if (stream) {
        TFileStream s(f, fmCreate);
        s.WriteString("new");
        s.Commit();
      } else {
        WriteFileAtomic(f, "new");
      }
      EXPECT_EQ(ReadFileBytes(f), "new");
      StatOf after(native);
      EXPECT_EQ(after.st.st_uid, c.uid) << f;
      EXPECT_EQ(after.st.st_gid, c.gid) << f;
      EXPECT_EQ(after.st.st_mode & 07777, c.mode) << f;
    }
  }
  EXPECT_EQ(EntriesIn(dir_), n);
}

TEST_F(Files, AnOwnerThatCannotBeKeptIsKeptByWritingInPlace) {
  // Files of another user that we may write, in a folder of ours: a new file
  // would be ours (and a set-user-ID bit would then be ours too).
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  const std::string a = dir_ + "/shared.php", b = dir_ + "/setuid.bin";
  for (const std::string& f : {a, b}) {
    WriteFileAtomic(FromNativePath(f), "old");
    ASSERT_EQ(::chown(f.c_str(), 1234, 2345), 0);
  }
  ASSERT_EQ(::chmod(a.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(b.c_str(), 04777), 0);
  unprivileged::Run({dir_}, [&] {
    WriteFileAtomic(FromNativePath(a), "new a");
    WriteFileAtomic(FromNativePath(b), "new b");
  });
  EXPECT_EQ(ReadFileBytes(FromNativePath(a)), "new a");
  EXPECT_EQ(ReadFileBytes(FromNativePath(b)), "new b");
  for (const std::string& f : {a, b}) {
    StatOf st(f);
    EXPECT_EQ(st.st.st_uid, 1234u) << f;
    EXPECT_EQ(st.st.st_gid, 2345u) << f;
  }
  EXPECT_EQ(StatOf(a).st.st_mode & 07777, 0666u);
  EXPECT_EQ(EntriesIn(dir_), 2);
}

TEST_F(Files, AFileTheUserMayNotWriteIsNotReplaced) {
  const std::string f = dir_ + "/readonly.php";
  unprivileged::Run({dir_}, [&] {
    const AnsiString name = FromNativePath(f);
    WriteFileAtomic(name, "original");
    ASSERT_EQ(::chmod(f.c_str(), 0444), 0);
    ExpectMessage<EFCreateError>([&] { WriteFileAtomic(name, "replacement"); },
                                 "Cannot create file \"" + name + "\". Permission denied");
    ExpectMessage<EFCreateError>([&] { TFileStream s(name, fmCreate); },
                                 "Cannot create file \"" + name + "\". Permission denied");
    EXPECT_EQ(ReadFileBytes(name), "original");
    EXPECT_EQ(EntriesIn(dir_), 1);
  });
}

TEST_F(Files, AWritableFileInAFolderThatIsNotIsWrittenInPlace) {
  const std::string f = dir_ + "/keep.txt";
  unprivileged::Run({dir_}, [&] {
    const AnsiString name = FromNativePath(f);
    WriteFileAtomic(name, "original");
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    const ino_t inode = StatOf(f).st.st_ino;
    WriteFileAtomic(name, "replacement, longer than before");
    EXPECT_EQ(ReadFileBytes(name), "replacement, longer than before");
    WriteFileAtomic(name, "short");
    EXPECT_EQ(ReadFileBytes(name), "short");
    EXPECT_EQ(StatOf(f).st.st_ino, inode);
    // A new file cannot be made there.
    ExpectMessage<EFCreateError>([&] { WriteFileAtomic(FromNativePath(dir_ + "/new.txt"), "x"); },
                                 "Cannot create file \"" + FromNativePath(dir_ + "/new.txt") +
                                     "\". Permission denied");
    // A failed write in place is undone from the copy.
    {
      TFileStream s(name, fmCreate);
      s.WriteString(AnsiString(4096, 'x'));
      FileSizeLimit limit(1024);
      ExpectMessage<EWriteError>([&] { s.Commit(); }, "Cannot write file \"" + name + "\". File too large");
    }
    EXPECT_EQ(ReadFileBytes(name), "short");
    EXPECT_EQ(EntriesIn(dir_), 1);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  });
}

TEST_F(Files, HardLinksStayLinked) {
  const AnsiString a = Path("a.php");
  WriteFileAtomic(a, "one");
  ASSERT_EQ(::link(ToNativePath(a).c_str(), (dir_ + "/b.php").c_str()), 0);
  WriteFileAtomic(a, "two, longer");
  EXPECT_EQ(ReadFileBytes(Path("b.php")), "two, longer");
  {
    TFileStream s(Path("b.php"), fmCreate);
    s.WriteString(AnsiString(5000, 'y'));
    FileSizeLimit limit(2048);
    EXPECT_THROW(s.Commit(), EWriteError);
  }
  EXPECT_EQ(ReadFileBytes(a), "two, longer");
  EXPECT_EQ(StatOf(dir_ + "/a.php").st.st_nlink, 2u);
  EXPECT_EQ(EntriesIn(dir_), 2);
}

TEST_F(Files, ASymbolicLinkLoopIsReportedNotReplaced) {
  fs::create_symlink("loop2", dir_ + "/loop1");
  fs::create_symlink("loop1", dir_ + "/loop2");
  const AnsiString f = Path("loop1");
  ExpectMessage<EFCreateError>([&] { WriteFileAtomic(f, "x"); },
                               "Cannot create file \"" + f + "\". Too many levels of symbolic links");
  EXPECT_THROW(TFileStream(f, fmCreate), EFCreateError);
  EXPECT_TRUE(fs::is_symlink(dir_ + "/loop1"));
  EXPECT_EQ(EntriesIn(dir_), 2);
  // A link to a file that does not exist yet makes that file.
  fs::create_symlink("later.txt", dir_ + "/dangling");
  WriteFileAtomic(Path("dangling"), "made");
  EXPECT_EQ(ReadFileBytes(Path("later.txt")), "made");
  EXPECT_TRUE(fs::is_symlink(dir_ + "/dangling"));
}

TEST_F(Files, ALinkAnotherUserPlantedInASharedFolderIsNotWrittenThrough) {
  // A folder like /tmp: anyone may add a name, only its owner may take it
  // away. A link there owned by someone else may be a trap that leads a
  // save into a file of ours.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  constexpr uid_t kStranger = 1234, kFolderOwner = 2345;
  const std::string victim = dir_ + "/private.conf";
  struct Case {
    mode_t folderMode;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {{01777, kStranger, false},    // planted
                        {01777, kFolderOwner, true},  // the folder owner's own
                        {01777, 0, true},             // the user's own
                        {0777, kStranger, true},      // not sticky: anyone could replace the file anyway
                        {01775, kStranger, true}};    // not writable by all
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = dir_ + "/shared" + std::to_string(n++);
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_EQ(::chown(folder.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const std::string link = folder + "/doc.php";
    const AnsiString name = FromNativePath(link);
    WriteFileAtomic(FromNativePath(victim), "secret");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    fs::create_symlink(victim, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    if (c.followed) {
      WriteFileAtomic(name, "document");
      EXPECT_EQ(ReadFileBytes(FromNativePath(victim)), "document") << link;
    } else {
      const AnsiString message =
          "Cannot create file \"" + name + "\". It is a symbolic link that another user made in a shared folder";
      ExpectMessage<EFCreateError>([&] { WriteFileAtomic(name, "document"); }, message);
      ExpectMessage<EFCreateError>([&] { TFileStream s(name, fmCreate); }, message);
      EXPECT_EQ(ReadFileBytes(FromNativePath(victim)), "secret") << link;
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(EntriesIn(folder), 1) << link;
  }
}

// The kernel's rule for links in shared folders holds for every link on the
// way to the file, not only for the file's own name: a folder of another
// user's in /tmp, swapped for a link to a folder of ours, does not lead a
// save there.
TEST_F(Files, ALinkPlantedAsAFolderOnTheWayIsNotWrittenThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kStranger = 1234;
  const std::string shared = dir_ + "/S", mine = dir_ + "/private", victim = mine + "/t.conf";
  ASSERT_TRUE(fs::create_directory(shared));
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(fs::create_directory(mine));
  ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
  struct Case {
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {{kStranger, false}, {0, true}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = shared + "/nd" + std::to_string(n++);
    const AnsiString name = FromNativePath(folder + "/t.conf");
    // The stranger's file, opened by us; then the stranger puts a link in
    // place of the folder.
    ASSERT_TRUE(fs::create_directory(folder));
    WriteFileAtomic(name, "theirs");
    ASSERT_EQ(::chown((folder + "/t.conf").c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(::chown(folder.c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(::rename(folder.c_str(), (folder + ".away").c_str()), 0);
    fs::create_directory_symlink(mine, folder);
    ASSERT_EQ(::lchown(folder.c_str(), c.linkOwner, c.linkOwner), 0);
    WriteFileAtomic(FromNativePath(victim), "secret");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    if (c.followed) {
      WriteFileAtomic(name, "document");
      EXPECT_EQ(ReadFileBytes(FromNativePath(victim)), "document");
    } else {
      const AnsiString message =
          "Cannot create file \"" + name + "\". It is a symbolic link that another user made in a shared folder";
      ExpectMessage<EFCreateError>([&] { WriteFileAtomic(name, "document"); }, message);
      ExpectMessage<EFCreateError>([&] { TFileStream s(name, fmCreate); }, message);
      EXPECT_EQ(ReadFileBytes(FromNativePath(victim)), "secret");
    }
    EXPECT_EQ(StatOf(victim).st.st_mode & 07777, 0600u);
    EXPECT_EQ(EntriesIn(mine), 1);
  }
}

// A save finds the file's folder once, when it begins: whatever is put in
// the place of that folder, or of the file written in place, before the
// new contents go in is not reached.
TEST_F(Files, WhatIsPutInPlaceWhileASaveIsUnderWayIsNotReached) {
  struct Case {
    const char* what;
    bool hardLinked;   // written in place
    bool fileSwapped;  // else the folder
  };
  const Case cases[] = {{"folder swapped, file renamed over", false, false},
                        {"folder swapped, file written in place", true, false},
                        {"file swapped, file written in place", true, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = dir_ + "/case" + std::to_string(n++);
    const std::string folder = base + "/a", other = base + "/other";
    ASSERT_TRUE(fs::create_directories(folder));
    ASSERT_TRUE(fs::create_directories(other));
    const AnsiString name = FromNativePath(folder + "/t.conf");
    WriteFileAtomic(name, "old");
    WriteFileAtomic(FromNativePath(other + "/t.conf"), "other");
    if (c.hardLinked) {
      ASSERT_EQ(::link((folder + "/t.conf").c_str(), (folder + "/u.conf").c_str()), 0);
    }
    TFileStream s(name, fmCreate);
    s.WriteString("new");
    if (c.fileSwapped) {
      WriteFileAtomic(FromNativePath(folder + "/x"), "intruder");
      ASSERT_EQ(::rename((folder + "/x").c_str(), (folder + "/t.conf").c_str()), 0);
      ExpectMessage<EWriteError>([&] { s.Commit(); },
                                 "Cannot write file \"" + name + "\". Another file was put in its place meanwhile");
      EXPECT_EQ(ReadFileBytes(name), "intruder");
      EXPECT_EQ(ReadFileBytes(FromNativePath(folder + "/u.conf")), "old");
    } else {
      ASSERT_EQ(::rename(folder.c_str(), (base + "/away").c_str()), 0);
      fs::create_directory_symlink("other", folder);
      s.Commit();
      EXPECT_EQ(ReadFileBytes(FromNativePath(base + "/away/t.conf")), "new");
      EXPECT_EQ(EntriesIn(base + "/away"), c.hardLinked ? 2 : 1);
    }
    EXPECT_EQ(ReadFileBytes(FromNativePath(other + "/t.conf")), "other");
    EXPECT_EQ(EntriesIn(other), 1);
  }
}

namespace {

// The signal a test has raised after the first piece of new contents is
// written over a file in place (0: none).
int signalAfterFirstPiece = 0;
void RaiseAfterFirstPiece() {
  if (const int sig = std::exchange(signalAfterFirstPiece, 0)) ::raise(sig);
}

// Runs Body in a child process; answers the signal that ended it, 0 when
// it ended otherwise.
int SignalThatEnded(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A program started with an ending signal ignored (in the background
    // of a script, say) keeps it ignored; the child is a program started
    // the usual way, which these signals end.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) ::signal(sig, SIG_DFL);
    }
    body();
    ::_exit(0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 0;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A save of 1 MiB to Name, ended by Sig before it is committed.
int SaveEndedBy(const AnsiString& name, int sig) {
  return SignalThatEnded([&] {
    TFileStream s(name, fmCreate);
    s.WriteString(AnsiString(1 << 20, 'n'));
    ::raise(sig);
  });
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A file with two hard links is written in place. SIGTERM, SIGINT and
// SIGHUP during that write end the program only once the file is whole
// again: new, or old when the write failed. SIGKILL cannot wait: the old
// contents are then in a file of the user's alone in the user's data
// folder, named after the file.
TEST_F(Files, AnEndingSignalWaitsUntilAFileWrittenInPlaceIsWhole) {
  const std::string oldBytes(256 << 10, 'o'), newBytes((1 << 20) + 7, 'n');
  struct Case {
    int sig;
    rlim_t sizeLimit;  // 0: none; else the write fails past it
  };
  const Case cases[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGHUP, 0}, {SIGTERM, 512 << 10}, {SIGKILL, 0}};
  const std::string kept = data_ + "/vellumar";
  for (const Case& c : cases) {
    SCOPED_TRACE(::strsignal(c.sig) + std::string(c.sizeLimit ? ", write failing" : ""));
    const AnsiString doc = Path("doc.php");
    WriteFileAtomic(doc, oldBytes);
    ASSERT_EQ(::chmod(ToNativePath(doc).c_str(), 0644), 0);
    ASSERT_EQ(::link(ToNativePath(doc).c_str(), (dir_ + "/same.php").c_str()), 0);
    const int ended = SignalThatEnded([&] {
      signalAfterFirstPiece = c.sig;
      platform_detail::SetInPlaceStepForTesting(RaiseAfterFirstPiece);
      try {
        TFileStream s(doc, fmCreate);
        s.WriteString(newBytes);
        std::optional<FileSizeLimit> limit;
        if (c.sizeLimit) limit.emplace(c.sizeLimit);
        s.Commit();
      } catch (const Exception&) {
      }
    });
    EXPECT_EQ(ended, c.sig);
    const AnsiString now = ReadFileBytes(doc);
    if (c.sig == SIGKILL) {
      const std::vector<std::string> names = Names(kept);
      ASSERT_EQ(names.size(), 1u);
      std::string telling = dir_ + "/doc.php.";
      std::replace(telling.begin(), telling.end(), '/', '%');
      EXPECT_TRUE(names[0].starts_with(telling)) << names[0];
      const std::string copy = kept + "/" + names[0];
      EXPECT_EQ(ReadFileBytes(FromNativePath(copy)), oldBytes);
      EXPECT_EQ(StatOf(copy).st.st_mode & 07777, 0600u);
      EXPECT_EQ(StatOf(copy).st.st_uid, ::geteuid());
      fs::remove(copy);
    } else {
      EXPECT_TRUE(now == (c.sizeLimit ? oldBytes : newBytes)) << "a file of " << now.size() << " bytes";
      EXPECT_EQ(Names(kept), std::vector<std::string>{});
    }
    EXPECT_EQ(StatOf(dir_ + "/same.php").st.st_nlink, 2u);
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"doc.php", "same.php"}));
    fs::remove(dir_ + "/same.php");
  }
}

namespace {

bool UnnamedFilesIn(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Saves as where the file system has no files without a name.
class NamedTemporaries {
public:
  NamedTemporaries() { platform_detail::SetUnnamedFilesForTesting(false); }
  ~NamedTemporaries() { platform_detail::SetUnnamedFilesForTesting(true); }
  NamedTemporaries(const NamedTemporaries&) = delete;
  NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

}  // namespace

// Where new files must have a name from the start, the new contents are
// written to a file of the user's alone beside the target, which goes when
// the save ends, however it ends short of SIGKILL.
TEST_F(Files, TheNewContentsInANamedTemporaryFile) {
  const NamedTemporaries named;
  const AnsiString doc = Path("doc.php");
  WriteFileAtomic(doc, "old");
  ASSERT_EQ(::chmod(ToNativePath(doc).c_str(), 0640), 0);
  {
    TFileStream s(doc, fmCreate);
    s.WriteString("new");
    const std::vector<std::string> names = Names(dir_);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".doc.php.")) << names[0];
    EXPECT_EQ(StatOf(dir_ + "/" + names[0]).st.st_mode & 07777, 0600u);
    s.Commit();
  }
  EXPECT_EQ(ReadFileBytes(doc), "new");
  EXPECT_EQ(StatOf(ToNativePath(doc)).st.st_mode & 07777, 0640u);
  {
    TFileStream s(doc, fmCreate);
    s.WriteString("dropped");
  }
  WriteFileAtomic(Path("fresh.php"), "made");
  EXPECT_EQ(ReadFileBytes(Path("fresh.php")), "made");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"doc.php", "fresh.php"}));
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EQ(SaveEndedBy(doc, sig), sig);
    EXPECT_EQ(Names(dir_), (std::vector<std::string>{"doc.php", "fresh.php"})) << ::strsignal(sig);
  }
  EXPECT_EQ(ReadFileBytes(doc), "new");
}

TEST_F(Files, ASaveCutShortLeavesNoFileBehind) {
  // The new contents have no name while they are written: a save ended by a
  // signal that cannot be caught leaves the old file whole and nothing else.
  if (!UnnamedFilesIn(dir_)) GTEST_SKIP() << "the file system here has no files without a name";
  const AnsiString old = Path("doc.php"), fresh = Path("new.php");
  WriteFileAtomic(old, "old");
  ASSERT_EQ(::chmod(ToNativePath(old).c_str(), 0644), 0);
  for (const AnsiString& name : {old, fresh}) EXPECT_EQ(SaveEndedBy(name, SIGKILL), SIGKILL);
  EXPECT_EQ(ReadFileBytes(old), "old");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"doc.php"});
  // Finished, the file is in place with its mode, and alone.
  {
    TFileStream s(old, fmCreate);
    s.WriteString("new");
    s.Commit();
  }
  EXPECT_EQ(ReadFileBytes(old), "new");
  EXPECT_EQ(StatOf(ToNativePath(old)).st.st_mode & 07777, 0644u);
  EXPECT_EQ(EntriesIn(dir_), 1);
}

TEST_F(Files, LongNamesSave) {
  for (std::size_t length : {247u, 248u, 250u, 255u}) {
    const AnsiString f = Path(AnsiString(length - 4, 'n') + ".php");
    WriteFileAtomic(f, "first");
    WriteFileAtomic(f, "second");
    EXPECT_EQ(ReadFileBytes(f), "second") << length;
    TFileStream s(f, fmCreate);
    s.WriteString("third");
    s.Commit();
    EXPECT_EQ(ReadFileBytes(f), "third") << length;
    DeleteFile(f);
  }
  EXPECT_EQ(EntriesIn(dir_), 0);
}

TEST_F(Files, WriteFailuresNameTheFileAndTheReason) {
  const AnsiString f = Path("big.txt");
  WriteFileAtomic(f, "old");
  {
    FileSizeLimit limit(1024);
    ExpectMessage<EWriteError>([&] { WriteFileAtomic(f, AnsiString(4096, 'z')); },
                               "Cannot write file \"" + f + "\". File too large");
    TFileStream s(f, fmCreate);
    ExpectMessage<EWriteError>([&] { s.WriteBuffer(AnsiString(4096, 'z').data(), 4096); },
                               "Cannot write file \"" + f + "\". File too large");
  }
  EXPECT_EQ(ReadFileBytes(f), "old");
  EXPECT_EQ(EntriesIn(dir_), 1);
  // A device is never replaced by a file (a node of our own: a fault here
  // must not replace a device of the system).
  const std::string device = dir_ + "/null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    ExpectMessage<EFCreateError>([&] { WriteFileAtomic(FromNativePath(device), "x"); },
                                 "Cannot create file \"" + FromNativePath(device) + "\". It is a device, not a file");
    EXPECT_EQ(fs::status(device).type(), fs::file_type::character);
  }
}

TEST_F(Files, OnlyRegularFilesAreOpened) {
  const std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case { AnsiString name; AnsiString reason; };
  const Case cases[] = {{FromNativePath(fifo), "It is a named pipe, not a file"},
                        {"/dev/null", "It is a device, not a file"},
                        {FromNativePath(dir_), "Is a directory"}};
  for (const Case& c : cases) {
    const AnsiString message = "Cannot open file \"" + c.name + "\". " + c.reason;
    ExpectMessage<EFOpenError>([&] { ReadFileBytes(c.name); }, message);
    ExpectMessage<EFOpenError>([&] { TFileStream s(c.name, fmOpenRead | fmShareDenyNone); }, message);
    ExpectMessage<EFOpenError>([&] { TFileStream s(c.name, fmOpenReadWrite); }, message);
    TStringList lines;
    EXPECT_THROW(lines.LoadFromFile(c.name), EFOpenError);
  }
  // Nor are they replaced by a saved file.
  ExpectMessage<EFCreateError>([&] { WriteFileAtomic(FromNativePath(fifo), "x"); },
                               "Cannot create file \"" + FromNativePath(fifo) + "\". It is a named pipe, not a file");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

TEST_F(Files, ABackslashNameIsItsOwnFile) {
  ASSERT_TRUE(ForceDirectories(Path("a")));
  WriteFileAtomic(Path("a/b.php"), "other file");
  const AnsiString name = FromNativePath(dir_ + "/a\\b.php");
  WriteFileAtomic(name, "mine");
  EXPECT_EQ(ReadFileBytes(Path("a/b.php")), "other file");
  EXPECT_EQ(ReadFileBytes(name), "mine");
  EXPECT_TRUE(fs::exists(dir_ + "/a\\b.php"));
  EXPECT_EQ(ListDirectory(FromNativePath(dir_), "*.php", false), std::vector<AnsiString>{ExtractFileName(name)});
  EXPECT_EQ(ExpandFileName(name), name);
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
