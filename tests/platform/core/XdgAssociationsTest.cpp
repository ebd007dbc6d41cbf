/*
 * Checks how file associations are kept on the freedesktop side: as edits to the bytes of
 * mimeapps.list, and as registry keys whose presence follows the desktop's own files. The first
 * group of tests works on strings in memory. The second goes through a fixture that points the
 * configuration, data and registry store variables into a temporary folder, writes keys with
 * TRegistry, then reads the resulting files back and asks xdg-mime about them. Those variables are
 * shared process state, so they must be set before a TRegistry is used and put back afterwards.
 * The desktop tests also rely on the machine's installed MIME database.
 */
#include "platform/core/XdgAssociations.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/Registry.h"
#include "platform/core/XdgMimeApps.h"
#include "tests/platform/core/FileTestSupport.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// mimeapps.list edited as bytes

struct ListCase {
  const char* name;
  std::string before;
  std::string afterSet;  // after SetDefault("text/x-php", "ours.desktop")
};

// RemoveGivesBackEveryOtherLine picks entries 1 to 3 by position and treats 2 and 3 specially, so
// add new cases at the end or adjust that loop.
const ListCase kListCases[] = {
    {"empty file", "",
     "[Default Applications]\ntext/x-php=ours.desktop;\n\n[Added Associations]\ntext/x-php=ours.desktop;\n"},
    {"other lines, comments and odd groups kept",
     "# mine\n[Default Applications]\ntext/html=firefox.desktop;\n  # indented comment\n"
     "[Weird Group ]\ntext/x-php=zzz.desktop;\nnot a key line\n[Added Associations]\nimage/png=gimp.desktop;\n",
     "# mine\n[Default Applications]\ntext/html=firefox.desktop;\ntext/x-php=ours.desktop;\n  # indented comment\n"
     "[Weird Group ]\ntext/x-php=zzz.desktop;\nnot a key line\n[Added Associations]\nimage/png=gimp.desktop;\n"
     "text/x-php=ours.desktop;\n"},
    {"CRLF line ends and no final line end",
     "[Default Applications]\r\ntext/html=a.desktop\r\n[Added Associations]\r\nimage/png=b.desktop;",
     "[Default Applications]\r\ntext/html=a.desktop\r\ntext/x-php=ours.desktop;\r\n[Added Associations]\r\n"
     "image/png=b.desktop;\r\ntext/x-php=ours.desktop;\r\n"},
    {"another default kept after ours, spacing of the key kept",
     "[Default Applications]\ntext/x-php = other.desktop;ours.desktop\n[Added Associations]\ntext/x-php=other.desktop;\n",
     "[Default Applications]\ntext/x-php =ours.desktop;other.desktop;\n[Added Associations]\n"
     "text/x-php=ours.desktop;other.desktop;\n"},
    {"repeated groups and keys all edited, a removal undone",
     "[Default Applications]\ntext/x-php=a.desktop;\n[Removed Associations]\ntext/x-php=ours.desktop;\n"
     "image/png=ours.desktop;\n[Default Applications]\ntext/x-php=b.desktop;\n[Added Associations]\n",
     "[Default Applications]\ntext/x-php=ours.desktop;a.desktop;\n[Removed Associations]\n"
     "image/png=ours.desktop;\n[Default Applications]\ntext/x-php=ours.desktop;b.desktop;\n[Added Associations]\n"
     "text/x-php=ours.desktop;\n"},
};

// Runs each case through a read, a first SetDefault and a second one, so the edit is shown to be
// exact and repeatable.
TEST(MimeAppsList, SetDefaultTouchesOnlyTheLinesItNeeds) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.name);
    TMimeAppsList list(c.before);
    EXPECT_EQ(list.Bytes(), c.before);  // read and written unchanged
    // Being listed is not enough to be the default: in the case that starts with
    // "other.desktop;ours.desktop" ours comes second, and the answer is still no. A line in
    // "[Weird Group ]" does not count either.
    EXPECT_FALSE(list.IsDefault("text/x-php", "ours.desktop"));
    list.SetDefault("text/x-php", "ours.desktop");
    EXPECT_EQ(list.Bytes(), c.afterSet);
    // The type is asked for in capitals, although the file holds it in lower case, because MIME
    // types compare without regard to case.
    EXPECT_TRUE(list.IsDefault("TEXT/X-PHP", "ours.desktop"));
    EXPECT_EQ(list.Applications("Added Associations", "text/x-php").front(), "ours.desktop");
    list.SetDefault("text/x-php", "ours.desktop");
    EXPECT_EQ(list.Bytes(), c.afterSet);  // a second time changes nothing
  }
}

TEST(MimeAppsList, RemoveGivesBackEveryOtherLine) {
  // Where ours was not named before, removing it again gives the old bytes
  // back, except the groups that had to be made.
  for (size_t i = 1; i < 4; ++i) {
    // Entry 0 is left out because the groups made for it would remain. Entry 4 is left out because
    // SetDefault dropped ours.desktop from its removed associations, and nothing in afterSet tells
    // Remove to put that back.
    const ListCase& c = kListCases[i];
    SCOPED_TRACE(c.name);
    TMimeAppsList list(c.afterSet);
    list.Remove("text/x-php", "ours.desktop");
    EXPECT_FALSE(list.IsDefault("text/x-php", "ours.desktop"));
    std::string expected = c.before;
    if (i == 2) expected += "\r\n";  // the last line got its line end
    // Here ours was already named, in second place, so the old bytes cannot return: Remove takes
    // ours out wherever it stands in the line. The blank before the equals sign survives, the one
    // after it was lost when the line was rewritten.
    if (i == 3) expected = "[Default Applications]\ntext/x-php =other.desktop;\n[Added Associations]\n"
                           "text/x-php=other.desktop;\n";
    EXPECT_EQ(list.Bytes(), expected);
  }
  // The last line, without a line end, goes: the file ends as it did.
  TMimeAppsList last("# c\r\n[Default Applications]\r\ntext/x-php=ours.desktop;");
  last.Remove("text/x-php", "ours.desktop");
  // The line end after the group header goes as well, since the file had none at its end before.
  EXPECT_EQ(last.Bytes(), "# c\r\n[Default Applications]");
  // Another application's line is not ours to touch.
  TMimeAppsList other("[Default Applications]\ntext/x-php=a.desktop;\n");
  other.Remove("text/x-php", "ours.desktop");
  EXPECT_EQ(other.Bytes(), "[Default Applications]\ntext/x-php=a.desktop;\n");
}

// Each usable line reads weight:type:glob, with an optional flag such as cs for case-sensitive.
TEST(MimeAppsList, GlobsGiveTheTypeOfTheGreatestWeight) {
  const std::string globs =
      "# comment\n"
      "50:text/x-low:*.php\n"
      "80:application/x-php:*.PHP\n"
      "80:text/x-later:*.php\n"            // equal weight: the first stays
      "90:text/x-case:*.Php:cs\n"          // case-sensitive, no match
      "95:text/x-pattern:*.ph[pP]\n"       // not a simple glob of this extension
      "99:text/x-longer:*.phpx\n"
      "garbage line\n";
  int weight = 0;
  // The heavier lines of 90, 95 and 99 do not match "php", which leaves 50 and two of 80. "*.PHP"
  // matches because it has no cs flag, and it comes before the other 80.
  EXPECT_EQ(MimeTypeOfGlob(globs, "php", weight), "application/x-php");
  EXPECT_EQ(weight, 80);
  // With this spelling the cs line matches too, and its 90 beats the 80 that won before.
  EXPECT_EQ(MimeTypeOfGlob(globs, "Php", weight), "text/x-case");
  EXPECT_EQ(MimeTypeOfGlob(globs, "txt", weight), "");
  // The weight is an output that each call sets afresh: without a match it becomes -1 and does not
  // keep the 90 of the call before.
  EXPECT_EQ(weight, -1);
}

TEST(MimeAppsList, CommandLinesAndExtensions) {
  // A quoted program ends at its closing quote, so the blank in the folder name stays; an unquoted
  // one ends at the first blank. A quote that is never closed gives an empty string, not a guess
  // at the path.
  EXPECT_EQ(DesktopProgramOfCommand("\"/opt/my apps/vellumar\" \"%1\""), "/opt/my apps/vellumar");
  EXPECT_EQ(DesktopProgramOfCommand("/usr/bin/vellumar \"%1\""), "/usr/bin/vellumar");
  EXPECT_EQ(DesktopProgramOfCommand("\"/unclosed"), "");
  AnsiString why;
  for (const char* good : {"php", "tar.gz", "c++", "x_1-2"}) EXPECT_TRUE(DesktopExtensionAcceptable(good, why)) << good;
  // A dot is fine inside an extension, as in "tar.gz", but not at either end. Separators, blanks,
  // quotes and glob characters are refused, and so are the last entry's two bytes outside ASCII.
  for (const char* bad : {"", "p hp", "a/b", "*", "php.", ".php", "a\tb", "a\"b", "\xF0\xE0"})
    EXPECT_FALSE(DesktopExtensionAcceptable(bad, why)) << bad;
}

// ---------------------------------------------------------------------------
// The registry's view of the desktop, against the real tools

std::string Slurp(const fs::path& p) {
  // Binary mode keeps CR and LF apart for the byte comparisons. A file that cannot be opened reads
  // as an empty string, so test for existence separately where the difference matters.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spit(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the next step reads it. Old content is replaced.
  std::ofstream(p, std::ios::binary) << bytes;
}

// The first line a command prints.
std::string RunCommand(const std::string& command) {
  // Output is gathered in pieces until the command ends, then the line ends at its tail are
  // dropped. A command that cannot be started gives an empty string, the same as one that prints
  // nothing.
  std::string out;
  if (FILE* f = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), f)) out += buf.data();
    ::pclose(f);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The user's folders and the registry store in a temporary folder.
class DesktopAssociationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be a writable copy and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vellumar-xdg-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The old values are recorded before any is changed; an unset variable is kept as nullopt so
    // that TearDown can unset it again instead of leaving it empty.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "VELLUMAR_REGISTRY", "XDG_CURRENT_DESKTOP"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("VELLUMAR_REGISTRY", (dir_ / "registry.dat").c_str(), 1);
    // A named desktop may bring in its own mimeapps list or tools, and the answers would then
    // depend on the session the tests run in.
    unsetenv("XDG_CURRENT_DESKTOP");
    // A program that exists, as the desktop's tools want.
    program_ = dir_ / "my apps" / "vellumar";
    // The folder name holds a blank on purpose: the path has to be quoted in both the registry
    // command and the entry's Exec line.
    Spit(program_, "#!/bin/sh\n");
    fs::permissions(program_, fs::perms::owner_all);
    Spit(program_.parent_path() / "icons" / "vellumar.svg", "<svg/>");
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // The error code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path MimeApps() const { return dir_ / "config" / "mimeapps.list"; }
  fs::path Entry() const { return dir_ / "data" / "applications" / "vellumar.desktop"; }

  // What the settings dialog does for a checked extension.
  void Check(const AnsiString& ext) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // A failed ASSERT here returns from Check only; the calling test goes on, so its own
    // expectations must still catch the missing association.
    ASSERT_TRUE(reg.OpenKey(ext + "file\\shell\\Vellumar", true));
    reg.WriteString("", "Открыть в Vellumar"_a);
    ASSERT_TRUE(reg.OpenKey("Command", true));
    // Writing the default value of Command is the step that brings in the desktop entry and
    // mimeapps.list; the failure tests provoke their errors with this write alone.
    reg.WriteString("", "\"" + FromNativePath(program_.string()) + "\" \"%1\"");
  }
  bool Exists(const AnsiString& ext) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // The answer follows the desktop's files and not just the store: it turns false when another
    // program becomes the default, even though the written values are still stored.
    return reg.KeyExists(ext + "file\\shell\\Vellumar");
  }
  bool Uncheck(const AnsiString& ext) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // Gives false when the type is not ours to take back, and raises ERegistryException when
    // mimeapps.list cannot be written.
    return reg.DeleteKey(ext + "file\\shell\\Vellumar");
  }
  std::string QueryDefault(const std::string& type) {
    // The paths go through a shell, hence the single quotes. Errors of xdg-mime are dropped, so a
    // failed query looks like a type without a default.
    return RunCommand("XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' XDG_DATA_HOME='" + (dir_ / "data").string() +
               "' xdg-mime query default " + type + " 2>/dev/null");
  }

  fs::path dir_;
  fs::path program_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Holds CRLF line ends, a blank line between groups and the same type under an unrelated group,
// all of which an edit has to leave alone. Both groups that SetDefault needs are present, so
// taking the association back can restore these exact bytes.
const std::string kOtherLines =
    "# my own notes\r\n"
    "[Default Applications]\r\n"
    "text/html=firefox-esr.desktop;\r\n"
    "\r\n"
    "[X-Odd Group]\r\n"
    "application/x-php=ignored.desktop;\r\n"
    "[Added Associations]\r\n"
    "image/png=gimp.desktop;\r\n";

TEST_F(DesktopAssociationTest, AKnownTypeAssociatedAndTakenBack) {
  // Checks the machine, not our code: the type names below are only right if the installed MIME
  // database maps php to this type.
  ASSERT_EQ(DesktopMimeTypeOfExtension("php"), "application/x-php");
  Spit(MimeApps(), kOtherLines);
  EXPECT_FALSE(Exists("php"));
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_FALSE(reg.OpenKey("phpfile\\shell\\Vellumar", false));
  }

  Check("php");
  EXPECT_TRUE(Exists("php"));
  EXPECT_EQ(QueryDefault("application/x-php"), "vellumar.desktop");
  EXPECT_EQ(QueryDefault("text/html"), "");  // firefox is not installed here; its line stays
  std::string list = Slurp(MimeApps());
  // The new default goes after the last key of its group and before the blank line, with the
  // file's own CRLF. The line in "[X-Odd Group]" is neither changed nor taken for the real one.
  EXPECT_EQ(list,
            "# my own notes\r\n[Default Applications]\r\ntext/html=firefox-esr.desktop;\r\n"
            "application/x-php=vellumar.desktop;\r\n\r\n[X-Odd Group]\r\napplication/x-php=ignored.desktop;\r\n"
            "[Added Associations]\r\nimage/png=gimp.desktop;\r\napplication/x-php=vellumar.desktop;\r\n");
  std::string entry = Slurp(Entry());
  EXPECT_NE(entry.find("\nExec=\"" + program_.string() + "\" %F\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nMimeType=application/x-php;\n"), std::string::npos) << entry;
  // Our icon beside the program, by its full path.
  EXPECT_NE(entry.find("\nIcon=" + (program_.parent_path() / "icons" / "vellumar.svg").string() + "\n"),
            std::string::npos)
      << entry;
  EXPECT_TRUE(fs::exists(dir_ / "data" / "applications" / "mimeinfo.cache"));  // the cache brought up to date

  // The values are kept as written, and read back through the view.
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // The spelling differs from the one used when writing, since registry key names are matched
    // without regard to case.
    ASSERT_TRUE(reg.OpenKeyReadOnly("PHPFILE\\Shell\\vellumar"));
    EXPECT_EQ(reg.ReadString(""), "Открыть в Vellumar"_a);
    ASSERT_TRUE(reg.OpenKey("Command", false));
    EXPECT_EQ(reg.ReadString(""), "\"" + program_.string() + "\" \"%1\"");
  }

  // Another program taking the type over: the key is gone, from the listing
  // of the type's verbs too, though the store keeps the values written.
  auto verbs = [] {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    TStringList names;
    // If the parent key cannot be opened, the list stays empty, so the lambda gives the same
    // result for no key and for a key without verbs.
    if (reg.OpenKeyReadOnly("phpfile\\shell")) reg.GetKeyNames(&names);
    std::vector<AnsiString> v;
    for (int i = 0; i < names.Count(); ++i) v.push_back(names[i]);
    return v;
  };
  EXPECT_EQ(verbs(), std::vector<AnsiString>{"Vellumar"});
  std::string taken = list;
  // 35 is the length of the searched text: 17 for the type, 1 for the equals sign and 17 for
  // "vellumar.desktop;". Only the first match, the default, is replaced; the added association
  // still names ours, which shows that it alone does not make the key exist.
  taken.replace(taken.find("application/x-php=vellumar.desktop;"), 35, "application/x-php=other.desktop;");
  Spit(MimeApps(), taken);
  EXPECT_FALSE(Exists("php"));
  EXPECT_TRUE(verbs().empty());
  EXPECT_FALSE(Uncheck("php"));  // nothing of ours to take back: nothing written
  EXPECT_EQ(Slurp(MimeApps()), taken);
  // Our association has to be in place again, or the Uncheck below would have nothing to remove.
  Spit(MimeApps(), list);

  EXPECT_TRUE(Uncheck("php"));
  EXPECT_FALSE(Exists("php"));
  EXPECT_EQ(Slurp(MimeApps()), kOtherLines);
  // The entry file itself stays, with an empty list of types.
  EXPECT_NE(Slurp(Entry()).find("\nMimeType=\n"), std::string::npos);
  // Compared with our name and not with an empty string, because another installed program may be
  // the system's default for the type.
  EXPECT_NE(QueryDefault("application/x-php"), "vellumar.desktop");
}

TEST_F(DesktopAssociationTest, AnUnknownExtensionGetsATypeOfItsOwn) {
  // The extension must be unknown to the machine, otherwise Check would use the existing type and
  // no package file would be made.
  ASSERT_EQ(DesktopMimeTypeOfExtension("vlmtest"), "");
  Check("vlmtest");
  EXPECT_TRUE(Exists("vlmtest"));
  EXPECT_TRUE(fs::exists(dir_ / "data" / "mime" / "packages" / "vellumar-vlmtest.xml"));
  EXPECT_EQ(DesktopMimeTypeOfExtension("vlmtest"), "text/x-vellumar-vlmtest");  // the database knows it now
  EXPECT_EQ(QueryDefault("text/x-vellumar-vlmtest"), "vellumar.desktop");
  Check("php");  // a second type joins the entry's list
  // Types are listed in the order they were associated, so the new one is added at the end.
  EXPECT_NE(Slurp(Entry()).find("\nMimeType=text/x-vellumar-vlmtest;application/x-php;\n"), std::string::npos);

  EXPECT_TRUE(Uncheck("vlmtest"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "mime" / "packages" / "vellumar-vlmtest.xml"));
  EXPECT_EQ(DesktopMimeTypeOfExtension("vlmtest"), "");
  EXPECT_FALSE(Exists("vlmtest"));
  // Taking back one extension must not disturb the other that shares the same desktop entry.
  EXPECT_TRUE(Exists("php"));
  EXPECT_NE(Slurp(Entry()).find("\nMimeType=application/x-php;\n"), std::string::npos);
}

// Expects f() to raise ERegistryException with a message that starts with
// Start and holds Part (the reason).
template <typename F>
void ExpectFailure(F f, const AnsiString& Start, const AnsiString& Part) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << Start;
  } catch (const ERegistryException& e) {
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(e.Message().rfind(Start, 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find(Part), AnsiString::npos) << e.Message();
  }
}

TEST_F(DesktopAssociationTest, FailedWritesAreReportedAndLeaveTheFilesWhole) {
  // mimeapps.list larger than the file size limit: its write fails, the
  // desktop entry (smaller) is written.
  std::string big = kOtherLines;
  while (big.size() < 3000) big += "# padding line of someone else's comments\r\n";
  Spit(MimeApps(), big);
  {
    // The limit lies between the two sizes: the list has at least 3000 bytes and cannot be
    // written, while the entry fits. The block ends the limit before the later steps write again.
    FileSizeLimit limit(2048);
    // The empty quotes in the message are the name of the key's default value.
    ExpectFailure([&] { Check("php"); }, "Failed to set data for ''. ", "mimeapps.list");
  }
  EXPECT_EQ(Slurp(MimeApps()), big);
  // The entry now exists, but mimeapps.list does not name it, so the extension does not count as
  // associated.
  EXPECT_FALSE(Exists("php"));

  // The desktop entry cannot be written: mimeapps.list is not touched.
  fs::remove(Entry());
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    // The key is made before the limit is set, so the only writes that can meet it are those of
    // WriteString.
    ASSERT_TRUE(reg.OpenKey("phpfile\\shell\\Vellumar\\Command", true));
    FileSizeLimit limit(64);
    std::string command = "\"";
    command += program_.string();
    command += "\" \"%1\"";
    ExpectFailure([&] { reg.WriteString("", command); }, "Failed to set data for ''. ", "vellumar.desktop");
  }
  EXPECT_FALSE(fs::exists(Entry()));
  // The entry is written first, so its failure stops the work before mimeapps.list is reached and
  // no default points to an entry that is missing.
  EXPECT_EQ(Slurp(MimeApps()), big);

  // Taking it back when mimeapps.list cannot be written.
  Check("php");
  std::string associated = Slurp(MimeApps());
  {
    FileSizeLimit limit(2048);
    // Again the list is over the limit, so removal fails as a whole: the file keeps its bytes and
    // the key still exists.
    ExpectFailure([&] { Uncheck("php"); }, "Failed to delete key phpfile\\shell\\Vellumar. ", "mimeapps.list");
  }
  EXPECT_EQ(Slurp(MimeApps()), associated);
  EXPECT_TRUE(Exists("php"));
}

TEST_F(DesktopAssociationTest, BadExtensionsAndCommandsAreRefused) {
  for (const char* ext : {"p hp", "a/b", "*"}) {
    SCOPED_TRACE(ext);
    try {
      Check(ext);
      ADD_FAILURE() << "no error";
    } catch (const ERegistryException& e) {
      EXPECT_NE(e.Message().find("cannot have"), AnsiString::npos) << e.Message();
    }
    EXPECT_FALSE(Exists(ext));
  }
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  // Creating the keys alone touches no desktop file, as the two checks after the refused write
  // show.
  ASSERT_TRUE(reg.OpenKey("phpfile\\shell\\Vellumar\\Command", true));
  EXPECT_THROW(reg.WriteString("", "vellumar \"%1\""), ERegistryException);  // not a full path
  EXPECT_FALSE(fs::exists(MimeApps()));
  EXPECT_FALSE(fs::exists(Entry()));
  // Another value of the view's keys is only kept.
  reg.WriteString("Note", "x");
  EXPECT_EQ(reg.ReadString("Note"), "x");
  // Keys and a stored value are there, yet the extension does not exist in the view, because no
  // association was made.
  EXPECT_FALSE(Exists("php"));
}

}  // namespace
