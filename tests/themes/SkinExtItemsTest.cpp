// Themed edit, drop-down, combo-box and label items: completion typed key
// by key into the real edit window (auto-repeat and keys pressed before
// the focus came included), password circles painted and masked, the
// disabled look, the image inside the box, sizes from the theme's metrics,
// the list and the text kept in step, and the older stored properties.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Filer.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WideText.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"
#include "themes/SkinStripesTheme.h"
#include "themes/SkinThemes.h"
#include "themes/SkinUtils.h"
#include "tests/themes/SkinTestBar.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarToolbar.h"

namespace {

// Writes down what the edit frames and images are painted with.
struct Seen {
  // One entry is added here and one in frameItems for the same painting, so equal indexes, and
  // back() on both, speak of the same edit frame. The images are written down apart and have their
  // own count.
  std::vector<TSkinEditFrameInfo> frames;
  std::vector<TSkinItemInfo> frameItems;
  std::vector<TSkinItemInfo> images;
};
// Global because the theme is made by a factory handed to Start, which leaves the tests no pointer
// to it. It gathers over all paintings, so a test empties it right before the painting it wants to
// look at.
Seen g_seen;

class RecordingTheme : public TSkinStripesTheme {
public:
  using TSkinStripesTheme::TSkinStripesTheme;
  // Records first and then paints as the base theme does, so tests that look at pixels see the
  // real frame.
  void PaintEditFrame(HDC DC, const TRect& R, const TSkinItemInfo& I, const TSkinEditFrameInfo& E) override {
    g_seen.frames.push_back(E);
    g_seen.frameItems.push_back(I);
    TSkinStripesTheme::PaintEditFrame(DC, R, I, E);
  }
  void PaintImage(HDC DC, const TRect& R, const TSkinItemInfo& I, TCustomImageList* L, int Index) override {
    g_seen.images.push_back(I);
    TSkinStripesTheme::PaintImage(DC, R, I, L, Index);
  }
};

class SkinExtItemsTest : public SkinTestBar {
protected:
  void SetUp() override {
    // The images are given to the bar before it is shown, and the records are emptied last, so
    // paintings caused by the showing do not count in a test.
    Start("RecordingEdit", CreateSkinTheme<RecordingTheme>);
    images = guitest::SolidImageList(form, clRed);
    bar->SetImages(images);
    Show();
    g_seen = Seen{};
  }
  TSkinComboBoxItem* Fonts() {
    auto* combo = new TSkinComboBoxItem(form);
    combo->SetEditWidth(150);
    // The order matters: 0 Courier, 1 Arial Black, 2 Arial, 3 Times. "Arial Black" stands before
    // "Arial", so a completion that took the first match instead of the shortest would be noticed.
    // The tests on the list use these indexes.
    for (const char16_t* f : {u"Courier", u"Arial Black", u"Arial", u"Times"}) combo->Lines()->Add(f);
    bar->Items()->Add(combo);
    guitest::RunUntilIdle();
    return combo;
  }
  TSkinEditItemViewer* ViewerOf(TBarCustomItem* item) {
    // Pending messages run first, so a layout change just requested is done before the viewer is
    // looked up. The cast gives null for a viewer of another class, which the callers check.
    guitest::RunUntilIdle();
    return dynamic_cast<TSkinEditItemViewer*>(bar->View()->Find(item));
  }
  // Clicks the item's box and runs the step in the edit loop with the edit
  // window; the step's last one calls Finish.
  void Editing(TBarCustomItem* item, const std::function<void(TSkinEditItemViewer*, HWND)>& step) {
    TSkinEditItemViewer* v = ViewerOf(item);
    // A failed ASSERT leaves this helper but not the test that called it. The test goes on with
    // the starting values of its variables and its own checks then fail too.
    ASSERT_NE(v, nullptr);
    TRect box;
    v->GetEditRect(box);
    // Six pixels in from the left of the box and at half its height: on the text, away from the
    // drop-down button at the right end.
    guitest::Click(bar->Handle(), box.Left + 6, (box.Top + box.Bottom) / 2);
    // The step is queued before the messages run, so it is carried out while the edit loop is
    // active. [=] copies the function and the viewer pointer into the queued step.
    guitest::Then([=] {
      HWND edit = v->EditWnd();
      ASSERT_NE(edit, nullptr);
      step(v, edit);
    });
    guitest::RunUntilIdle();
  }
  // Ends the editing with a key, then the menu loop.
  void Finish(HWND edit, Word key = VK_ESCAPE) {
    // The window may be gone already if an earlier key ended the editing. The second key is
    // queued, so the state is looked at after the first one has worked, and Escape is sent just
    // when the bar is still in its menu loop.
    if (IsWindow(edit)) guitest::Key(edit, key);
    guitest::Then([this] {
      if (bar->View()->State.Contains(vsModal)) guitest::Key(bar->Handle(), VK_ESCAPE);
    });
  }
  static AnsiString EditText(HWND edit) { return GetWindowText(edit); }
  static std::pair<int, int> Selection(HWND edit) {
    DWORD a = 0, b = 0;
    // The message fills in both ends: the start and the position after the last selected
    // character. Without a selection the two are equal.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
  // Text pixels: grey (red, green and blue alike) and darker than the
  // frame, whatever the smoothing of the glyphs' edges.
  static bool IsText(COLORREF c, int below = 0x80) {
    // A COLORREF has red in the lowest byte. Examples with the default limit: 0x404040 is text,
    // 0x808080 is not (128 is not below 128), and pure red is not, because its channels differ.
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return r == g && g == b && r < below;
  }
  // Runs of columns holding text inside the rectangle (glyphs side by side).
  static int ColumnRuns(const guitest::Pixels& px, const TRect& r) {
    // Counts the changes from a blank column to one with text: columns text, text, blank, text
    // give 2. Glyphs that touch count as one run, so this suits characters with a gap between
    // them.
    int runs = 0;
    bool in = false;
    for (int x = r.Left; x < r.Right; ++x) {
      bool has = false;
      for (int y = r.Top; y < r.Bottom && !has; ++y) has = IsText(px.At(x, y));
      if (has && !in) ++runs;
      in = has;
    }
    return runs;
  }
  // The viewer painted alone: the leftmost column of text and the darkest
  // text pixel (-1 and 0x100 without text).
  std::pair<int, int> PaintedText(TSkinEditItemViewer* v) {
    TBitmap b;
    const TRect r{0, 0, v->BoundsRect.Width(), v->BoundsRect.Height()};
    b.SetSize(r.Width(), r.Height());
    // Painted at 0,0 of a bitmap of the viewer's own size, so the column returned is counted from
    // the viewer's left edge and not from the bar's.
    v->Paint(b.Canvas(), r, false, false, false);
    HDC dc = b.Canvas()->Handle();
    int left = -1, darkest = 0x100;
    for (int x = 0; x < r.Width(); ++x)
      for (int y = 3; y < r.Height() - 3; ++y) {
        const COLORREF c = GetPixel(dc, x, y);
        // The limit is higher than the default, so lighter grey pixels at the edges of glyphs
        // count too. The three rows at the top and at the bottom are not looked at, which keeps
        // the frame's lines there out.
        if (!IsText(c, 0xA0)) continue;
        // The columns are scanned from left to right, so the first hit is the leftmost one, while
        // the darkest value goes on being gathered over the whole area.
        if (left < 0) left = x;
        darkest = std::min(darkest, static_cast<int>(c & 0xFF));
      }
    return {left, darkest};
  }
  TImageList* images = nullptr;
};

TEST_F(SkinExtItemsTest, CompletionPicksTheShortestLine) {
  TSkinComboBoxItem* combo = Fonts();
  struct Case {
    const char16_t* typed;
    bool changed;
    const char16_t* result;
  };
  // "ar" fits both Arial lines and the shorter wins. "ARIAL B" takes the letters' case from the
  // line. The empty text stays empty although every line begins with it, and a text that is
  // already a whole line, or longer than the lines it resembles, reports no change.
  const Case cases[] = {
      {u"ar", true, u"Arial"},          {u"ARIAL B", true, u"Arial Black"}, {u"", false, u""},
      {u"x", false, u"x"},              {u"Arial", false, u"Arial"},        {u"cour", true, u"Courier"},
      {u"Arial Black!", false, u"Arial Black!"},
  };
  for (const Case& c : cases) {
    // The function completes its argument in place, so each case works on a string of its own, and
    // both the answer and the text left behind are checked.
    WideString text = c.typed;
    EXPECT_EQ(combo->AutoCompleteText(text), c.changed) << WideToAnsi(c.typed);
    EXPECT_EQ(text, WideString(c.result)) << WideToAnsi(c.typed);
  }
  // Without AutoComplete the combo box completes nothing either.
  combo->SetAutoComplete(false);
  WideString off = u"ar";
  EXPECT_FALSE(combo->AutoCompleteText(off));
  EXPECT_EQ(off, WideString(u"ar"));
  // A plain edit item completes nothing.
  TSkinEditItem plain(nullptr);
  WideString t = u"ar";
  EXPECT_FALSE(plain.AutoCompleteText(t));
}

TEST_F(SkinExtItemsTest, TypingCompletesKeyByKey) {
  TSkinComboBoxItem* combo = Fonts();
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  // The text and the selection after each stage of typing. They are gathered here and compared
  // after the loop, when the editing has ended.
  std::vector<std::pair<AnsiString, std::pair<int, int>>> seen;
  Editing(
      combo,
      [&](TSkinEditItemViewer*, HWND edit) {
        // A key released that went down before the edit had the focus.
        guitest::KeyUp(edit, 'Q');
        guitest::Type(edit, "a");
        // Each reading is nested in the one before, so the keys sent so far have been handled when
        // it runs. The window handle is copied because the step's parameter is gone by then; the
        // captured locals of the test are still alive.
        guitest::Then([&, edit] {
          seen.push_back({EditText(edit), Selection(edit)});
          guitest::Type(edit, "r");
          guitest::Then([&, edit] {
            seen.push_back({EditText(edit), Selection(edit)});
            guitest::Type(edit, "IAL B");
            guitest::Then([&, edit] {
              seen.push_back({EditText(edit), Selection(edit)});
              Finish(edit, VK_RETURN);
            });
          });
        });
      });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "Arial");
  // One letter typed, "Arial" has five: the added part from 1 to 5 is selected, so the next key
  // replaces it. After "r" the selection starts at 2 in the same way.
  EXPECT_EQ(seen[0].second, (std::pair<int, int>{1, 5}));
  EXPECT_EQ(seen[1].first, "Arial");
  EXPECT_EQ(seen[1].second, (std::pair<int, int>{2, 5}));
  EXPECT_EQ(seen[2].first, "Arial Black");
  // Seven characters are typed by now, "arIAL B", and the line has eleven. The text shows the
  // line's own spelling, not the mixed case that was typed.
  EXPECT_EQ(seen[2].second, (std::pair<int, int>{7, 11}));
  EXPECT_EQ(combo->Text(), WideString(u"Arial Black"));
  // 1 + 1 + 5 keys were typed and each changes the text at least once. The check is a lower bound,
  // so further notifications, such as one at Enter, do no harm.
  EXPECT_GE(changes, 7);
}

TEST_F(SkinExtItemsTest, HeldKeyThenBackspaceDoesNotComplete) {
  TSkinComboBoxItem* combo = Fonts();
  // The one line that begins with "B", so "B" completes to it at once and each further "a" agrees
  // with it.
  combo->Lines()->Add(u"Baaaa");
  AnsiString held, afterBack;
  int down = -1;
  Editing(combo, [&](TSkinEditItemViewer* v, HWND edit) {
    guitest::Type(edit, "B");
    // One press and two repeats type three letters, "Baaa", and the completion adds the last "a"
    // as the selected part. Three key-down messages are answered by a single key-up.
    guitest::KeyDown(edit, 'A');
    guitest::KeyRepeat(edit, 'A');
    guitest::KeyRepeat(edit, 'A');
    guitest::KeyUp(edit, 'A');
    guitest::Then([&, v, edit] {
      held = EditText(edit);
      // The repeats must not count as keys of their own: if they did, 3 down and 1 up would leave
      // 2 and not the 0 expected below.
      down = v->KeysDown();
      guitest::Key(edit, VK_BACK);
      guitest::Then([&, edit] {
        afterBack = EditText(edit);
        Finish(edit);
      });
    });
  });
  EXPECT_EQ(held, "Baaaa");
  EXPECT_EQ(down, 0);
  // The deleted completion stays deleted.
  EXPECT_EQ(afterBack, "Baaa");
}

TEST_F(SkinExtItemsTest, PasswordShowsCirclesAndMasksTheEditWindow) {
  EXPECT_EQ(SkinPasswordChar(), u'\u25CF');
  auto* item = new TSkinEditItem(form);
  item->SetEditWidth(120);
  item->SetPassword(true);
  item->SetText(u"abcde");
  bar->Items()->Add(item);
  TSkinEditItemViewer* v = ViewerOf(item);
  ASSERT_NE(v, nullptr);
  // Painted: five circles in the window-text colour.
  const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
  TRect box;
  v->GetEditRect(box);
  // The box is taken in by three pixels on each side, so the frame does not add runs. There are
  // gaps between the circles, so five letters give five runs.
  EXPECT_EQ(ColumnRuns(px, TRect{box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3}), 5);
  // Typed into the edit window: a Unicode window masking with the same
  // character.
  AnsiString typed;
  int maskChar = 0;
  bool unicode = false;
  Editing(item, [&](TSkinEditItemViewer*, HWND edit) {
    // Emptied first, so the text read back consists of the typed keys and not of "abcde" as well.
    SetWindowText(edit, "");
    guitest::Type(edit, "pass!");
    guitest::Then([&, edit] {
      // The mask changes what the edit window paints, not what it holds, so the text read from it
      // is still the plain one.
      typed = EditText(edit);
      maskChar = static_cast<int>(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0));
      unicode = IsWindowUnicode(edit);
      Finish(edit);
    });
  });
  EXPECT_EQ(typed, "pass!");
  EXPECT_EQ(maskChar, 0x25CF);
  EXPECT_TRUE(unicode);
}

TEST_F(SkinExtItemsTest, DisabledItemGreyTextDisabledImageAndButton) {
  auto* combo = new TSkinComboBoxItem(form);
  combo->SetEditWidth(120);
  combo->SetText(u"Grey");
  combo->SetShowImage(true);
  // A valid index into the bar's list, needed together with ShowImage for an image to be painted.
  combo->SetImageIndex(0);
  combo->SetEnabled(false);
  bar->Items()->Add(combo);
  TSkinEditItemViewer* v = ViewerOf(combo);
  ASSERT_NE(v, nullptr);
  g_seen = Seen{};
  // Grey text: its darkest pixel inside the box is the grey-text colour.
  {
    TBitmap b;
    b.SetSize(v->BoundsRect.Width(), v->BoundsRect.Height());
    v->Paint(b.Canvas(), TRect{0, 0, v->BoundsRect.Width(), v->BoundsRect.Height()}, false, false, false);
    TRect box;
    v->GetEditRect(box);
    // The edit rectangle is in the bar's coordinates, while the bitmap begins at the viewer's
    // corner. It is moved by that corner before it is used to look up pixels.
    OffsetRect(box, -v->BoundsRect.Left, -v->BoundsRect.Top);
    int darkest = 0x100;
    for (int x = box.Left + 3; x < box.Right - 3; ++x)
      for (int y = box.Top + 3; y < box.Bottom - 3; ++y) {
        const COLORREF c = GetPixel(b.Canvas()->Handle(), x, y);
        // With the limit 0x100 every grey counts, white included. The minimum then picks the text,
        // since the background is lighter.
        if (IsText(c, 0x100)) darkest = std::min(darkest, static_cast<int>(c & 0xFF));
      }
    // (The glyphs' smoothed edges come within a few levels of it.)
    EXPECT_NEAR(darkest, static_cast<int>(GetSysColor(COLOR_GRAYTEXT) & 0xFF), 12);
  }
  ASSERT_FALSE(g_seen.frames.empty());
  EXPECT_EQ(g_seen.frames.back().RightBtnInfo.ButtonType, 1);
  EXPECT_EQ(g_seen.frames.back().RightBtnInfo.ButtonState, 0x01);
  EXPECT_EQ(g_seen.frames.back().RightBtnWidth, CurrentTheme->GetIntegerMetrics(65));
  // The same 18 pixels by which the text moves to the right when an image is shown; see
  // ShowImageMovesTheTextNotTheWidth.
  EXPECT_EQ(g_seen.frames.back().LeftBtnWidth, 18);
  EXPECT_FALSE(g_seen.frameItems.back().Enabled);
  // Exactly one, because the records were emptied just before the single painting above.
  ASSERT_EQ(g_seen.images.size(), 1u);
  EXPECT_FALSE(g_seen.images[0].Enabled);
  EXPECT_EQ(g_seen.images[0].ViewType, svtToolbar);
  // Enabled and hot: the button's state says hot.
  combo->SetEnabled(true);
  // Emptied again: otherwise the disabled image recorded above would still be there and the last
  // check, that no image reached the theme, would fail.
  g_seen = Seen{};
  TBitmap b;
  b.SetSize(v->BoundsRect.Width(), v->BoundsRect.Height());
  v->Paint(b.Canvas(), TRect{0, 0, v->BoundsRect.Width(), v->BoundsRect.Height()}, true, true, false);
  ASSERT_FALSE(g_seen.frames.empty());
  EXPECT_EQ(g_seen.frames.back().RightBtnInfo.ButtonState, 0x02 | 0x04);
  EXPECT_EQ(g_seen.frameItems.back().HoverKind, 2);
  EXPECT_TRUE(g_seen.images.empty());  // an enabled image is drawn by its list
}

TEST_F(SkinExtItemsTest, ShowImageMovesTheTextNotTheWidth) {
  auto* item = new TSkinEditItem(form);
  item->SetEditWidth(120);
  item->SetText(u"Text");
  item->SetImageIndex(0);
  bar->Items()->Add(item);
  TSkinEditItemViewer* v = ViewerOf(item);
  ASSERT_NE(v, nullptr);
  // Taken before the image is shown. The item's width is fixed by SetEditWidth, so the image has
  // to take its room from the text and not widen the item.
  const int width = v->BoundsRect.Width();
  const int plain = PaintedText(v).first;
  EXPECT_GT(plain, 0);
  item->SetShowImage(true);
  // Looking the viewer up again also lets the bar finish its new layout before anything is
  // measured.
  v = ViewerOf(item);
  EXPECT_EQ(v->BoundsRect.Width(), width);
  EXPECT_EQ(PaintedText(v).first, plain + 18);
  TRect withImage;
  v->GetEditRect(withImage);
  EXPECT_EQ(withImage.Left, v->BoundsRect.Left + 18);
}

TEST_F(SkinExtItemsTest, SizesFromTheThemeMetrics) {
  auto* item = new TSkinEditItem(form);
  item->SetEditWidth(90);
  bar->Items()->Add(item);
  TSkinEditItemViewer* v = ViewerOf(item);
  ASSERT_NE(v, nullptr);
  TBitmap b;
  // The bitmap gets the bar's font, so the text metrics used for the expected height are those the
  // viewer works with.
  b.Canvas()->Font()->Assign(bar->View()->GetFont());
  TEXTMETRIC tm{};
  GetTextMetrics(b.Canvas()->Handle(), &tm);
  TSkinTheme* t = CurrentTheme;
  // The height built up by hand: the margins of metrics 62 and 60 above and below, one line of
  // text with its external leading, and one pixel more.
  int h = 2 * (t->GetIntegerMetrics(62) + t->GetIntegerMetrics(60)) + tm.tmHeight + tm.tmExternalLeading + 1;
  // The theme decides whether heights are even or odd, and the height is only ever rounded up.
  // With 21 the even rule gives 22 and the odd rule leaves 21; with 20 they give 20 and 21.
  if (t->GetBooleanMetrics(4)) h += h % 2;
  else h += 1 - h % 2;
  int width = 0, height = 0;
  v->CalcSize(b.Canvas(), width, height);
  EXPECT_EQ(width, 90);
  EXPECT_EQ(height, h);
  TRect margins;
  v->GetEditMargins(margins);
  EXPECT_EQ(margins.Left, t->GetIntegerMetrics(60) + t->GetIntegerMetrics(61));
  EXPECT_EQ(margins.Top, t->GetIntegerMetrics(60) + t->GetIntegerMetrics(62));
  // Styles and the editor's font.
  item->SetAlignment(TAlignment::taRightJustify);
  item->SetPassword(true);
  // The mask leaves the two styles under test, so the edit window's other styles do not matter.
  EXPECT_EQ(v->GetEditControlStyle() & (ES_RIGHT | ES_PASSWORD), DWORD{ES_RIGHT} | DWORD{ES_PASSWORD});
  // The size is a percentage of the bar's font: 200 gives twice its points, as the check below
  // expects.
  item->EditorFontSettings()->SetSize(200);
  const int points = bar->View()->GetFont()->Size();
  EXPECT_EQ(v->GetEditControlFont()->Size(), points * 2);
}

TEST_F(SkinExtItemsTest, ListAndTextKeptInStep) {
  TSkinComboBoxItem* combo = Fonts();
  int itemClicks = 0;
  combo->OnItemClick = [&](TObject*) { ++itemClicks; };
  // Choosing a line by its index copies the line into the text at once. The opposite way waits, as
  // the next check shows.
  combo->List()->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), WideString(u"Arial Black"));
  combo->SetText(u"Times");
  EXPECT_EQ(combo->ItemIndex(), 1);  // set from the text only when the list opens
  // F4 opens the list with the text's line selected; a click on a line
  // chooses it.
  TSkinEditItemViewer* v = ViewerOf(combo);
  int openIndex = -1;
  bool opened = false;
  // Three pixels in from the right edge lies on the drop-down button, so this click opens the list
  // instead of starting the editing.
  guitest::Click(bar->Handle(), v->BoundsRect.Right - 3, v->BoundsRect.Top + 4);
  guitest::Then([&] {
    TBarView* popup = bar->View()->OpenViewerView;
    opened = popup != nullptr;
    if (!popup) return;
    openIndex = combo->ItemIndex();
    auto* lv = dynamic_cast<TSkinCustomListViewer*>(popup->Find(combo->List()));
    if (!lv) return;
    HWND pw = popup->Window()->Handle();
    const TRect b = lv->BoundsRect;
    const int y = b.Top + 2 * lv->ItemHeight() + lv->ItemHeight() / 2;  // "Arial"
    guitest::MouseMove(pw, b.Left + 5, y);
    guitest::Click(pw, b.Left + 5, y);
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(opened);
  EXPECT_EQ(openIndex, 3);
  EXPECT_EQ(combo->Text(), WideString(u"Arial"));
  EXPECT_EQ(itemClicks, 1);
  // Lines changed while closed show at the next opening.
  combo->Lines()->Add(u"Verdana");
  int count = 0;
  guitest::Click(bar->Handle(), v->BoundsRect.Right - 3, v->BoundsRect.Top + 4);
  guitest::Then([&] {
    TBarView* popup = bar->View()->OpenViewerView;
    if (auto* lv = popup ? dynamic_cast<TSkinCustomListViewer*>(popup->Find(combo->List())) : nullptr)
      count = lv->ItemCount();
    // The list is closed first and then the bar's menu loop. The second key is sent even without a
    // list, so the test does not stay in the loop.
    if (popup) guitest::Key(popup->Window()->Handle(), VK_ESCAPE);
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(count, 5);
}

TEST_F(SkinExtItemsTest, F4OpensTheListWhileTyping) {
  TSkinComboBoxItem* combo = Fonts();
  bool opened = false, listSelected = false;
  AnsiString accepted;
  Editing(combo, [&](TSkinEditItemViewer*, HWND edit) {
    SetWindowText(edit, "");
    guitest::Type(edit, "t");
    // F4 has to take over the typed text before it opens the list. "t" is completed to "Times" by
    // then, and this is read from the item, not from the edit window.
    guitest::Key(edit, VK_F4);
    guitest::Then([&] {
      TBarView* popup = bar->View()->OpenViewerView;
      opened = popup != nullptr;
      listSelected = popup && popup->Selected() && popup->Selected()->Item() == combo->List();
      accepted = WideToAnsi(combo->Text());
      if (popup) guitest::Key(popup->Window()->Handle(), VK_ESCAPE);
      guitest::Then([&] {
        if (bar->View()->State.Contains(vsModal)) guitest::Key(bar->Handle(), VK_ESCAPE);
      });
    });
  });
  EXPECT_TRUE(opened);
  EXPECT_TRUE(listSelected);
  EXPECT_EQ(accepted, "Times");  // typed and completed before the list opened
  EXPECT_FALSE(bar->View()->State.Contains(vsModal));
}

TEST_F(SkinExtItemsTest, F4ClosesTheOpenListOfAComboBoxAndADropDown) {
  TSkinComboBoxItem* combo = Fonts();
  auto* drop = new TSkinCustomDropDownItem(form);
  drop->SetEditWidth(80);
  // The drop-down gets an item of its own, so that there is something for F4 to open.
  auto* inside = new TBarCustomItem(form);
  inside->SetCaption(u"&Inside");
  drop->Add(inside);
  bar->Items()->Add(drop);
  guitest::RunUntilIdle();
  for (TBarCustomItem* item : std::vector<TBarCustomItem*>{combo, drop}) {
    SCOPED_TRACE(item == combo ? "combo box" : "drop-down");
    bool opened = false, closed = false, stillInMenu = false;
    TSkinEditItemViewer* v = ViewerOf(item);
    ASSERT_NE(v, nullptr);
    // The item selected from the keyboard: F4 opens its list, F4 in the
    // list closes it and leaves the item selected.
    guitest::Then([&] {
      guitest::Key(bar->Handle(), VK_F4);
      guitest::Then([&] {
        TBarView* popup = bar->View()->OpenViewerView;
        opened = popup != nullptr;
        if (popup) guitest::Key(popup->Window()->Handle(), VK_F4);
        guitest::Then([&] {
          closed = bar->View()->OpenViewerView == nullptr;
          // Closing the list must go back one level and no further: the bar is still in its menu
          // loop and the same viewer is selected.
          stillInMenu = bar->View()->State.Contains(vsModal) && bar->View()->Selected() == v;
          // Alt ends the loop at any depth.
          guitest::Key(bar->Handle(), VK_MENU);
        });
      });
    });
    // This call returns when the loop has ended, so the keys are queued before it and run inside
    // it.
    bar->View()->EnterModalLoop({bmoKeyboard}, v);
    guitest::RunUntilIdle();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(stillInMenu);
    EXPECT_FALSE(bar->View()->State.Contains(vsModal));
  }
}

TEST_F(SkinExtItemsTest, EditItemInAToolBoxPopupHasToolbarSize) {
  auto* drop = new TSkinCustomDropDownItem(form);
  drop->SetEditWidth(100);
  auto* inner = new TSkinEditItem(form);
  inner->SetEditWidth(70);
  // A caption that would need room if the item were laid out as in a menu. The width of 70 at the
  // end shows that it takes none here.
  inner->SetEditCaption(u"Caption");
  drop->Add(inner);
  bar->Items()->Add(drop);
  TSkinEditItemViewer* v = ViewerOf(drop);
  ASSERT_NE(v, nullptr);
  TSkinViewType type = 0;
  int width = 0;
  bool toolbarStyle = false;
  guitest::Click(bar->Handle(), v->BoundsRect.Right - 3, v->BoundsRect.Top + 4);
  guitest::Then([&] {
    TBarView* popup = bar->View()->OpenViewerView;
    if (!popup) return;
    // Asked while the popup is open, since its window belongs to that time. The result is kept for
    // the checks after the loop.
    type = GetWinViewType(popup->Window()->Handle());
    if (auto* iv = dynamic_cast<TSkinEditItemViewer*>(popup->Find(inner))) {
      TBitmap b;
      int h = 0;
      iv->CalcSize(b.Canvas(), width, h);
      toolbarStyle = iv->IsToolbarStyle();
    }
    guitest::Key(popup->Window()->Handle(), VK_ESCAPE);
    guitest::Then([&] {
      if (bar->View()->State.Contains(vsModal)) guitest::Key(bar->Handle(), VK_ESCAPE);
    });
  });
  guitest::RunUntilIdle();
  // The view type carries further bits above the low 16, so these are cut off before the
  // comparison.
  EXPECT_EQ(type & 0xFFFF, svtToolBoxPopup);
  EXPECT_TRUE(toolbarStyle);
  EXPECT_EQ(width, 70);  // no caption area, no image column
}

TEST_F(SkinExtItemsTest, OlderStoredProperties) {
  // "PasswordChar" and "Strings" as older forms stored them.
  TMemoryStream stream;
  {
    TWriter w(stream);
    w.WritePropName("PasswordChar");
    w.WriteString("*");
    w.WritePropName("Strings");
    w.WriteListBegin();
    WriteWideStringProperty(w, u"Arial");
    WriteWideStringProperty(w, u"Tahoma");
    // The first end closes the list of strings, the second the run of properties, where
    // ReadProperties stops. Without the second the reader would look for another name beyond the
    // end of the data.
    w.WriteListEnd();
    w.WriteListEnd();
  }
  stream.SetPosition(0);
  TSkinComboBoxItem combo(nullptr);
  TReader r(stream);
  r.ReadProperties(&combo);
  // The stored mask character is turned into the Password flag; the item has no visible
  // "PasswordChar" setting in these tests.
  EXPECT_TRUE(combo.Password());
  ASSERT_EQ(combo.Lines()->Count(), 2);
  EXPECT_EQ(combo.Lines()->Get(1), WideString(u"Tahoma"));
}

TEST_F(SkinExtItemsTest, LabelSizeAndPainting) {
  auto* label = new TSkinLabelItem(form);
  label->SetCaption(u"&Find:");
  bar->Items()->Add(label);
  guitest::RunUntilIdle();
  TBarItemViewer* v = bar->View()->Find(label);
  TBitmap b;
  b.Canvas()->Font()->Assign(bar->View()->GetFont());
  const int tw = GetTextWidthW(b.Canvas()->Handle(), u"&Find:", true);
  const int th = GetTextHeight(b.Canvas()->Handle());
  EXPECT_EQ(v->BoundsRect.Width(), tw + 1);
  EXPECT_EQ(v->BoundsRect.Height(), th + 1);
  label->SetMargin(3);
  guitest::RunUntilIdle();
  // The margin of 3 counts once on the left and twice on the right: with a text 30 pixels wide, 3
  // + 30 + 6 + 1 = 40.
  EXPECT_EQ(v->BoundsRect.Width(), 3 + tw + 6 + 1);
  // Not selectable: keys and the mouse pass it by.
  EXPECT_FALSE(label->ItemStyle().Contains(isSelectable));
  const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
  // Some pixels must have exactly the theme's text colour for a toolbar item, which shows that the
  // label asks the theme and not the system.
  EXPECT_GT(px.Count(v->BoundsRect, static_cast<COLORREF>(ColorToRGB(CurrentTheme->GetItemTextColor(TSkinItemInfo{svtToolbar, sioToolbarStyle})))), 0);
}

}  // namespace
