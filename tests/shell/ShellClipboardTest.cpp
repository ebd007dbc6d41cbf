// Files on the clipboard: the CF_HDROP block and the uri-list codecs, the
// bytes a copy and a cut leave on the clipboard, and pasting them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/shell/ShellClipboard.h"

namespace {

namespace fs = std::filesystem;

// The block is a 20-byte header, the names each ended by a NUL, and one more NUL to end the list.
// Here that makes 20 + 3 for "/a" + 301 for the long name + 1 = 325 bytes.
TEST(DropFilesBlock, LayoutAndSizeChecks) {
  const std::string longName(300, 'n');
  const std::string block = EncodeDropFiles({"/a", longName});
  ASSERT_EQ(block.size(), 20u + 3 + 301 + 1);
  // The header starts with the little-endian offset of the names, 0x14 = 20. The explicit length
  // is needed because a plain C string would end at the first NUL.
  EXPECT_EQ(block.substr(0, 4), std::string("\x14\0\0\0", 4));
  EXPECT_EQ(block.substr(4, 16), std::string(16, '\0'));
  EXPECT_EQ(block.substr(20, 3), std::string("/a\0", 3));
  std::vector<AnsiString> names;
  ASSERT_TRUE(DecodeDropFiles(block, &names));
  EXPECT_EQ(names, (std::vector<AnsiString>{"/a", longName}));
  // An empty list is a valid block, and decoding it has to clear the two names left from the call
  // before.
  ASSERT_TRUE(DecodeDropFiles(EncodeDropFiles({}), &names));
  EXPECT_TRUE(names.empty());
  std::string farOffset = block;
  // Both low bytes become 0x7f, so the offset reads 0x7f7f = 32639, far past the end of the 325
  // bytes.
  farOffset[0] = '\x7f';
  farOffset[1] = '\x7f';
  std::string wide = block;
  // Byte 16 starts the header's wide-character flag; a block that claims wide names is refused.
  wide[16] = 1;
  // In order: no header, a header without names, the closing NUL missing, "/a" cut before its own
  // NUL (20 + 2 bytes), and the two damaged headers.
  const std::string bad[] = {"", block.substr(0, 20), block.substr(0, block.size() - 1),
                             block.substr(0, 22), farOffset, wide};
  for (const auto& b : bad) EXPECT_FALSE(DecodeDropFiles(b, &names)) << b.size();
}

TEST(UriList, RawBytesRoundTripAndMalformedListsFail) {
  // The name holds a byte that is not valid UTF-8 and a line feed. Escaping works byte by byte, so
  // the line feed becomes %0A and cannot split the list.
  const std::string odd = "/tmp/a b%#\xff\n";
  const std::string text = EncodeUriList({odd, "/x"});
  EXPECT_EQ(text, "file:///tmp/a%20b%25%23%FF%0A\r\nfile:///x\r\n");
  std::vector<std::string> paths;
  ASSERT_TRUE(DecodeUriList(text, &paths));
  EXPECT_EQ(paths, (std::vector<std::string>{odd, "/x"}));
  // Comments, blank lines, bare line feeds and a last line without an ending are accepted, and the
  // host "localhost" counts as this machine.
  ASSERT_TRUE(DecodeUriList("# comment\n\nfile://localhost/etc/x\nfile:///y", &paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/etc/x", "/y"}));
  // Another scheme or host, a broken or cut escape, an encoded NUL and a bare path each fail. The
  // last case shows that one bad line fails the list even after a good one.
  for (const char* bad : {"http://host/x", "file://host/x", "file:///a%zz", "file:///a%2", "file:///a%00",
                          "/plain/path", "file:///ok\r\nnonsense"})
    EXPECT_FALSE(DecodeUriList(bad, &paths)) << bad;
}

class FileClipboard : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/vellumar-clip-XXXXXX";
    root = ::mkdtemp(tmpl);
    fs::create_directories(root + "/a");
    fs::create_directories(root + "/b");
  }
  void TearDown() override {
    // The clipboard outlives a test, so it is emptied here lest the next test find this one's
    // files.
    OleSetClipboard(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root + "/" + rel) << text; }
  // Gives the first line only, and "" for a missing file as well as for an empty one.
  std::string Read(const std::string& rel) {
    std::ifstream in(root + "/" + rel);
    std::string s;
    std::getline(in, s);
    return s;
  }
  std::string Format(const char* name) {
    auto data = OleGetClipboard();
    std::string bytes;
    if (data) data->GetData(RegisterClipboardFormat(name), &bytes);
    return bytes;
  }
  std::string root;
};

TEST_F(FileClipboard, CopyAndCutLeaveTheDesktopsFormats) {
  const std::string a = root + "/a/one file", b = root + "/a/two";
  for (bool cut : {false, true}) {
    ASSERT_TRUE(shellops::SetFileClipboard({a, b}, cut));
    const std::string urls = "file://" + root + "/a/one%20file\r\nfile://" + root + "/a/two\r\n";
    EXPECT_EQ(Format("text/uri-list"), urls);
    EXPECT_EQ(Format("x-special/gnome-copied-files"),
              std::string(cut ? "cut" : "copy") + "\nfile://" + root + "/a/one%20file\nfile://" + root + "/a/two");
    EXPECT_EQ(Format("application/x-kde-cutselection"), cut ? "1" : "0");
    // The file list also reads as a CF_HDROP block.
    auto data = OleGetClipboard();
    std::string block;
    ASSERT_TRUE(data && data->GetData(CF_HDROP, &block));
    std::vector<AnsiString> names;
    ASSERT_TRUE(DecodeDropFiles(block, &names));
    EXPECT_EQ(names.size(), 2u);
    std::vector<std::string> paths;
    // Starts as the opposite of the expected value, so the check below fails unless the call
    // really sets it.
    bool wasCut = !cut;
    ASSERT_TRUE(shellops::GetFileClipboard(&paths, &wasCut));
    EXPECT_EQ(paths, (std::vector<std::string>{a, b}));
    EXPECT_EQ(wasCut, cut);
  }
  // Another program's list with only the cut mark of the other desktop.
  TDataObject foreign;
  // This list ends its line with a bare line feed and comes without the gnome format, so the cut
  // can be learned only from the KDE mark.
  foreign.SetData(RegisterClipboardFormat("text/uri-list"), "file://" + root + "/a/x\n");
  foreign.SetData(RegisterClipboardFormat("application/x-kde-cutselection"), "1");
  ASSERT_TRUE(OleSetClipboard(&foreign));
  std::vector<std::string> paths;
  bool cut = false;
  ASSERT_TRUE(shellops::GetFileClipboard(&paths, &cut));
  EXPECT_EQ(paths, std::vector<std::string>{root + "/a/x"});
  EXPECT_TRUE(cut);
}

TEST_F(FileClipboard, PasteCopiesOrMovesAndRefusesWhatIsNoFileList) {
  Write("a/f", "from a");
  Write("b/f", "in b");
  ASSERT_TRUE(shellops::SetFileClipboard({root + "/a/f"}, false));
  std::string error;
  auto skip = [](const shellops::TConflict&) { return shellops::TConflictAnswer::Skip; };
  auto replace = [](const shellops::TConflict&) { return shellops::TConflictAnswer::Replace; };
  EXPECT_TRUE(shellops::PasteFiles(root + "/b", skip, &error));
  // Skipping is no failure: the paste returns true and the taken file keeps its text.
  EXPECT_EQ(Read("b/f"), "in b");
  EXPECT_TRUE(shellops::PasteFiles(root + "/a", skip, &error));  // its own folder
  // The skip answer does not apply in the source's own folder: the paste makes a numbered copy
  // beside the original.
  EXPECT_EQ(Read("a/f (2)"), "from a");
  EXPECT_TRUE(shellops::PasteFiles(root + "/b", replace, &error));
  EXPECT_EQ(Read("b/f"), "from a");
  EXPECT_TRUE(fs::exists(root + "/a/f"));
  // After a cut the files move, and the clipboard lets them go.
  ASSERT_TRUE(shellops::SetFileClipboard({root + "/a/f (2)"}, true));
  EXPECT_TRUE(shellops::PasteFiles(root + "/b", skip, &error));
  EXPECT_FALSE(fs::exists(root + "/a/f (2)"));
  EXPECT_EQ(Read("b/f (2)"), "from a");
  // The move before emptied the clipboard, so the same paste now fails with the "no files"
  // message.
  EXPECT_FALSE(shellops::PasteFiles(root + "/b", skip, &error));
  EXPECT_EQ(error, "В буфере обмена нет файлов");
  // Text, an empty clipboard and a broken list are no files.
  Clipboard()->SetAsText("/etc/passwd");
  EXPECT_FALSE(shellops::PasteFiles(root + "/b", skip, &error));
  TDataObject broken;
  broken.SetData(RegisterClipboardFormat("text/uri-list"), "file:///ok\r\nhttp://host/x\r\n");
  ASSERT_TRUE(OleSetClipboard(&broken));
  std::vector<std::string> paths;
  bool cut = false;
  EXPECT_FALSE(shellops::GetFileClipboard(&paths, &cut));
  // A file gone before the paste: told, nothing made.
  ASSERT_TRUE(shellops::SetFileClipboard({root + "/a/gone"}, false));
  // SetFileClipboard accepted a path that does not exist; the paste is what finds out, and its
  // error names the file.
  EXPECT_FALSE(shellops::PasteFiles(root + "/b", skip, &error));
  EXPECT_NE(error.find("gone"), std::string::npos);
}

}  // namespace
