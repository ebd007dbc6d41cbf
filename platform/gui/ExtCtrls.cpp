// TTimer on a shared message-only window; panels and images.

#include "platform/gui/ExtCtrls.h"

#include <algorithm>

#include <unordered_map>

// Gives timers, panels and images their behaviour on top of the window layer. Enabled timers with
// a nonzero interval register under an id in one map, and a single hidden window turns WM_TIMER
// into a call on the timer found there. Panel setters store a value, then ask for a realign, a
// repaint or a new window; painting works inwards, each bevel or border shrinking the same
// rectangle until the caption gets what is left. Image changes that can affect the picture or its
// size meet in one handler, which settles transparency before it sizes, repaints and notifies.
struct TimerWindow {
  HWND hwnd = nullptr;
  UINT_PTR next = 1;
  std::unordered_map<UINT_PTR, TTimer*> timers;
  static TimerWindow& Get() {
    // Never deleted, so a timer destroyed late in program exit can still unregister here.
    static auto* t = new TimerWindow;
    if (!t->hwnd) {
      WNDCLASS wc;
      wc.lpszClassName = "TTimerWindow";
      RegisterClass(wc);
      t->hwnd = CreateWindowWithProc(0, "TTimerWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                       if (m == WM_TIMER) {
                                         auto& tw = Get();
                                         auto it = tw.timers.find(w);
                                         // The iterator is not used after the call, so a handler
                                         // may disable its timer and erase this entry.
                                         if (it != tw.timers.end()) it->second->Timer();
                                         return 0;
                                       }
                                       return DefWindowProc(h, m, w, l);
                                     });
    }
    return *t;
  }
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { Update(); }

TTimer::~TTimer() {
  // Cleared first so that Update only unregisters; otherwise it would put a dying object back in
  // the map.
  enabled_ = false;
  Update();
}

void TTimer::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Update();
}

void TTimer::SetInterval(unsigned v) {
  if (interval_ == v) return;
  interval_ = v;
  Update();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

// Drops the old registration and makes a new one, so a new interval starts counting from now. With
// interval 0 the timer stays unregistered although Enabled is still true.
void TTimer::Update() {
  auto& tw = TimerWindow::Get();
  if (id_) {
    KillTimer(tw.hwnd, id_);
    tw.timers.erase(id_);
    id_ = 0;
  }
  if (enabled_ && interval_ > 0) {
    // Ids are not reused: going from 1000 to 250 ms may replace id 1 with id 2, and a message
    // still carrying 1 finds no entry. Counting starts at 1 because 0 in id_ means unregistered.
    id_ = tw.next++;
    tw.timers[id_] = this;
    SetTimer(tw.hwnd, id_, interval_);
  }
}

// ---------------------------------------------------------------------------
// Panels

void Frame3D(TCanvas* canvas, TRect& r, TColor top, TColor bottom, int width) {
  TBrush* brush = canvas->Brush();
  brush->SetStyle(bsSolid);
  auto fill = [&](TRect line, TColor c) {
    brush->SetColor(c);
    canvas->FillRect(line);
  };
  // Stops early once nothing is left inside: a 10 by 10 rectangle with width 20 ends after five
  // rounds.
  for (int i = 0; i < width && r.Right > r.Left && r.Bottom > r.Top; ++i) {
    fill(Rect(r.Left, r.Top, r.Right, r.Top + 1), top);
    fill(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), top);
    // Drawn after the top and left lines, so the shared corner pixels end in the bottom colour.
    fill(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottom);
    fill(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottom);
    InflateRect(r, -1, -1);
  }
}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle().Include(csAcceptsControls);
  ControlStyle().Include(csOpaque);
  ControlStyle().Include(csSetCaption);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

// For settings that move the inner edge: the children need realigning as well as the frame
// repainting.
void TCustomPanel::Changed() {
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut v) {
  if (bevelInner_ == v) return;
  bevelInner_ = v;
  Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut v) {
  if (bevelOuter_ == v) return;
  bevelOuter_ = v;
  Changed();
}

void TCustomPanel::SetBevelWidth(int v) {
  v = std::max(v, 1);
  if (bevelWidth_ == v) return;
  bevelWidth_ = v;
  Changed();
}

void TCustomPanel::SetBorderWidth(int v) {
  v = std::max(v, 0);
  if (borderWidth_ == v) return;
  borderWidth_ = v;
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // The border is a window style that CreateParams sets, so it needs a new window.
  RecreateWnd();
}

void TCustomPanel::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

void TCustomPanel::SetFullRepaint(bool v) { fullRepaint_ = v; }

void TCustomPanel::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  if (borderStyle_ == bsSingle) p.Style |= WS_BORDER;
  // The window keeps its pixels on a resize; Resize repaints when asked to.
  p.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::Resize() {
  if (fullRepaint_) Invalidate();
  TCustomControl::Resize();
}

void TCustomPanel::AdjustClientRect(TRect& r) {
  TCustomControl::AdjustClientRect(r);
  // Must agree with the widths Paint draws. With border 3, bevel width 2 and both bevels on, the
  // inset is 3 + 2 + 2 = 7 on each side; bvSpace counts too.
  int inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  InflateRect(r, -inset, -inset);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    // bvSpace takes the panel's own colour on both sides, leaving a plain gap.
    TColor top = cut == bvLowered ? clBtnShadow : cut == bvRaised ? clBtnHighlight : Color();
    TColor bottom = cut == bvLowered ? clBtnHighlight : cut == bvRaised ? clBtnShadow : Color();
    Frame3D(c, r, top, bottom, bevelWidth_);
  };
  bevel(bevelOuter_);
  Frame3D(c, r, Color(), Color(), borderWidth_);
  bevel(bevelInner_);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  AnsiString text = Caption();
  if (text.empty()) return;
  c->SetFont(Font());
  c->Brush()->SetStyle(bsClear);
  // DT_VCENTER works only together with DT_SINGLELINE.
  UINT flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE;
  if (alignment_ == taCenter) flags |= DT_CENTER;
  else if (alignment_ == taRightJustify) flags |= DT_RIGHT;
  DrawText(c->Handle(), text.data(), static_cast<int>(text.size()), &r, flags);
}

void TCustomPanel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(m);
      Invalidate();
      // Returns here because the base class has already had the message.
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = [this](TObject*) { PictureChanged(); };
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::SetStretch(bool v) {
  if (stretch_ == v) return;
  stretch_ = v;
  Invalidate();
}

void TImage::SetCenter(bool v) {
  if (center_ == v) return;
  center_ = v;
  Invalidate();
}

void TImage::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  PictureChanged();
}

void TImage::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  PictureChanged();
}

// Also reached from SetTransparent and SetAutoSize, so OnChange fires for those as well. The early
// return leaves sizing, repainting and OnChange to the nested call, so they do not run twice.
void TImage::PictureChanged() {
  TGraphic* g = picture_->Graphic();
  if (g && g->Transparent() != transparent_) {
    // Applying the setting changes the graphic, which lands here again.
    g->SetTransparent(transparent_);
    return;
  }
  // An empty graphic leaves the control at its present size.
  if (autoSize_ && g && !g->Empty()) SetBounds(Left(), Top(), g->Width(), g->Height());
  Invalidate();
  if (OnChange) OnChange(this);
}

TRect TImage::DestRect() {
  TRect client = ClientRect();
  int w = picture_->Width(), h = picture_->Height();
  // Stretching wins over centring.
  if (stretch_) return client;
  if (center_) {
    // A 32 by 16 picture in a 105 by 105 client area goes to (36, 44). A larger picture gets
    // negative offsets and overhangs both sides.
    int x = (client.Width() - w) / 2, y = (client.Height() - h) / 2;
    return Rect(x, y, x + w, y + h);
  }
  return Rect(0, 0, w, h);
}

void TImage::Paint() {
  TGraphic* g = picture_->Graphic();
  if (!g || g->Empty()) return;
  g->Draw(Canvas(), DestRect());
}
