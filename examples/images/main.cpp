// 32-bit images over a striped background: one icon drawn plainly, faded,
// tinted, disabled (embossed), with light and dark shadows, as a
// silhouette, blended 25 % and 50 %, through each colour effect and
// enlarged with and without smoothing; beside them a popup rectangle with
// drop shadows (layered while a compositing manager runs, else a blended
// copy of the screen). The icons are drawn here in code.
//
//   images-example [--no-layering]

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/gui/Forms.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinUtils.h"

namespace {

// A 16 x 16 icon: a disc with soft edges and a light spot, and a square
// half-transparent frame.
void DrawIcon(TDIB32& d, int top, Cardinal colour) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double dx = x - 7.5, dy = y - 7.5, r = std::sqrt(dx * dx + dy * dy);
      Cardinal p = 0;
      if (r < 7.5) {
        const double a = std::min(1.0, 7.5 - r);
        const double light = std::max(0.0, 1.0 - std::sqrt((dx + 3) * (dx + 3) + (dy + 3) * (dy + 3)) / 6);
        auto ch = [&](int shift) {
          const int c = static_cast<int>((colour >> shift) & 0xFF);
          return static_cast<Cardinal>(std::min(255, c + static_cast<int>(light * (255 - c))));
        };
        p = (static_cast<Cardinal>(a * 255) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
      } else if (x == 0 || y == 0 || x == 15 || y == 15) {
        p = 0x60000000 | (colour & 0xFFFFFF);
      }
      d.Scanline(top + y)[x] = p;
    }
}

class Board : public TCustomControl {
public:
  explicit Board(TComponent* owner) : TCustomControl(owner), images_(new TSkinImageList(this)) {
    TDIB32 strip(16, 32);
    DrawIcon(strip, 0, 0x2060C0);
    DrawIcon(strip, 16, 0xC04020);
    for (int i = 0; i < 2; ++i) {
      images_->DIBList()->AddFromDIB(&strip, Rect(0, i * 16, 16, i * 16 + 16), false, -1);
      ImageList_AddArgb(images_->Handle(), 16, 16, strip.Scanline(i * 16));
    }
    // The same icons in a plain image list, drawn through the other path.
    plain_ = new TImageList(this);
    for (int i = 0; i < 2; ++i) ImageList_AddArgb(plain_->Handle(), 16, 16, strip.Scanline(i * 16));
  }

protected:
  void Paint() override {
    HDC dc = Canvas()->Handle();
    const TRect all = ClientRect();
    // Stripes: every 5th row darker.
    for (int y = all.Top; y < all.Bottom; ++y)
      SkinUtils::FillRectEx(dc, Rect(all.Left, y, all.Right, y + 1), (y / 5) % 2 ? TColor(0xE8D8C8) : TColor(0xB0A090));
    SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
    int x = 10;
    auto caption = [&](const char16_t* text, int at) {
      TRect r = Rect(at - 4, 4, at + 60, 20);
      SkinUtils::DrawTextW(dc, text, r, DT_SINGLELINE | DT_NOPREFIX, clBlack);
    };
    struct Row {
      const char16_t* name;
      TCustomImageList* list;
    };
    const Row rows[] = {{u"skin", images_}, {u"plain", plain_}};
    for (int row = 0; row < 2; ++row) {
      TCustomImageList* list = rows[row].list;
      const int y = 30 + row * 60;
      x = 10;
      auto at = [&](const char16_t* text) {
        if (row == 0) caption(text, x);
        const TRect r = Rect(x, y, x + 16, y + 16);
        x += 58;
        return r;
      };
      for (int i = 0; i < 2; ++i) {
        const int yy = i * 24;
        x = 10;
        auto place = [&](const char16_t* text) {
          TRect r = at(text);
          r.Top += yy, r.Bottom += yy;
          return r;
        };
        SkinUtils::DrawImage(dc, place(u"normal"), list, i);
        SkinUtils::DrawImageFaded(dc, place(u"faded"), list, i, 96);
        SkinUtils::DrawImageTinted(dc, place(u"tinted"), list, i, 128, clLime);
        const TRect d = place(u"disabled");
        if (auto* skin = dynamic_cast<TSkinImageList*>(list)) skin->DIBList()->DrawDisabled(i, dc, d.Left, d.Top);
        else SkinUtils::DrawIconEffect(dc, d, list, i, 0);
        SkinUtils::DrawIconEffect(dc, place(u"light"), list, i, 1);
        SkinUtils::DrawIconEffect(dc, place(u"dark"), list, i, 2);
        SkinUtils::DrawImageSilhouette(dc, place(u"shape"), list, i, clNavy);
        if (auto* skin = dynamic_cast<TSkinImageList*>(list)) {
          const TRect b25 = place(u"25 %"), b50 = place(u"50 %");
          skin->DIBList()->Draw(i, dc, dlsBlend25, clDefault, clNone, 0, 0, b25.Left, b25.Top);
          skin->DIBList()->Draw(i, dc, dlsBlend50, clDefault, clNone, 0, 0, b50.Left, b50.Top);
        }
      }
    }
    // Each colour effect on the first icon.
    const Cardinal params[8] = {0, 0, 255, 0xFF80FF80, 0xFF402000, 100, 0xFFFF0000, 0x000080};
    const char16_t* names[8] = {u"", u"invert", u"grey", u"multiply", u"add", u"alpha", u"blend", u"shape"};
    for (int e = 1; e <= 7; ++e) {
      TColorEffects fx;
      fx.Add(e, params[e]);
      const int ex = 10 + (e - 1) * 58;
      TRect r = Rect(ex - 4, 150, ex + 60, 166);
      SkinUtils::DrawTextW(dc, names[e], r, DT_SINGLELINE, clBlack);
      images_->DIBList()->DrawWithEffects(0, dc, ex, 170, &fx);
    }
    // Enlarged three times, nearest and smoothed.
    TDIB32* strip = images_->DIBList()->Strip();
    strip->Draw(dc, Rect(10, 200, 58, 248), 1, Rect(0, 0, 16, 16));
    strip->Draw(dc, Rect(70, 200, 118, 248), 0x101, Rect(0, 0, 16, 16));
    strip->Draw(dc, Rect(130, 200, 142, 212), 0x101, Rect(0, 16, 16, 32));  // shrunk
    // Gradients and a dithered patch.
    SkinUtils::FillGradient(dc, Rect(200, 200, 330, 224), clNavy, clWhite, false);
    SkinUtils::FillGradient(dc, Rect(200, 226, 330, 250), clMaroon, clYellow, true);
    SkinUtils::DitherRect(dc, Rect(340, 200, 380, 250), clBtnFace, clBtnHighlight);
    TRect f = Rect(390, 200, 440, 250);
    SkinUtils::Frame3D(dc, f, clBtnHighlight, clBtnShadow, true);
    TRect t = Rect(450, 160, 470, 260);
    SkinUtils::DrawTextW(dc, u"&Turned up", t, SkinUtils::DT_ROTATE_90 | DT_SINGLELINE, clBlack);
    TRect t2 = Rect(475, 160, 495, 260);
    SkinUtils::DrawTextW(dc, u"&Turned down", t2, SkinUtils::DT_ROTATE_270 | DT_SINGLELINE, clBlack);
  }

private:
  TSkinImageList* images_;
  TImageList* plain_;
};

// A popup rectangle (a white box with a frame) with shadows behind it.
class Popup : public TCustomControl {
public:
  explicit Popup(TComponent* owner) : TCustomControl(owner) {}

protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.Style = WS_POPUP;
    p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST;
    p.WndParent = Application->Handle();
  }
  void Paint() override {
    HDC dc = Canvas()->Handle();
    TRect r = ClientRect();
    SkinUtils::FillRectEx(dc, r, clWindow);
    SkinUtils::FrameRectEx(dc, r, clBtnShadow, true);
    SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
    TRect t = Rect(8, 8, r.Right, 26);
    SkinUtils::DrawTextW(dc, u"A popup with shadows", t, DT_SINGLELINE, clWindowText);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool noLayering = argc > 1 && std::strcmp(argv[1], "--no-layering") == 0;
  Application->Initialize();
  SkinUtils::Startup();
  TForm* form = Application->CreateForm<TForm>();
  form->SetBounds(40, 40, 760, 320);
  form->SetCaption("Images example");
  auto* board = new Board(form);
  board->SetParent(form);
  board->SetAlign(alClient);
  form->Show();
  // The window is shown and active before the popup opens over it.
  for (int i = 0; i < 50; ++i) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The popup and the item that opened it, right of the window (the
  // window stays above windows it does not own where no window manager runs).
  auto* popup = new Popup(form);
  popup->SetBounds(830, 120, 180, 140);
  // The item that opened it, just above.
  const TRect item = Rect(830, 96, 910, 120);
  auto* opener = new Popup(form);
  opener->SetBoundsRect(item);
  for (Popup* p : {opener, popup}) {
    p->HandleNeeded();
    SetWindowPos(p->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  Application->ProcessMessages();
  TShadows shadows(Rect(830, 120, 1010, 260), item, 4, 255, noLayering);
  shadows.Show(popup->Handle());
  form->SetCaption(noLayering ? "Images example (no layering)"
                   : shadows.Count() && shadows.Shadow(0)->Mode() == smLayered ? "Images example (layered shadows)"
                                                                               : "Images example (screen-copy shadows)");
  Application->Run();
  SkinUtils::Shutdown();
  return 0;
}
