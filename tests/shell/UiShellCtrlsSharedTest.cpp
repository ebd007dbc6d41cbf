// What the shell tree and list share: key texts, the drag blocks, new folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <filesystem>

#include "ShellTestTree.h"
#include "tests/platform/core/FileTestSupport.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "shell/UiShellCtrls.h"

namespace shelltests {
namespace {

namespace fs = std::filesystem;

// The bytes are copied under the lock and the block is then freed, so a handle may be passed here
// only once.
std::string BlockBytes(HGLOBAL g) {
  std::string s(static_cast<const char*>(GlobalLock(g)), GlobalSize(g));
  GlobalUnlock(g);
  GlobalFree(g);
  return s;
}

TEST(ShellKeys, TextsAndShortCuts) {
  // The low byte is the key, the high bits the modifiers: Shift 0x2000, Ctrl 0x4000, Alt 0x8000.
  // Shift+Ctrl+Alt+Left is thus 0xE000 + 0x25. Text without a known key gives 0, even after a
  // modifier, as in "Ctrl+".
  const std::pair<const char*, TShortCut> cases[] = {
      {"ctrl+a", 0x4041}, {"F5", 116},       {"Del", 46},          {"^C", 0x4043},
      {"Shift+Ctrl+Alt+Left", 0xE025},        {"BkSp", 8},          {"F24", 135},
      {"nothing", 0},     {"#44", 44},     {"Ctrl+", 0}};
  for (const auto& [text, sc] : cases) EXPECT_EQ(ShellTextToShortCut(text), sc) << text;
  EXPECT_EQ(ShellShortCutToText(0x6000 | 'V'), "Shift+Ctrl+V");
  // 97 is the key code of 1 on the number pad, not the letter "a".
  EXPECT_EQ(ShellShortCutToText(97), "1");
  const TShortCut table[] = {0x4041, 46, 0x4043, 0x4058, 0x4056, 116, 113};
  // The bound is the shell's own count, so a key added there needs its entry in this table of
  // seven, in the same order.
  for (int i = 0; i < ShellControlDefKeyCount; ++i) EXPECT_EQ(ShellControlDefKeys()[i].ShortCut, table[i]) << i;
}

TEST(ShellBlocks, HDropAndIdListArray) {
  HGLOBAL g = nullptr;
  ASSERT_EQ(MakeHDropData({"a", "b"}, &g), S_OK);
  std::string hdrop = BlockBytes(g);
  // The first four bytes are the offset of the names, 0x14 = 20, the size of the header. Each name
  // ends in a zero and one more zero ends the list; the explicit lengths keep those zeros in the
  // strings.
  EXPECT_EQ(hdrop, std::string("\x14\0\0\0", 4) + std::string(16, '\0') + std::string("a\0b\0\0", 5));
  ASSERT_EQ(MakeHDropData({std::string(400, 'p')}, &g), S_OK);
  EXPECT_EQ(BlockBytes(g).size(), 20u + 401 + 1);
  // No items: the count, two offsets' worth of header and the empty parent.
  ASSERT_EQ(MakeIdListArrayData(nullptr, {}, &g), S_OK);
  const std::string empty = BlockBytes(g);
  EXPECT_EQ(empty, std::string("\0\0\0\0\x08\0\0\0\0\0", 10));
  const std::string parent = RawList({{'R', "/home"}});
  const std::string item = RawList({{'F', "x.php"}});
  ASSERT_EQ(MakeIdListArrayData(shelltests::Bytes(parent), {shelltests::Bytes(item), shelltests::Bytes(item)}, &g),
            S_OK);
  const std::string cida = BlockBytes(g);
  // The count and the parent's offset take 8 bytes and each item's offset 4 more. The same item
  // given twice is stored twice.
  EXPECT_EQ(cida.size(), 8 + 4 * 2 + parent.size() + 2 * item.size());
  std::string p;
  std::vector<std::string> items;
  ASSERT_TRUE(ReadIdListArray(cida, &p, &items));
  EXPECT_EQ(p, parent);
  EXPECT_EQ(items, (std::vector<std::string>{item, item}));
  // The vector still holds two items from the call before, so the reader has to empty it itself.
  ASSERT_TRUE(ReadIdListArray(empty, &p, &items));
  EXPECT_TRUE(items.empty());
  // Foreign blocks that do not hold together.
  std::string hugeCount = cida, farOffset = cida, longItem = cida;
  // This is the top byte of the little-endian count: 2 becomes 0x7F000002, far more offsets than
  // the block can hold.
  hugeCount[3] = '\x7f';
  // Bytes 8 to 11 are the first item's offset, after the count and the parent's offset.
  farOffset[8] = '\xf0';
  // The last item starts here, so its first length byte now claims 112 bytes, past the end of the
  // block.
  longItem[cida.size() - item.size()] = '\x70';
  for (const std::string& bad : {std::string(), cida.substr(0, 7), cida.substr(0, cida.size() - 1), hugeCount,
                                 farOffset, longItem})
    EXPECT_FALSE(ReadIdListArray(bad, &p, &items)) << bad.size();
}

class NewFolder : public TempTree {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
};

TEST_F(NewFolder, NamesCountUpAndAnErrorIsToldOnce) {
  // As an ordinary user (root writes into read-only folders): as root, the
  // test runs again as one in a new process.
  if (unprivileged::RanAsOrdinaryUser()) return;
  MakeDir("work");
  AnsiString name;
  ASSERT_TRUE(CreateNewFolder(P("work"), name));
  EXPECT_EQ(name, "New Folder");
  // A trailing slash must lead to the same folder, where "New Folder" is taken by now; numbering
  // starts at 2.
  ASSERT_TRUE(CreateNewFolder(P("work") + "/", name));
  EXPECT_EQ(name, "New Folder (2)");
  ASSERT_TRUE(CreateNewFolder(P("work"), name));
  EXPECT_EQ(name, "New Folder (3)");
  EXPECT_TRUE(fs::is_directory(P("work/New Folder (3)")));
  EXPECT_FALSE(CreateNewFolder("", name));
  MakeDir("locked");
  fs::permissions(P("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  guitest::ShownBox box;
  // The answer is arranged before the call, because the box comes up inside it.
  guitest::AnswerBox(VK_RETURN, &box);
  EXPECT_FALSE(CreateNewFolder(P("locked"), name));
  EXPECT_EQ(box.text, "Unable to create the folder 'New Folder'\n\n" + SysErrorMessage(EACCES));
  EXPECT_FALSE(fs::exists(P("locked/New Folder")));
}


class ItemDetails : public TempTree {};

TEST_F(ItemDetails, SizeDateAndTypeOfTheExactItem) {
  MakeDir("d");
  MakeFile("d/empty", "");
  MakeFile("d/k.txt", std::string(1025, 'k'));
  // Taken as a pattern, "a*" would also match "a*b". The sizes tell them apart: 10 bytes round up
  // to 1KB, 3000 to 3KB.
  MakeFile("d/a*", std::string(10, 'x'));
  MakeFile("d/a*b", std::string(3000, 'x'));
  {
    std::ofstream big(P("d/big"));
  }
  fs::resize_file(P("d/big"), 1100000);
  struct tm when {};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 7;
  when.tm_min = 9;
  // With -1, mktime finds out itself whether daylight time applies, so the local hour stays 7 in
  // any time zone.
  when.tm_isdst = -1;
  const struct timespec times[2] = {{std::mktime(&when), 0}, {std::mktime(&when), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("d/k.txt").c_str(), times, 0), 0);
  // The dates as a Russian desktop writes them.
  const TFormatSettings saved = FormatSettings();
  TFormatSettings russian;
  russian.ShortDateFormat = "dd.mm.yyyy";
  russian.ShortTimeFormat = "h:nn";
  SetFormatSettings(russian);
  // The format settings are shared, and a failed ASSERT in the loop leaves the test early; the
  // destructor puts them back on that way too.
  struct Restore {
    TFormatSettings fs;
    ~Restore() { SetFormatSettings(fs); }
  } restore{saved};
  const std::pair<const char*, const char*> sizes[] = {
      {"d/empty", "0KB"}, {"d/k.txt", "2KB"}, {"d/a*", "1KB"}, {"d/a*b", "3KB"}, {"d/big", "1 075KB"}, {"d", ""}};
  for (const auto& [rel, size] : sizes) {
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(PathToIdList(P(rel), list), S_OK) << rel;
    ListHolder hold(list);
    AnsiString sizeText, modified, type;
    GetItemDetails(list, SFGAO_FILESYSTEM, sizeText, modified, type);
    EXPECT_EQ(sizeText, size) << rel;
    EXPECT_FALSE(modified.empty()) << rel;
    EXPECT_FALSE(type.empty()) << rel;
    if (std::string(rel) == "d/k.txt") {
      EXPECT_EQ(modified, "05.03.2024 7:09");
    }
    // The attributes passed in decide here, not the disk: without SFGAO_FILESYSTEM even a real
    // file is a "System Folder".
    GetItemDetails(list, 0, sizeText, modified, type);
    EXPECT_EQ(type, "System Folder");
  }
}

}  // namespace
}  // namespace shelltests

namespace shelltests {
namespace {

class ShellScroll : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    wnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_VSCROLL || m.Msg == WM_HSCROLL) codes.push_back({m.Msg, static_cast<int>(m.WParam)});
      else m.Result = DefWindowProc(wnd, m.Msg, m.WParam, m.LParam);
    });
  }
  void TearDown() override { DeallocateHWnd(wnd); }
  // There is room to scroll when the range holds more positions than the page. 0 to 10 with a page
  // of 11 shows all eleven positions; 0 to 100 with a page of 10 does not.
  void Range(int bar, int max, UINT page) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = max;
    si.nPage = page;
    SetScrollInfo(wnd, bar, &si, false);
  }
  HWND wnd = nullptr;
  std::vector<std::pair<UINT, int>> codes;
};

TEST_F(ShellScroll, AutoScrollStepsByTheWheelsLinesOnlyWhereThereIsRoom) {
  UINT saved = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &saved, 0);
  UINT four = 4;
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, four, nullptr, 0);
  Range(SB_VERT, 100, 10);
  Range(SB_HORZ, 10, 11);
  EXPECT_TRUE(AutoScroll(wnd, SB_VERT, SB_LINEDOWN, SB_PAGEDOWN));
  // Having no room is no failure: the answer is still true, but no message is sent.
  EXPECT_TRUE(AutoScroll(wnd, SB_HORZ, SB_LINERIGHT, SB_PAGERIGHT));  // no room
  EXPECT_EQ(codes, (std::vector<std::pair<UINT, int>>(4, {WM_VSCROLL, SB_LINEDOWN})));
  codes.clear();
  Range(SB_HORZ, 100, 10);
  // WHEEL_PAGESCROLL is the largest UINT, a mark and not a count of lines; it must give a single
  // page message.
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0);
  AutoScroll(wnd, SB_HORZ, SB_LINERIGHT, SB_PAGERIGHT);
  EXPECT_EQ(codes, (std::vector<std::pair<UINT, int>>{{WM_HSCROLL, SB_PAGERIGHT}}));
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, saved, nullptr, 0);
}

}  // namespace
}  // namespace shelltests
