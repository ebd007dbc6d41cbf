// The clipboard: 1251 text against the desktop's Unicode, private formats
// as MIME types, and files dropped from the desktop.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/TestSupport.h"

namespace {

// Reads one format as raw bytes, opening and closing the clipboard around the read. The length
// comes from the size of the memory block and not from a string length, so embedded and closing
// NULs stay in the result. A failed open gives "<closed>" and an absent format an empty string,
// which keeps the two apart.
std::string Bytes(UINT fmt) {
  if (!OpenClipboard(nullptr)) return "<closed>";
  HGLOBAL g = GetClipboardData(fmt);
  std::string out;
  if (g) out.assign(static_cast<const char*>(GlobalLock(g)), GlobalSize(g));
  if (g) GlobalUnlock(g);
  CloseClipboard();
  return out;
}

TEST(ClipboardTest, TextIs1251HereAndUnicodeOnTheDesktop) {
  InitWindowSystem();
  Clipboard()->SetAsText("Привет, мир №1"_a);
  EXPECT_EQ(Clipboard()->AsText(), "Привет, мир №1"_a);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Привет, мир №1"));
  // Text another program put there: what 1251 cannot hold becomes "?".
  QGuiApplication::clipboard()->setText(QString::fromUtf8("€ ✓ 中 ё"));
  // The euro sign and ё have codes in 1251 and survive; the check mark and the Chinese character
  // have none, and each turns into a single question mark.
  EXPECT_EQ(Clipboard()->AsText(), "€ ? ? ё"_a);
  std::string raw = Bytes(CF_TEXT);
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(raw.back(), '\0');  // CF_TEXT ends in a NUL
}

TEST(ClipboardTest, TextOnTheDesktopHasLfBreaks) {
  InitWindowSystem();
  // A lone CR, a lone LF and a CR LF pair each become one LF. Only that order makes a pair:
  // "a\n\rb" holds two breaks, and "\r\r\n" reads as a lone CR followed by a pair, so two again.
  struct Case {
    const char* put;
    const char* desktop;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"a\nb", "a\nb"}, {"a\rb\r", "a\nb\n"},
      {"a\n\rb", "a\n\nb"},       {"\r\r\n", "\n\n"},  {"no break", "no break"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put);
    Clipboard()->SetAsText(c.put);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(c.desktop));
  }
}

TEST(ClipboardTest, PrivateFormatTravelsBesideTheTextAndKeepsEveryByte) {
  UINT fmt = RegisterClipboardFormat("CodeEdit Control Block Type");
  // Windows numbers registered formats from 0xC000 up. Names match without regard to case, yet the
  // name read back keeps the spelling of the first registration.
  EXPECT_GE(fmt, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("codeedit control block type"), fmt);
  EXPECT_EQ(GetClipboardFormatName(fmt), "CodeEdit Control Block Type");
  std::string text = "ab\r\n"_a + "цд"_a;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));  // once at a time
  EmptyClipboard();
  HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  std::memcpy(GlobalLock(t), text.c_str(), text.size() + 1);
  GlobalUnlock(t);
  // Once this succeeds the clipboard owns the block, so the test must not free it.
  ASSERT_TRUE(SetClipboardData(CF_TEXT, t));
  // The text is 6 bytes in 1251, so the private block is 8: one marker byte, the text and its NUL.
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 2);
  char* p = static_cast<char*>(GlobalLock(b));
  p[0] = 2;  // column mode
  std::memcpy(p + 1, text.c_str(), text.size() + 1);
  GlobalUnlock(b);
  ASSERT_TRUE(SetClipboardData(fmt, b));
  // Bytes opens the clipboard itself, so it has to be closed before the blocks are read back.
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
  std::string block = Bytes(fmt);
  ASSERT_EQ(block.size(), text.size() + 2);
  EXPECT_EQ(block[0], 2);
  EXPECT_EQ(block.substr(1, text.size()), text);
  EXPECT_EQ(block.back(), '\0');
  // The desktop's programs get LF line breaks; the private block above kept
  // its CR LF.
  EXPECT_EQ(Clipboard()->AsText(), "ab\n"_a + "цд"_a);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("ab\nцд"));
  // Another program's copy replaces both.
  QGuiApplication::clipboard()->setText(QStringLiteral("plain"));
  EXPECT_FALSE(IsClipboardFormatAvailable(fmt));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  // Outside an open clipboard nothing is handed out.
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  // Unregistered formats are refused.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL x = GlobalAlloc(GMEM_MOVEABLE, 1);
  EXPECT_EQ(SetClipboardData(0xBEEF, x), nullptr);
  // A refused block still belongs to the caller, unlike the accepted ones above.
  GlobalFree(x);
  CloseClipboard();
}

TEST(ClipboardTest, DroppedFilesArriveWithTheirWholeNames) {
  WNDCLASS wc;
  wc.lpszClassName = "DropTarget";
  RegisterClass(wc);
  std::vector<AnsiString> got;
  TPoint at;
  UINT shortLen = 0;
  HWND h = CreateWindowWithProc(0, "DropTarget", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                                nullptr, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                  if (m == WM_DROPFILES) {
                                    auto d = reinterpret_cast<HDROP>(wp);
                                    // The index 0xFFFFFFFF asks for the number of files instead of
                                    // a name.
                                    UINT n = DragQueryFile(d, 0xFFFFFFFF, nullptr, 0);
                                    for (UINT i = 0; i < n; ++i) got.push_back(DragQueryFileName(d, i));
                                    char small[8];
                                    // Eight bytes with the closing NUL leave room for 7 characters
                                    // of the long name, the count checked below.
                                    shortLen = DragQueryFile(d, 0, small, sizeof small);
                                    DragQueryPoint(d, &at);
                                    // This releases the drop's data, so the queries have to come
                                    // before it.
                                    DragFinish(d);
                                    return 0;
                                  }
                                  return DefWindowProc(w, m, wp, lp);
                                });
  // At 318 characters the name is longer than the 260 of MAX_PATH, so a fixed buffer of that size
  // would cut it.
  AnsiString longName = "/tmp/" + AnsiString(300, 'x') + "/Документ.php"_a;
  // Not accepting files: nothing arrives.
  guitest::DropFiles(h, 5, 5, {"/tmp/a.txt"});
  guitest::RunUntilIdle();
  EXPECT_TRUE(got.empty());
  DragAcceptFiles(h, true);
  // A backslash inside a name stays part of it.
  const AnsiString backslashName = FromNativePath("/tmp/a\\b.php");
  guitest::DropFiles(h, 30, 40, {longName, "/tmp/b c.txt", backslashName});
  guitest::RunUntilIdle();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], longName);
  EXPECT_EQ(got[1], "/tmp/b c.txt");
  // Compared in its native form, the one in which the name was given to FromNativePath.
  EXPECT_EQ(ToNativePath(got[2]), "/tmp/a\\b.php");
  EXPECT_EQ(shortLen, 7u);
  EXPECT_EQ(at, Point(30, 40));
  // The window procedure holds references to this test's locals, so the window goes while they
  // still exist.
  DestroyWindow(h);
}

}  // namespace
