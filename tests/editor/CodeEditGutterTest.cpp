/*
 * Checks the editor's option objects for selection colours, gutter and bookmarks: their defaults,
 * how setters limit values, and when OnChange fires. Most tests build a fresh object, attach a
 * Counter to OnChange, call setters and compare the number of events with the number of real
 * changes. The gutter tests also work through digit counts, number formatting and pixel width,
 * where several options act together. The bookmark test follows an image list from assignment to
 * deletion through its owner's notifications.
 */
#include "editor/CodeEditGutter.h"

#include <gtest/gtest.h>

// The GUI layer's image list, reduced to what the bookmark options rely on:
// it is a component. (This test does not link the GUI layer.)
class TCustomImageList : public TComponent {
public:
  using TComponent::TComponent;
};

namespace {

struct Counter {
  int count = 0;
  TObject* last = nullptr;
  // The handler keeps a pointer to this Counter, so the Counter must stay alive and in place for
  // as long as events can fire.
  TNotifyEvent Event() {
    return [this](TObject* s) {
      ++count;
      last = s;
    };
  }
};

TEST(CodeSelectedColor, DefaultsWritersAssign) {
  TCodeSelectedColor c;
  EXPECT_EQ(c.Background(), static_cast<TColor>(0xFF00000D));
  EXPECT_EQ(c.Foreground(), static_cast<TColor>(0xFF00000E));
  Counter n;
  c.OnChange = n.Event();
  // This is already the background, so the setter must stay silent; the two real changes below
  // account for the count of 2.
  c.SetBackground(clHighlight);
  EXPECT_EQ(n.count, 0);
  c.SetBackground(clRed);
  c.SetForeground(clBlue);
  EXPECT_EQ(n.count, 2);
  EXPECT_EQ(n.last, &c);

  TCodeSelectedColor d;
  d.Assign(&c);
  EXPECT_EQ(d.Background(), clRed);
  EXPECT_EQ(d.Foreground(), clBlue);
  // Drops the two events counted above so that only those raised by Assign remain.
  n.count = 0;
  c.Assign(&d);  // copies and fires once, whatever differed
  EXPECT_EQ(n.count, 1);
}

TEST(CodeGutter, Defaults) {
  TCodeGutter g;
  EXPECT_EQ(g.Font()->Name(), "Courier New");
  EXPECT_EQ(g.Font()->Size(), 8);
  EXPECT_TRUE(g.Font()->Style().Empty());
  EXPECT_EQ(g.Color(), static_cast<TColor>(0xFF00000F));
  EXPECT_EQ(g.BorderColor(), static_cast<TColor>(0xFF000005));
  EXPECT_EQ(g.Width(), 30);
  EXPECT_FALSE(g.ShowLineNumbers());
  EXPECT_EQ(g.DigitCount(), 4);
  EXPECT_FALSE(g.LeadingZeros());
  EXPECT_FALSE(g.ZeroStart());
  EXPECT_EQ(g.LeftOffset(), 16);
  EXPECT_EQ(g.RightOffset(), 2);
  EXPECT_EQ(g.Cursor(), crDefault);
  EXPECT_TRUE(g.Visible());
  EXPECT_TRUE(g.UseFontStyle());
  EXPECT_FALSE(g.AutoSize());
  EXPECT_EQ(g.AutoSizeDigits(), 4);
  EXPECT_EQ(g.BorderStyle(), TCodeGutterBorderStyle::gbsMiddle);
  EXPECT_EQ(g.LineNumberStart(), 1);
  EXPECT_FALSE(g.Gradient());
  EXPECT_EQ(g.GradientStartColor(), clWindow);
  EXPECT_EQ(g.GradientEndColor(), clBtnFace);
  EXPECT_EQ(g.GradientSteps(), 48);
}

// Each row applies a setter and reads one property back as an int, booleans included, so a single
// table can cover clamping as well as side effects on other properties. DigitCount is held within
// 2 to 12, for example.
TEST(CodeGutter, Limits) {
  struct {
    const char* what;
    std::function<void(TCodeGutter&)> set;
    std::function<int(const TCodeGutter&)> get;
    int expected;
  } cases[] = {
      {"DigitCount 20", [](auto& g) { g.SetDigitCount(20); }, [](auto& g) { return g.DigitCount(); }, 12},
      {"DigitCount 1", [](auto& g) { g.SetDigitCount(1); }, [](auto& g) { return g.DigitCount(); }, 2},
      {"DigitCount resets digits in use", [](auto& g) { g.SetDigitCount(7); },
       [](auto& g) { return g.AutoSizeDigits(); }, 7},
      {"Width -5", [](auto& g) { g.SetWidth(-5); }, [](auto& g) { return g.Width(); }, 0},
      {"LeftOffset -1", [](auto& g) { g.SetLeftOffset(-1); }, [](auto& g) { return g.LeftOffset(); }, 0},
      {"RightOffset -1", [](auto& g) { g.SetRightOffset(-1); }, [](auto& g) { return g.RightOffset(); }, 0},
      {"GradientSteps 0", [](auto& g) { g.SetGradientSteps(0); }, [](auto& g) { return g.GradientSteps(); }, 2},
      {"LineNumberStart -3", [](auto& g) { g.SetLineNumberStart(-3); },
       [](auto& g) { return g.LineNumberStart(); }, 0},
      {"LineNumberStart -3 turns ZeroStart on", [](auto& g) { g.SetLineNumberStart(-3); },
       [](auto& g) { return int(g.ZeroStart()); }, 1},
      {"LineNumberStart 5 turns ZeroStart off",
       [](auto& g) {
         // ZeroStart is off by default, so it is switched on first; otherwise the row would pass
         // even if SetLineNumberStart left it alone.
         g.SetZeroStart(true);
         g.SetLineNumberStart(5);
       },
       [](auto& g) { return int(g.ZeroStart()); }, 0},
  };
  for (const auto& c : cases) {
    // A new gutter for each row keeps one row's settings from leaking into the next.
    TCodeGutter g;
    c.set(g);
    EXPECT_EQ(c.get(g), c.expected) << c.what;
  }
}

TEST(CodeGutter, ChangeEvents) {
  TCodeGutter g;
  Counter n;
  g.OnChange = n.Event();
  // Width 30 and digit count 4 are the defaults, so neither call counts as a change.
  g.SetWidth(30);
  g.SetDigitCount(4);
  g.SetDigitCount(1);  // 2
  EXPECT_EQ(n.count, 1);
  // The setter compares after clamping: 0 becomes 2, which is the value already stored.
  g.SetDigitCount(0);  // 2 again: nothing
  EXPECT_EQ(n.count, 1);
  // The border style fires even for its current value.
  g.SetBorderStyle(TCodeGutterBorderStyle::gbsMiddle);
  EXPECT_EQ(n.count, 2);
  // A change of the font reaches the gutter's listeners.
  g.Font()->SetSize(12);
  EXPECT_EQ(n.count, 3);
  EXPECT_EQ(n.last, &g);
  TFont f;
  f.SetName("Arial");
  // The gutter copies the settings into its own font instead of keeping the pointer, so the caller
  // still owns f. The whole copy raises one event.
  g.SetFont(&f);
  EXPECT_EQ(g.Font()->Name(), "Arial");
  EXPECT_NE(g.Font(), &f);
  EXPECT_EQ(n.count, 4);
}

TEST(CodeGutter, AutoSizeDigitCount) {
  struct {
    int lines;
    bool zeroStart;
    int start;
    // The digits must fit the last number shown, which is lines + start - 1, or one less than the
    // line count with ZeroStart. So 9992 lines from 10 end at 10001 and need 5 digits, while 10000
    // lines from zero end at 9999 and need 4. DigitCount is the minimum, which is why 12 lines
    // still give 4.
    int expected;
  } cases[] = {
      {123456, false, 1, 6}, {12, false, 1, 4}, {9999, false, 1, 4},
      {10000, false, 1, 5},  {10000, true, 0, 4}, {9992, false, 10, 5},
  };
  for (const auto& c : cases) {
    TCodeGutter g;
    g.SetShowLineNumbers(true);
    g.SetAutoSize(true);
    g.SetLineNumberStart(c.start);
    // Has to follow SetLineNumberStart, because that setter switches ZeroStart on or off by itself
    // and would overwrite the row's value.
    g.SetZeroStart(c.zeroStart);
    // Attached only after the setup, so the events from the setters above are not counted.
    Counter n;
    g.OnChange = n.Event();
    g.AutoSizeDigitCount(c.lines);
    EXPECT_EQ(g.AutoSizeDigits(), c.expected) << c.lines;
    // An event is due only when the digits move away from the initial 4.
    EXPECT_EQ(n.count, c.expected != 4 ? 1 : 0) << c.lines;
  }
  // Without AutoSize (or numbers, or visibility) the digits are DigitCount.
  TCodeGutter g;
  g.SetShowLineNumbers(true);
  g.SetAutoSize(true);
  g.AutoSizeDigitCount(1000000);
  EXPECT_EQ(g.AutoSizeDigits(), 7);
  g.SetVisible(false);
  Counter n;
  g.OnChange = n.Event();
  // With the gutter hidden the line count is ignored: the digits end at DigitCount, not 7, and
  // this call raises no event.
  g.AutoSizeDigitCount(1000000);
  EXPECT_EQ(g.AutoSizeDigits(), 4);
  EXPECT_EQ(n.count, 0);
}

TEST(CodeGutter, FormatLineNumberAndWidth) {
  TCodeGutter g;
  EXPECT_EQ(g.FormatLineNumber(7), "   7");
  g.SetLeadingZeros(true);
  EXPECT_EQ(g.FormatLineNumber(7), "0007");
  // DigitCount is a minimum width, so a longer number is printed whole and not cut.
  EXPECT_EQ(g.FormatLineNumber(123456), "123456");
  g.SetLeadingZeros(false);
  g.SetLineNumberStart(10);
  EXPECT_EQ(g.FormatLineNumber(7), "  16");
  // Back to 1 before ZeroStart goes on, since the reverse order would turn ZeroStart off again.
  g.SetLineNumberStart(1);
  g.SetZeroStart(true);
  EXPECT_EQ(g.FormatLineNumber(7), "   6");

  g.SetLeftOffset(1);
  g.SetRightOffset(3);
  g.SetDigitCount(5);
  EXPECT_EQ(g.RealGutterWidth(8), 30);  // numbers off: Width
  g.SetShowLineNumbers(true);
  // Left offset 1, right offset 3, five digits of 8 pixels each, and 2 more pixels make 46. The
  // fixed Width plays no part once numbers are shown.
  EXPECT_EQ(g.RealGutterWidth(8), 1 + 3 + 40 + 2);
  g.SetVisible(false);
  // Visibility overrides the rest: a hidden gutter takes no room even with line numbers on.
  EXPECT_EQ(g.RealGutterWidth(8), 0);
}

TEST(CodeGutter, AssignCopiesEverythingAndFiresOnce) {
  TCodeGutter a, b;
  // Every value set on b differs from its default, so a property that Assign forgot to copy would
  // show up below.
  b.Font()->SetName("Arial");
  b.SetColor(clRed);
  b.SetBorderColor(clBlue);
  b.SetWidth(44);
  b.SetShowLineNumbers(true);
  b.SetDigitCount(6);
  b.SetLeadingZeros(true);
  // Also turns ZeroStart on, which is why that flag is expected in the copy without being set
  // here.
  b.SetLineNumberStart(0);
  b.SetLeftOffset(3);
  b.SetRightOffset(4);
  b.SetCursor(crHandPoint);
  b.SetUseFontStyle(false);
  b.SetAutoSize(true);
  b.SetBorderStyle(TCodeGutterBorderStyle::gbsRight);
  b.SetGradient(true);
  b.SetGradientStartColor(clLime);
  b.SetGradientEndColor(clAqua);
  b.SetGradientSteps(7);
  b.SetVisible(false);
  Counter n;
  a.OnChange = n.Event();
  a.Assign(&b);
  EXPECT_EQ(n.count, 1);
  EXPECT_EQ(a.Font()->Name(), "Arial");
  EXPECT_EQ(a.Color(), clRed);
  EXPECT_EQ(a.BorderColor(), clBlue);
  EXPECT_EQ(a.Width(), 44);
  EXPECT_TRUE(a.ShowLineNumbers());
  EXPECT_EQ(a.DigitCount(), 6);
  // Setting DigitCount also set the digits in use, so this is 6 although AutoSizeDigitCount was
  // never called.
  EXPECT_EQ(a.AutoSizeDigits(), 6);
  EXPECT_TRUE(a.LeadingZeros());
  EXPECT_TRUE(a.ZeroStart());
  EXPECT_EQ(a.LineNumberStart(), 0);
  EXPECT_EQ(a.LeftOffset(), 3);
  EXPECT_EQ(a.RightOffset(), 4);
  EXPECT_EQ(a.Cursor(), crHandPoint);
  EXPECT_FALSE(a.UseFontStyle());
  EXPECT_TRUE(a.AutoSize());
  EXPECT_EQ(a.BorderStyle(), TCodeGutterBorderStyle::gbsRight);
  EXPECT_TRUE(a.Gradient());
  EXPECT_EQ(a.GradientStartColor(), clLime);
  EXPECT_EQ(a.GradientEndColor(), clAqua);
  EXPECT_EQ(a.GradientSteps(), 7);
  EXPECT_FALSE(a.Visible());
  TCodeSelectedColor other;
  // A source of another class is refused with an exception, not partly copied or ignored.
  EXPECT_THROW(a.Assign(&other), EConvertError);
}

// An owner that records the free notifications it receives.
class TOwner : public TComponent {
public:
  using TComponent::TComponent;
  TComponent* removed = nullptr;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // The base class runs first so that its own bookkeeping for components stays intact.
    TComponent::Notification(AComponent, Operation);
    // Insertions arrive through the same method, so only removals are recorded.
    if (Operation == TOperation::opRemove) removed = AComponent;
  }
};

TEST(CodeBookMarkOpt, DefaultsWritersAndImages) {
  TOwner owner(nullptr);
  TCodeBookMarkOpt o(&owner);
  EXPECT_EQ(o.BookmarkImages(), nullptr);
  EXPECT_TRUE(o.DrawBookmarksFirst());
  EXPECT_TRUE(o.EnableKeys());
  EXPECT_TRUE(o.GlyphsVisible());
  EXPECT_EQ(o.LeftMargin(), 2);
  EXPECT_EQ(o.Xoffset(), 12);
  EXPECT_EQ(o.Owner(), &owner);

  Counter n;
  o.OnChange = n.Event();
  // 12 is the default, so only the next two calls raise events.
  o.SetXoffset(12);
  o.SetEnableKeys(false);
  o.SetLeftMargin(5);
  EXPECT_EQ(n.count, 2);

  // The list has no owner, so the TOwner can hear of its deletion only because SetBookmarkImages
  // arranged a free notification.
  auto* images = new TCustomImageList(nullptr);
  o.SetBookmarkImages(images);
  EXPECT_EQ(o.BookmarkImages(), images);
  EXPECT_EQ(n.count, 3);
  // The owner hears when the list goes away (and clears the reference).
  delete images;
  EXPECT_EQ(owner.removed, images);
  // TOwner only records the removal, so the test clears the reference itself, before Assign reads
  // it from o.
  o.SetBookmarkImages(nullptr);
  EXPECT_EQ(o.BookmarkImages(), nullptr);

  TCodeBookMarkOpt copy(&owner);
  Counter m;
  copy.OnChange = m.Event();
  copy.Assign(&o);
  EXPECT_EQ(m.count, 1);
  EXPECT_FALSE(copy.EnableKeys());
  EXPECT_EQ(copy.LeftMargin(), 5);
  EXPECT_EQ(copy.Owner(), &owner);
}

}  // namespace
