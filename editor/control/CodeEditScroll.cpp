// The editor control: the scroll-bar messages and the hint that shows the
// line numbers while the vertical thumb is dragged.

#include <algorithm>

#include "editor/control/CodeEdit.h"

namespace {

// Turns Windows scroll-bar messages into calls of SetLeftChar and SetTopLine, and shows a small
// popup with line numbers while the vertical thumb moves. Thumb messages carry a 16-bit position,
// so ranges above MaxScroll are scaled up from 0..32767 while smaller ones use the position as it
// is. The thumb messages set isScrolling_ and SB_ENDSCROLL clears it. ShowScrollHint builds the
// text, has the hint measure it, moves the rectangle to screen coordinates and then shows it.
constexpr int MaxScroll = 32767;

// A small frameless window on top of everything that never takes the focus.
class TCodeScrollHint : public TCustomControl {
public:
  TCodeScrollHint() : TCustomControl(nullptr) { SetVisible(false); }

  void ShowAt(const TRect& ScreenRect, const AnsiString& Text, TColor Color) {
    text_ = Text;
    SetCaption(Text);
    SetColor(Color);
    SetBounds(ScreenRect.Left, ScreenRect.Top, ScreenRect.Width(), ScreenRect.Height());
    // SW_SHOWNA shows the window without activating it, so the editor keeps the focus during the
    // drag. Update then paints the new numbers at once instead of leaving them to a later
    // WM_PAINT.
    ShowWindow(Handle(), SW_SHOWNA);
    Invalidate();
    Update();
  }
  void HideHint() {
    // SB_ENDSCROLL also follows arrow and page clicks, which never show the hint, so there may be
    // no window yet to hide.
    if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  }
  // The size of the hint for a text, measured for a width of MaxWidth.
  TRect CalcHintRect(int MaxWidth, const AnsiString& Text) {
    // Paint assigns the same font, so the measured size fits what is drawn. A text of 100 by 13
    // pixels gives 106 by 15.
    Canvas()->Font()->Assign(Font());
    TSize sz = Canvas()->TextExtent(Text);
    return TRect{0, 0, std::min(MaxWidth, sz.cx + 6), sz.cy + 2};
  }
  const AnsiString& HintText() const { return text_; }

protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    // The style is replaced outright, not added to. As a popup without a parent the window is
    // placed in screen coordinates.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
    Params.WinClassName = "TCodeScrollHint";
  }
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
    c->Font()->Assign(Font());
    c->TextOut(2, 0, text_);
  }

private:
  AnsiString text_;
};

// Shared by every editor, made on first use and kept for the process.
TCodeScrollHint* ScrollHint() {
  static TCodeScrollHint* hint = new TCodeScrollHint();
  return hint;
}

}  // namespace

void TCustomCodeEdit::WMHScroll(TMessage& Message) {
  int code = LOWORD(Message.WParam);
  int pos = HIWORD(Message.WParam);
  // With eoScrollByOneLess a window of 80 columns pages by 79, so one column of the previous page
  // stays in view.
  int page = charsInWindow_ - (options_.Contains(eoScrollByOneLess) ? 1 : 0);
  switch (code) {
    case SB_LEFT: SetLeftChar(1); break;
    case SB_RIGHT:
      if (options_.Contains(eoScrollPastEol))
        SetLeftChar(maxScrollWidth_ - charsInWindow_ + 1);
      else
        SetLeftChar(WidestColumns());
      break;
    case SB_LINERIGHT: SetLeftChar(leftChar_ + 1); break;
    case SB_LINELEFT: SetLeftChar(leftChar_ - 1); break;
    case SB_PAGERIGHT: SetLeftChar(leftChar_ + page); break;
    case SB_PAGELEFT: SetLeftChar(leftChar_ - page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      isScrolling_ = true;
      const Int64 width = options_.Contains(eoScrollPastEol) ? maxScrollWidth_ : std::max<Int64>(WidestColumns(), 1);
      SetLeftChar(width > MaxScroll ? ScaledRound(width, pos, MaxScroll) : pos);
      break;
    }
    case SB_ENDSCROLL: isScrolling_ = false; break;
    default: break;
  }
  Message.Result = 0;
  if (OnScroll) OnScroll(this, sbHorizontal);
}

AnsiString TCustomCodeEdit::ScrollHintText() const {
  if (scrollHintFormat_ == shfTopLineOnly) return Format("Top Line: %d", {RowToLine(topLine_)});
  // A window reaching past the end is cut to the last row: top row 90 with 20 rows in the window
  // and 100 rows in the text gives 100, not 109. Rows become line numbers only after this.
  int last = std::min(topLine_ + linesInWindow_ - 1, std::max(1, DisplayLineCount()));
  return Format("%d - %d", {RowToLine(topLine_), RowToLine(last)});
}

void TCustomCodeEdit::WMVScroll(TMessage& Message) {
  int code = LOWORD(Message.WParam);
  int pos = HIWORD(Message.WParam);
  int page = linesInWindow_ - (options_.Contains(eoScrollByOneLess) ? 1 : 0);
  int rows = DisplayLineCount();
  switch (code) {
    case SB_TOP: SetTopLine(1); break;
    case SB_BOTTOM: SetTopLine(rows); break;
    case SB_LINEDOWN: SetTopLine(topLine_ + 1); break;
    case SB_LINEUP: SetTopLine(topLine_ - 1); break;
    case SB_PAGEDOWN: SetTopLine(topLine_ + page); break;
    case SB_PAGEUP: SetTopLine(topLine_ - page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      isScrolling_ = true;
      // With 100000 rows and 50 in the window, position 16384 gives 100049 * 16384 / 32767, row
      // 50026. MulDiv keeps the product in 64 bits, where an int could overflow.
      SetTopLine(rows > MaxScroll ? MulDiv(linesInWindow_ + rows - 1, pos, MaxScroll) : pos);
      if (options_.Contains(eoShowScrollHint)) ShowScrollHint(true);
      break;
    case SB_ENDSCROLL:
      isScrolling_ = false;
      if (options_.Contains(eoShowScrollHint)) ShowScrollHint(false);
      break;
    default: break;
  }
  Message.Result = 0;
  Update();
  if (OnScroll) OnScroll(this, sbVertical);
}

void TCustomCodeEdit::ShowScrollHint(bool Show) {
  TCodeScrollHint* hint = ScrollHint();
  if (!Show) {
    hint->HideHint();
    return;
  }
  AnsiString s = ScrollHintText();
  TRect rc = hint->CalcHintRect(200, s);
  TPoint pt;
  if (options_.Contains(eoScrollHintFollows)) {
    int button = GetSystemMetrics(SM_CYVSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Handle(), SB_VERT, &si);
    int track = si.nMax > 0 ? static_cast<int>(static_cast<long long>(si.nTrackPos) *
                                               (ClientHeight() - button * 2) / si.nMax)
                            : 0;
    pt = ClientToScreen(TPoint{ClientWidth() - rc.Right - 4, rc.Height() / 2 + track - 2});
  } else {
    pt = ClientToScreen(TPoint{ClientWidth() - rc.Right - 4, 10});
  }
  rc = TRect{pt.X, pt.Y, pt.X + rc.Width(), pt.Y + rc.Height()};
  hint->ShowAt(rc, s, scrollHintColor_);
}
