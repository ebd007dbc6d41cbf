/*
 * Checks a registry that keeps its keys and values in one text file, whose path is taken from the
 * VELLUMAR_REGISTRY environment variable. The fixture points that variable into a fresh temporary
 * folder; the tests then drive TRegistry objects and compare their answers with the bytes on disk.
 * Several tests copy the store and switch to the copy before reading, so that data held in memory
 * for the first path cannot pass for saved data. The later tests start from damaged, foreign,
 * unreadable, too deep or too large stores and check what can still be read and when the file must
 * stay untouched.
 */
#include "platform/core/Registry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Cp1251.h"
#include "platform/core/Graphics.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/core/FileTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Each test has its own store file, named by VELLUMAR_REGISTRY.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vellumar-reg-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The text is copied because setenv in UseStore may invalidate the pointer that getenv
    // returned. It must be saved before UseStore replaces the variable.
    if (const char* old = std::getenv("VELLUMAR_REGISTRY")) oldEnv_ = old, hadEnv_ = true;
    UseStore("registry.dat");
  }
  void TearDown() override {
    if (hadEnv_)
      setenv("VELLUMAR_REGISTRY", oldEnv_.c_str(), 1);
    else
      unsetenv("VELLUMAR_REGISTRY");
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Changes the path and the variable together, so StoreBytes and TRegistry look at the same file.
  // The file itself is not created here.
  void UseStore(const std::string& name) {
    store_ = dir_ + "/" + name;
    setenv("VELLUMAR_REGISTRY", store_.c_str(), 1);
  }
  // Reads the disk directly, past anything a TRegistry may hold in memory.
  AnsiString StoreBytes() const { return ReadFileBytes(FromNativePath(store_)); }
  std::string dir_;
  std::string store_;
  std::string oldEnv_;
  // Tells a variable that was not set from one set to an empty string; TearDown restores the two
  // cases differently.
  bool hadEnv_ = false;
};

// Copies the list into a vector, so that one EXPECT_EQ compares count, order and spelling.
std::vector<AnsiString> Lines(TStrings& s) {
  std::vector<AnsiString> v;
  for (int i = 0; i < s.Count(); ++i) v.push_back(s[i]);
  return v;
}

TEST_F(RegistryTest, StoreFileComesFromTheEnvironmentOrTheConfigFolder) {
  EXPECT_EQ(TRegistry::StoreFileName(), FromNativePath(store_));
  // From here on only the file name is asked for. Opening a key now would reach the settings of
  // the user who runs the tests. TearDown puts the variable back.
  unsetenv("VELLUMAR_REGISTRY");
  EXPECT_EQ(TRegistry::StoreFileName(), IncludeTrailingPathDelimiter(UserConfigDir()) + "registry.dat");
  // An empty variable counts as one that is not set.
  setenv("VELLUMAR_REGISTRY", "", 1);
  EXPECT_EQ(TRegistry::StoreFileName(), IncludeTrailingPathDelimiter(UserConfigDir()) + "registry.dat");
}

TEST_F(RegistryTest, KeysRelativeAbsoluteAndCreated) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_EQ(reg.Access(), static_cast<Cardinal>(KEY_ALL_ACCESS));
  // Without the create flag a missing key makes OpenKey answer false, and no key becomes current.
  EXPECT_FALSE(reg.OpenKey("Software\\Vellumar", false));
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(FileExists(FromNativePath(store_)));  // nothing changed, nothing written

  ASSERT_TRUE(reg.OpenKey("Software\\Vellumar", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vellumar");
  EXPECT_TRUE(FileExists(FromNativePath(store_)));
  ASSERT_TRUE(reg.OpenKey("Highlighters\\Php", true));  // relative to the current key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vellumar\\Highlighters\\Php");
  ASSERT_TRUE(reg.OpenKey("\\Software", false));  // absolute
  EXPECT_EQ(reg.CurrentPath(), "Software");
  // Looked up below the current key Software, with case ignored.
  EXPECT_TRUE(reg.KeyExists("vellumar\\HIGHLIGHTERS"));
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Vellumar\\highlighters\\php"));
  EXPECT_FALSE(reg.KeyExists("\\Vellumar"));
  EXPECT_TRUE(reg.HasSubKeys());

  // Creates the missing parent Other along with Deep, which is why creating "other" next answers
  // false.
  EXPECT_TRUE(reg.CreateKey("Other\\Deep"));
  EXPECT_FALSE(reg.CreateKey("other"));  // already there
  EXPECT_EQ(reg.CurrentPath(), "Software");  // CreateKey does not open

  TStringList names;
  reg.GetKeyNames(&names);
  // Only direct sub-keys are listed: neither Deep nor Highlighters appears.
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"Other", "Vellumar"}));

  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_TRUE(reg.OpenKey("Software\\\\Vellumar\\", false));  // stray separators
  // The path is reported in its tidy form, without the doubled and the trailing separator it was
  // opened with.
  EXPECT_EQ(reg.CurrentPath(), "Software\\Vellumar");

  // Changing the root closes the key; the roots are separate trees.
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(reg.KeyExists("Software"));
  // An unknown root is accepted here, but no key can be opened under it, even with the create
  // flag.
  reg.SetRootKey(0x12345);
  EXPECT_FALSE(reg.OpenKey("X", true));
}

TEST_F(RegistryTest, ValuesOfEveryTypeRoundTrip) {
  // A zero, a high byte, line breaks, a blank and a percent sign: bytes that a line-based text
  // file with percent escapes must not store as they are.
  const unsigned char bin[] = {0, 1, 2, 0xFF, '\r', '\n', ' ', '%'};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vellumar\\Comment", true));
    // The 32-bit pattern is 0xFF000005 (-16777216 + 5), so the sign must survive the trip through
    // the file.
    reg.WriteInteger("Background", -16777211);
    reg.WriteInteger("Foreground", 255);
    reg.WriteInteger("Style", 3);
    reg.WriteString("Name", "Комментарий"_a);
    reg.WriteExpandString("Path", "%HOME%\\x");
    reg.WriteBool("Bold", true);
    reg.WriteBinaryData("Blob", bin, sizeof bin);
    // A null pointer is allowed with length 0. Reading gives 0 for this value just as for a
    // missing one, so the list of names at the end is what proves that it was stored.
    reg.WriteBinaryData("Empty", nullptr, 0);
  }
  // A fresh copy of the file read from disk.
  fs::copy_file(store_, dir_ + "/copy.dat");
  UseStore("copy.dat");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vellumar\\Comment"));
  EXPECT_EQ(reg.ReadInteger("background"), -16777211);
  EXPECT_EQ(reg.ReadInteger("Foreground"), 255);
  EXPECT_EQ(reg.ReadInteger("STYLE"), 3);
  EXPECT_EQ(reg.ReadString("Name"), "Комментарий"_a);
  // The text comes back as written: ReadString does not expand %HOME%.
  EXPECT_EQ(reg.ReadString("Path"), "%HOME%\\x");
  EXPECT_TRUE(reg.ReadBool("Bold"));
  unsigned char buf[16] = {};
  // The answer is the number of bytes stored, 8, not the 16 the buffer could take.
  EXPECT_EQ(reg.ReadBinaryData("Blob", buf, sizeof buf), 8);
  EXPECT_EQ(std::memcmp(buf, bin, sizeof bin), 0);
  EXPECT_EQ(reg.ReadBinaryData("Empty", buf, sizeof buf), 0);

  EXPECT_EQ(reg.GetDataType("Style"), rdInteger);
  EXPECT_EQ(reg.GetDataType("Name"), rdString);
  EXPECT_EQ(reg.GetDataType("Path"), rdExpandString);
  EXPECT_EQ(reg.GetDataType("Blob"), rdBinary);
  EXPECT_EQ(reg.GetDataType("Missing"), rdUnknown);
  EXPECT_EQ(reg.GetDataSize("Style"), 4);
  // The text %HOME%\x has 8 characters, and the zero makes 9.
  EXPECT_EQ(reg.GetDataSize("Path"), 9);  // with the terminating zero
  EXPECT_EQ(reg.GetDataSize("Blob"), 8);
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);

  TStringList names;
  reg.GetValueNames(&names);
  // Value names come in the order they were first written, unlike key names, which are sorted.
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"Background", "Foreground", "Style", "Name", "Path",
                                                   "Bold", "Blob", "Empty"}));
}

TEST_F(RegistryTest, AnyBytesSurviveInNamesAndValues) {
  AnsiString all;
  // The counter is an int because a char could not reach 256 to end the loop. The result holds all
  // 256 byte values, the zero included.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // The empty name is the key's default value. "%41" would come back as "A" if the percent sign
  // were not escaped itself. The name with a zero inside needs its length, 3 + 1 + 6 = 10, or it
  // would end at the zero.
  const AnsiString names[] = {"", "with space", "back\\slash", "%41", "@", "line\r\nbreak",
                              AnsiString("nul\0inside", 10), "Имя"_a};
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("K e y\\%20@\\" + "Ключ"_a, true));
    // Each value begins with its own name, so two names mixed up in the file would show.
    for (const AnsiString& n : names) reg.WriteString(n, n + all);
    reg.WriteString("all", all);
  }
  fs::copy_file(store_, dir_ + "/copy.dat");
  UseStore("copy.dat");
  TRegistry reg;
  // The path is opened in other letter case, Cyrillic included, while %20 in it is plain text and
  // not an escape.
  ASSERT_TRUE(reg.OpenKey("\\k e y\\%20@\\" + "КЛЮЧ"_a, false));
  for (const AnsiString& n : names) EXPECT_EQ(reg.ReadString(n), n + all);
  EXPECT_EQ(reg.ReadString("all"), all);
  TStringList keys;
  reg.OpenKey("\\", false);
  reg.GetKeyNames(&keys);
  // The name keeps the spelling it was created with, although it was opened as "k e y".
  EXPECT_EQ(Lines(keys), std::vector<AnsiString>{"K e y"});
  // The file itself is plain text lines.
  AnsiString bytes = StoreBytes();
  for (char c : bytes) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << static_cast<int>(c);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirSpelling) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vellumar", true));
  reg.WriteInteger("Style", 1);
  // Another spelling of the same name overwrites the value, but the first spelling stays: the list
  // below has one "Style", and it reads 2.
  reg.WriteInteger("STYLE", 2);
  reg.WriteString("Цвет"_a, "a");
  reg.WriteString("ЦВЕТ"_a, "b");
  EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\vellumar", true));
  EXPECT_EQ(reg.ReadInteger("style"), 2);
  EXPECT_EQ(reg.ReadString("цвет"_a), "b");
  TStringList names;
  reg.GetValueNames(&names);
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"Style", "Цвет"_a}));
  reg.OpenKey("\\", false);
  // The list is refilled, not added to: the two value names from before are gone.
  reg.GetKeyNames(&names);
  EXPECT_EQ(Lines(names), std::vector<AnsiString>{"Software"});
  // Sub-keys come in name order whatever their case or creation order.
  reg.OpenKey("Software", false);
  reg.CreateKey("beta");
  reg.CreateKey("Alpha");
  reg.CreateKey("GAMMA");
  reg.GetKeyNames(&names);
  // The order ignores case. Sorted by bytes, GAMMA and Vellumar would come before beta.
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"Alpha", "beta", "GAMMA", "Vellumar"}));
}

TEST_F(RegistryTest, ReadErrorsAndDefaults) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("Text", "abc");
  reg.WriteInteger("Number", 5);
  reg.WriteBinaryData("Blob", "12345678", 8);
  // A missing value is an error for the integer and boolean reads, whereas ReadString answers an
  // empty text and ReadBinaryData answers 0.
  ExpectMessage<ERegistryException>([&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'");
  ExpectMessage<ERegistryException>([&] { reg.ReadBool("Missing"); }, "Failed to get data for 'Missing'");
  ExpectMessage<ERegistryException>([&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'");
  ExpectMessage<ERegistryException>([&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  char small[4];
  EXPECT_EQ(reg.ReadBinaryData("Missing", small, 4), 0);
  // Eight bytes do not fit into four. The read raises instead of cutting the data short, with the
  // same message as for a wrong type.
  ExpectMessage<ERegistryException>([&] { reg.ReadBinaryData("Blob", small, 4); }, "Invalid data type for 'Blob'");
  ExpectMessage<ERegistryException>([&] { reg.ReadBinaryData("Text", small, 4); }, "Invalid data type for 'Text'");

  // With no key open, reads behave as if the value were missing, and a write raises.
  TRegistry closed;
  EXPECT_EQ(closed.ReadString("Text"), "");
  EXPECT_FALSE(closed.ValueExists("Text"));
  ExpectMessage<ERegistryException>([&] { closed.ReadInteger("Number"); }, "Failed to get data for 'Number'");
  ExpectMessage<ERegistryException>([&] { closed.WriteInteger("Number", 1); }, "Failed to set data for 'Number'");
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWritesWithoutChangingAccess) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Colors\\Comment", true));
  reg.WriteInteger("Style", 1);
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\Colors\\Missing"));
  EXPECT_FALSE(reg.KeyExists("\\Colors\\Missing"));  // not created
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Colors\\Comment"));
  EXPECT_EQ(reg.ReadInteger("Style"), 1);
  ExpectMessage<ERegistryException>([&] { reg.WriteInteger("Style", 2); }, "Failed to set data for 'Style'");
  // A refused deletion is told by the result, while a refused write raises.
  EXPECT_FALSE(reg.DeleteValue("Style"));
  // Being read-only belongs to the key that was opened, not to the object's access, so the next
  // plain OpenKey can write.
  EXPECT_EQ(reg.Access(), static_cast<Cardinal>(KEY_ALL_ACCESS));
  // A later ordinary open writes again.
  ASSERT_TRUE(reg.OpenKey("\\Colors\\Comment", false));
  reg.WriteInteger("Style", 2);
  EXPECT_EQ(reg.ReadInteger("Style"), 2);

  // Here the object itself was made for reading, so even a plain OpenKey gives a key that refuses
  // writes.
  TRegistry reader(KEY_READ);
  ASSERT_TRUE(reader.OpenKey("Colors\\Comment", false));
  ExpectMessage<ERegistryException>([&] { reader.WriteInteger("Style", 3); }, "Failed to set data for 'Style'");
}

TEST_F(RegistryTest, SavingAndReopeningTheRememberedPath) {
  // The way token attributes store themselves: each opens its sub-key and
  // then reopens the remembered path as an absolute path.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vellumar\\Php", true));
  const char* attrs[] = {"Comment", "Reserved Word", "String"};
  for (const char* a : attrs) {
    AnsiString remembered = reg.CurrentPath();
    ASSERT_TRUE(reg.OpenKey(a, true));
    reg.WriteInteger("Background", clNone);
    reg.WriteInteger("Foreground", 255);
    reg.WriteInteger("Style", 1);
    // CurrentPath has no leading separator, so one is added. Without it the path would be looked
    // up below the key just opened, as Software\Vellumar\Php\Comment\Software and so on.
    ASSERT_TRUE(reg.OpenKey("\\" + remembered, false));
  }
  reg.CloseKey();
  TRegistry load;
  ASSERT_TRUE(load.OpenKeyReadOnly("Software\\Vellumar\\Php"));
  TStringList names;
  load.GetKeyNames(&names);
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"Comment", "Reserved Word", "String"}));
  ASSERT_TRUE(load.OpenKeyReadOnly("Reserved Word"));
  EXPECT_EQ(load.ReadInteger("Background"), clNone);
  EXPECT_TRUE(load.OpenKey("\\Software\\Vellumar\\Php", false));
}

TEST_F(RegistryTest, DefaultValuesAndDeletingKeys) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey("phpfile\\shell\\Edit", true));
  reg.WriteString("", "Открыть в редакторе"_a);
  ASSERT_TRUE(reg.OpenKey("Command", true));
  reg.WriteString("", "\"/opt/vellumar/vellumar\" \"%1\"");
  reg.CloseKey();

  ASSERT_TRUE(reg.OpenKey("phpfile\\shell\\edit", false));
  EXPECT_EQ(reg.ReadString(""), "Открыть в редакторе"_a);
  EXPECT_TRUE(reg.ValueExists(""));
  reg.CloseKey();
  EXPECT_FALSE(reg.DeleteKey("phpfile\\shell\\Nothing"));
  EXPECT_FALSE(reg.DeleteKey(""));  // a root key stays
  EXPECT_FALSE(reg.DeleteKey("\\"));
  EXPECT_TRUE(reg.DeleteKey("PHPFILE\\shell\\Edit"));  // with its sub-keys
  EXPECT_FALSE(reg.KeyExists("phpfile\\shell\\Edit\\Command"));
  EXPECT_TRUE(reg.KeyExists("phpfile\\shell"));

  // A key deleted under an open registry object: its writes fail.
  TRegistry a;
  TRegistry b;
  ASSERT_TRUE(a.OpenKey("Gone", true));
  a.WriteInteger("x", 1);
  // Both objects work on the same store, so b removes the key that a still has open.
  EXPECT_TRUE(b.DeleteKey("Gone"));
  EXPECT_FALSE(a.ValueExists("x"));
  // The write does not bring the deleted key back, as the next check confirms.
  ExpectMessage<ERegistryException>([&] { a.WriteInteger("x", 2); }, "Failed to set data for 'x'");
  EXPECT_FALSE(b.KeyExists("Gone"));

  ASSERT_TRUE(a.OpenKey("\\Kept", true));
  a.WriteInteger("x", 1);
  // Value names are matched without case here too: "X" removes "x", and the second attempt finds
  // nothing.
  EXPECT_TRUE(a.DeleteValue("X"));
  EXPECT_FALSE(a.DeleteValue("x"));
  EXPECT_FALSE(a.ValueExists("x"));
}

TEST_F(RegistryTest, EveryChangeIsSavedAndChangesOnDiskAreSeen) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A", true));
  reg.WriteInteger("n", 1);
  // A key without values above other keys is implied by their paths.
  EXPECT_EQ(StoreBytes(), "VellumarRegistry 1\nkey HKEY_CURRENT_USER\\A\nvalue dword n 1\n");
  reg.WriteString("s", "a b");
  // Blanks separate the fields of a line, so a blank inside the data is written as %20.
  EXPECT_NE(StoreBytes().find("value sz s a%20b\n"), AnsiString::npos);

  // Another process writes the file: the next access reads it.
  WriteFileAtomic(FromNativePath(store_),
                  "VellumarRegistry 1\nkey HKEY_CURRENT_USER\\A\nvalue dword n 7\n"
                  "key HKEY_LOCAL_MACHINE\\Software\nvalue sz Name x%0Ay\n");
  // The object kept its key open across the change, yet it answers from the new contents: 7
  // instead of 1, and "s" is gone.
  EXPECT_EQ(reg.ReadInteger("n"), 7);
  EXPECT_FALSE(reg.ValueExists("s"));
  TRegistry lm;
  lm.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(lm.OpenKeyReadOnly("Software"));
  EXPECT_EQ(lm.ReadString("Name"), "x\ny");
}

TEST_F(RegistryTest, DamagedLinesAreSkippedAndTheRestKept) {
  WriteFileAtomic(FromNativePath(store_),
                  "VellumarRegistry 1\r\n"
                  "value sz Orphan x\r\n"  // before any key
                  "key HKEY_CURRENT_USER\\Good\r\n"
                  "value dword A 12\r\n"
                  "value dword B twelve\r\n"
                  "value sz C bad%zz\r\n"
                  "value weird D 1\r\n"
                  "garbage line\r\n"
                  "value sz E fine\r\n"
                  "key HKEY_NOWHERE\\X\r\n"
                  "value sz F lost\r\n"
                  "key HKEY_CURRENT_USER\\Good\\Sub\r\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Good", false));
  TStringList names;
  reg.GetValueNames(&names);
  // B is not a number, C has a broken escape and D an unknown type. F follows a key line with an
  // unknown root, so it is dropped with that key and not added to Good.
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"A", "E"}));
  EXPECT_EQ(reg.ReadInteger("A"), 12);
  EXPECT_TRUE(reg.KeyExists("Sub"));
  reg.WriteString("G", "new");  // writing keeps every good entry
  fs::copy_file(store_, dir_ + "/copy.dat");
  UseStore("copy.dat");
  TRegistry again;
  ASSERT_TRUE(again.OpenKey("Good", false));
  again.GetValueNames(&names);
  EXPECT_EQ(Lines(names), (std::vector<AnsiString>{"A", "E", "G"}));
}

TEST_F(RegistryTest, AForeignFileIsNeverOverwritten) {
  const AnsiString foreign = "this is not a registry store\n";
  WriteFileAtomic(FromNativePath(store_), foreign);
  TRegistry reg;
  // OpenKey reports the failure by its result only; CreateKey raises and gives the reason.
  EXPECT_FALSE(reg.OpenKey("Software", true));
  EXPECT_FALSE(reg.KeyExists("Software"));
  ExpectMessage<ERegistryException>([&] { reg.CreateKey("X"); },
                 "Failed to create key X. The file \"" + FromNativePath(store_) + "\" is not a registry store");
  EXPECT_EQ(StoreBytes(), foreign);
  // Reading works and answers nothing.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\"));
  EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, AnUnreadableStoreIsNeverOverwritten) {
  // As an ordinary user: root reads every file.
  unprivileged::Run({dir_}, [&] {
    const AnsiString content = "VellumarRegistry 1\nkey HKEY_CURRENT_USER\\Kept\n";
    WriteFileAtomic(FromNativePath(store_), content);
    fs::permissions(store_, fs::perms::none);
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Kept"));
    // Creating a key means saving the whole store. Saved now, it would lack the key Kept, which
    // could not be read.
    EXPECT_FALSE(reg.OpenKey("New", true));
    // The permissions come back before StoreBytes, which has to read the file as the same user.
    fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(StoreBytes(), content);
    EXPECT_TRUE(reg.KeyExists("Kept"));  // readable again: read again
  });
}

TEST_F(RegistryTest, AFailedSaveRaisesAndLeavesFileAndStoreAsTheyWere) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("v", "old");
  const AnsiString before = StoreBytes();
  {
    // The store is 58 bytes long here, so the limit is 66. A value of 300 characters cannot fit,
    // and neither can the extra key line of at least 43 bytes below.
    FileSizeLimit limit(before.size() + 8);
    ExpectMessage<ERegistryException>([&] { reg.WriteString("v", AnsiString(300, 'x')); },
                   "Failed to set data for 'v'. Cannot write file \"" + FromNativePath(store_) +
                       "\". File too large");
    EXPECT_FALSE(reg.OpenKey("\\Other\\Long\\Path\\Name", true));
  }
  EXPECT_EQ(StoreBytes(), before);
  // Memory holds what the file holds.
  ASSERT_TRUE(reg.OpenKey("\\K", false));
  EXPECT_EQ(reg.ReadString("v"), "old");
  EXPECT_FALSE(reg.KeyExists("\\Other"));
}

// Deep stores: every walk of the tree goes without one call per level, and
// keys deeper than 512 levels are refused.
TEST_F(RegistryTest, KeysDeeperThanTheLimitAreRefused) {
  // Builds a path of the given depth: 3 gives k0\k1\k2. The digit starts again after k9, so each
  // level adds three characters, less one separator at the front.
  auto pathOf = [](int depth) {
    AnsiString p;
    for (int i = 0; i < depth; ++i) p += (i ? "\\k" : "k") + IntToStr(i % 10);
    return p;
  };
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(pathOf(512), true));
  reg.WriteInteger("depth", 512);
  // The next paths are relative. With the key at level 512 still open they would be looked up
  // below it.
  reg.CloseKey();
  EXPECT_FALSE(reg.OpenKey(pathOf(513), true));
  ExpectMessage<ERegistryException>([&] { reg.CreateKey(pathOf(513)); },
                 "Failed to create key " + pathOf(513) + ". It is deeper than 512 levels");
  // The keys above the deepest one are implied by its path: the store holds
  // one line for it rather than one per level.
  const AnsiString bytes = StoreBytes();
  // The path has 512 * 3 - 1 = 1535 characters, so the bound is 3170 bytes. A line for each level
  // would take over 390000.
  EXPECT_LT(bytes.size(), 2 * pathOf(512).size() + 100);
  fs::copy_file(store_, dir_ + "/copy.dat");
  UseStore("copy.dat");
  TRegistry again;
  ASSERT_TRUE(again.OpenKey(pathOf(512), false));
  EXPECT_EQ(again.ReadInteger("depth"), 512);
  ASSERT_TRUE(again.OpenKey("\\" + pathOf(300), false));
  EXPECT_TRUE(again.HasSubKeys());
  // Removes the whole chain of 512 levels while the current key, at level 300, lies inside it.
  EXPECT_TRUE(again.DeleteKey("\\k0"));
  EXPECT_FALSE(again.KeyExists("\\k0"));
}

TEST_F(RegistryTest, AStoreTooDeepToReadIsReportedAndLeftAlone) {
  // 513 is the first depth refused. At the larger ones, code that calls itself once per level
  // could run out of stack.
  for (int depth : {513, 100000, 400000}) {
    AnsiString content = "VellumarRegistry 1\nkey HKEY_CURRENT_USER\\Kept\nvalue sz v x\nkey HKEY_CURRENT_USER";
    for (int i = 0; i < depth; ++i) content += "\\a";
    content += "\n";
    WriteFileAtomic(FromNativePath(store_), content);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("New", true)) << depth;
    ExpectMessage<ERegistryException>([&] { reg.CreateKey("New"); },
                   "Failed to create key New. The registry store \"" + FromNativePath(store_) +
                       "\" cannot be read whole: the key on line 4 is deeper than 512 levels");
    EXPECT_EQ(StoreBytes(), content) << depth;
    // The store is still the one entry in the folder: no copy or temporary file was left beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }
}

TEST_F(RegistryTest, AStoreLargerThanAnySettingsFileIsReportedAndLeftAlone) {
  WriteFileAtomic(FromNativePath(store_), "VellumarRegistry 1\nkey HKEY_CURRENT_USER\\Kept\n");
  // Truncating to a larger size fills the file with zero bytes. Its start stays valid, so the
  // size, one byte past the limit, is what gets it refused.
  ASSERT_EQ(::truncate(store_.c_str(), kSettingsReadLimit + 1), 0);
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("Kept"));
  ExpectMessage<ERegistryException>([&] { reg.CreateKey("New"); },
                                    "Failed to create key New. Cannot read file \"" + FromNativePath(store_) +
                                        "\". The file is too large (more than " + IntToStr(kSettingsReadLimit) +
                                        " bytes)");
  EXPECT_EQ(static_cast<Int64>(fs::file_size(store_)), kSettingsReadLimit + 1);
}

}  // namespace
