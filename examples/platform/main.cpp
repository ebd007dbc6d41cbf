// A small window that shows the GUI layer working.
//
//   example_platform                 the window
//   example_platform --copy TEXT     puts TEXT (1251 after conversion) and a
//                                    private block on the clipboard and keeps
//                                    serving it for a few seconds
//   example_platform --paste         prints what the clipboard holds

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"

namespace {

// Works in one of three ways: Copy fills the clipboard and pumps messages for six seconds, Paste
// prints what the clipboard holds, and otherwise main builds a window with a text grid above a
// strip of drawings. Keys, clicks and the popup menu act on the grid's lines_, caretX and caretY
// and then invalidate it, so Paint redraws from those fields. The grid also reports keys through
// g_status, a label main places on the Shapes panel. Lines are held in 1251, one byte per
// character, so a byte index is also a column.
const char* kBlockFormat = "Vellumar Example Block";

// A line of text without a window of its own, painted by its parent.
class Label : public TGraphicControl {
public:
  explicit Label(TComponent* owner) : TGraphicControl(owner) {}
  void SetLine(const AnsiString& t) {
    SetCaption(t);
    Invalidate();
  }

protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clInfoBk);
    Canvas()->FillRect(ClientRect());
    Canvas()->Font()->SetName("Arial");
    Canvas()->Font()->SetSize(9);
    Canvas()->TextOut(4, 2, Caption());
  }
};
Label* g_status = nullptr;

// A text grid: every character in a cell of the same width, bold and italic
// runs too, a caret that follows typing, and a vertical scroll bar.
class TextGrid : public TCustomControl {
public:
  explicit TextGrid(TComponent* owner) : TCustomControl(owner) {
    ControlStyle().Include(csOpaque);
    SetParentFont(false);
    Font()->SetName("Courier New");
    Font()->SetSize(10);
    SetTabStop(true);
    SetCursor(crIBeam);
    lines_ = {"// The layer draws each run with explicit advances:",
              "function greet($name) {",
              "    return \"Привет, \" . $name;   // 1251 text",
              "}",
              "",
              "bold, italic and plain glyphs stay in their cells:",
              "MMMMMMMMMM iiiiiiiiii WWWWWWWWWW"};
    // The literals are UTF-8. After conversion "Привет" takes 6 bytes instead of 12, which lets
    // the caret, the edits and the advances in Paint count bytes as cells.
    for (auto& l : lines_) l = Utf8ToAnsi(l);
    for (int i = 0; i < 40; ++i) lines_.push_back(Format("line %d", {i + 8}));
  }
  // caretX is a column and may lie beyond the end of the line; KeyPress pads the line when
  // something is typed there. caretY is an index into lines_, not a row on the screen, so placing
  // the caret subtracts top_.
  int caretX = 0, caretY = 1;

  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.Style |= WS_VSCROLL;
    p.ExStyle |= WS_EX_CLIENTEDGE;
  }

  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      case WM_SETFOCUS:
        TCustomControl::WndProc(m);
        // The caret is made anew at each focus change because a message queue has just one and
        // WM_KILLFOCUS gives it up. It starts hidden, so it is placed before ShowCaret.
        CreateCaret(Handle(), nullptr, 2, CellH());
        PlaceCaret();
        ShowCaret(Handle());
        return;
      case WM_KILLFOCUS:
        TCustomControl::WndProc(m);
        DestroyCaret();
        return;
      case WM_VSCROLL: {
        int code = LOWORD(m.WParam);
        int top = top_;
        if (code == SB_LINEDOWN) ++top;
        if (code == SB_LINEUP) --top;
        if (code == SB_PAGEDOWN) top += Rows();
        if (code == SB_PAGEUP) top -= Rows();
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) top = HIWORD(m.WParam);
        ScrollTo(top);
        return;
      }
      case WM_MOUSEWHEEL:
        // One wheel notch is 120 and so moves three lines; turning the wheel away from the user
        // gives a positive delta and a smaller top.
        ScrollTo(top_ - GET_WHEEL_DELTA_WPARAM(m.WParam) / 40);
        m.Result = 1;
        return;
      case WM_SIZE:
        TCustomControl::WndProc(m);
        UpdateBar();
        return;
    }
    TCustomControl::WndProc(m);
  }

protected:
  int CellW() {
    Canvas()->Font()->Assign(Font());
    return Canvas()->TextWidth("M");
  }
  int CellH() {
    Canvas()->Font()->Assign(Font());
    return Canvas()->TextHeight("M");
  }
  int Rows() { return std::max(1, ClientHeight() / std::max(1, CellH())); }

  void UpdateBar() {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // With the last index as nMax and the visible rows as nPage, the thumb stops at nMax - nPage +
    // 1. For 47 lines and 20 rows that is 27, the limit ScrollTo also applies.
    si.nMax = static_cast<int>(lines_.size()) - 1;
    si.nPage = static_cast<UINT>(Rows());
    si.nPos = top_;
    SetScrollInfo(Handle(), SB_VERT, &si, true);
  }

  void ScrollTo(int top) {
    top = std::clamp(top, 0, std::max(0, static_cast<int>(lines_.size()) - Rows()));
    if (top == top_) return;
    int dy = (top_ - top) * CellH();
    top_ = top;
    ScrollWindow(Handle(), 0, dy, nullptr, nullptr);
    UpdateBar();
    PlaceCaret();
  }

  // The 2 is the left margin that Paint and MouseDown use as well. With caretY 1 and top_ 3 the
  // caret lands two rows above the client area, out of sight.
  void PlaceCaret() { SetCaretPos(2 + caretX * CellW(), (caretY - top_) * CellH()); }

  void Paint() override {
    HDC dc = Canvas()->Handle();
    TRect clip = Canvas()->ClipRect();
    int cw = CellW(), ch = CellH();
    const TColor colours[] = {clNavy, clMaroon, clGreen};
    for (int row = clip.Top / ch; row * ch < clip.Bottom; ++row) {
      size_t li = static_cast<size_t>(row + top_);
      AnsiString text = li < lines_.size() ? lines_[li] : AnsiString();
      TRect band = Rect(0, row * ch, ClientWidth(), row * ch + ch);
      Canvas()->Brush()->SetColor(li == static_cast<size_t>(caretY) ? TColor(0xE8FFFF) : clWindow);
      Canvas()->FillRect(band);
      // The same advance for plain, bold and italic bytes overrides the font's own widths. The
      // extra element keeps the vector non-empty for an empty line.
      std::vector<int> dx(text.size() + 1, cw);
      // Three runs per line: plain, bold, italic, each in its own colour.
      size_t third = text.size() / 3 + 1;
      // The 1 added to the third makes three runs enough for any length: ten characters give 4, so
      // the runs hold 4, 4 and 2. An empty line leaves the loop at once.
      for (int part = 0; part < 3; ++part) {
        size_t from = part * third;
        if (from >= text.size()) break;
        size_t n = std::min(third, text.size() - from);
        TFontStyles st;
        if (part == 1) st = {fsBold};
        if (part == 2) st = {fsItalic};
        Canvas()->Font()->SetStyle(st);
        Canvas()->Font()->SetColor(colours[part]);
        Canvas()->Brush()->SetStyle(bsClear);
        // Reading Handle again brings the changed font and brush into the DC, which the direct
        // ExtTextOut call depends on.
        dc = Canvas()->Handle();
        ExtTextOut(dc, 2 + static_cast<int>(from) * cw, row * ch, 0, nullptr, text.data() + from,
                   static_cast<int>(n), dx.data());
        Canvas()->Brush()->SetStyle(bsSolid);
      }
      Canvas()->Font()->SetStyle({});
    }
  }

  // Reports the key first, then handles the four arrows and passes other keys to the base class.
  // caretY stays within lines_, while caretX has no upper limit.
  void KeyDown(Word& key, TShiftState shift) override {
    if (g_status)
      g_status->SetLine(Format("Key down: virtual key $%.2x%s%s", {int(key), shift.Contains(TShiftStateE::ssCtrl) ? AnsiString(" +Ctrl") : AnsiString(),
                                                                 shift.Contains(TShiftStateE::ssShift) ? AnsiString(" +Shift") : AnsiString()}));
    switch (key) {
      case VK_LEFT: caretX = std::max(0, caretX - 1); break;
      case VK_RIGHT: ++caretX; break;
      case VK_UP: caretY = std::max(0, caretY - 1); break;
      case VK_DOWN: caretY = std::min(static_cast<int>(lines_.size()) - 1, caretY + 1); break;
      default: TCustomControl::KeyDown(key, shift); return;
    }
    Invalidate();
    PlaceCaret();
  }

  void KeyPress(char& key) override {
    // KeyDown has already set the caption for this key, so the character is added behind it:
    // typing "a" shows $41, then $61. The cast keeps codes above $7f from turning negative.
    if (g_status) g_status->SetLine(g_status->Caption() + Format(", character $%.2x", {int(static_cast<unsigned char>(key))}));
    auto& line = lines_[static_cast<size_t>(caretY)];
    if (key == '\b') {
      // Removes the byte to the left: at column 3 "abcd" becomes "abd" and the caret goes to 2. At
      // column 0 or beyond the end nothing changes.
      if (caretX > 0 && caretX <= static_cast<int>(line.size())) line.erase(static_cast<size_t>(--caretX), 1);
    } else if (static_cast<unsigned char>(key) >= 0x20) {
      // Typing "x" at column 5 of "ab" first widens the line to five characters with spaces, then
      // inserts at index 5 and leaves the caret at 6.
      if (caretX > static_cast<int>(line.size())) line.resize(static_cast<size_t>(caretX), ' ');
      line.insert(static_cast<size_t>(caretX++), 1, key);
    }
    Invalidate();
    PlaceCaret();
  }

  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    SetFocus();
    // The inverse of PlaceCaret: with cells 8 wide, x = 20 gives (20 - 2) / 8 = column 2. A click
    // below the text picks the last line.
    caretX = std::max(0, (x - 2) / CellW());
    caretY = std::min(static_cast<int>(lines_.size()) - 1, y / CellH() + top_);
    Invalidate();
    PlaceCaret();
    TCustomControl::MouseDown(b, s, x, y);
  }

public:
  std::vector<AnsiString> lines_;
  int top_ = 0;
};

// Shapes drawn with the Windows pixel rules, a transparent bitmap and an
// image list.
class Shapes : public TCustomControl {
public:
  explicit Shapes(TComponent* owner) : TCustomControl(owner), images(new TImageList(this)) {
    ControlStyle().Include(csOpaque);
    images->SetSize(16, 16);
    TBitmap strip;
    strip.SetSize(48, 16);
    TCanvas* c = strip.Canvas();
    c->Brush()->SetColor(clFuchsia);
    c->FillRect(Rect(0, 0, 48, 16));
    const TColor cols[] = {clRed, clGreen, clBlue};
    for (int i = 0; i < 3; ++i) {
      c->Brush()->SetColor(cols[i]);
      c->Pen()->SetColor(clBlack);
      // Right and bottom edges are exclusive, so the second circle spans x 17 to 30 and keeps a
      // fuchsia border, which the mask makes transparent.
      c->Ellipse(i * 16 + 1, 1, i * 16 + 15, 15);
    }
    images->AddMasked(&strip, clFuchsia);
  }
  TImageList* images;

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(ClientRect());
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetColor(clYellow);
    c->Rectangle(10, 10, 70, 50);
    c->Brush()->SetColor(clAqua);
    c->Pen()->SetStyle(psClear);
    // Without a border pen, Windows fills one pixel less at the right and bottom than for the
    // outlined rectangle.
    c->Rectangle(80, 10, 140, 50);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(clRed);
    for (int i = 0; i < 6; ++i) {
      c->MoveTo(150, 10 + i * 8);
      c->LineTo(220, 10 + i * 8 + i * 2);
    }
    c->Pen()->SetStyle(psDot);
    c->Pen()->SetColor(clNavy);
    c->MoveTo(10, 60);
    c->LineTo(220, 60);
    c->Pen()->SetStyle(psSolid);
    c->DrawFocusRect(Rect(230, 10, 300, 50));
    for (int i = 0; i < images->Count(); ++i) {
      images->Draw(c, 10 + i * 20, 70, i);
      images->Draw(c, 80 + i * 20, 70, i, false);
    }
    c->Font()->SetName("Arial");
    c->Font()->SetSize(9);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clWindowText);
    c->TextOut(150, 70, "Arial as Liberation Sans; Ёё Жж"_a);
    c->Brush()->SetStyle(bsSolid);
  }
};

int Copy(const char* utf8) {
  InitWindowSystem();
  AnsiString text = Utf8ToAnsi(utf8);
  UINT fmt = RegisterClipboardFormat(kBlockFormat);
  if (!OpenClipboard(nullptr)) return 1;
  EmptyClipboard();
  HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(t), text.c_str(), text.size() + 1);
  GlobalUnlock(t);
  // The clipboard owns the memory from here on, so neither handle is freed.
  SetClipboardData(CF_TEXT, t);
  // One leading byte, the text and a closing zero: "ab" gives the 4 bytes 2, a, b, 0.
  HGLOBAL b = GlobalAlloc(GMEM_MOVEABLE, text.size() + 2);
  char* p = static_cast<char*>(GlobalLock(b));
  p[0] = 2;
  std::memcpy(p + 1, text.c_str(), text.size() + 1);
  GlobalUnlock(b);
  SetClipboardData(fmt, b);
  CloseClipboard();
  std::printf("copied\n");
  std::fflush(stdout);
  // Keep serving the clipboard to other processes for a while.
  TTimer stop(nullptr);
  stop.SetInterval(6000);
  // The quit message makes GetMessage return 0, which ends the loop below. The timer itself fires
  // through that loop, so nothing may block before it.
  stop.OnTimer = [](TObject*) { PostQuitMessage(0); };
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return 0;
}

int Paste() {
  InitWindowSystem();
  UINT fmt = RegisterClipboardFormat(kBlockFormat);
  std::printf("text: %s\n", AnsiToUtf8(Clipboard()->AsText()).c_str());
  if (IsClipboardFormatAvailable(fmt)) {
    std::string block = Clipboard()->GetBuffer(fmt);
    // Undoes the layout written by Copy: size - 2 leaves out the leading byte and the closing
    // zero, so 4 bytes give 2 characters. An empty block prints mode -1.
    std::printf("block: mode %d, %zu bytes, text: %s\n", block.empty() ? -1 : block[0], block.size(),
                block.size() > 1 ? AnsiToUtf8(block.substr(1, block.size() - 2)).c_str() : "");
  } else {
    std::printf("block: none\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0) return Copy(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "--paste") == 0) return Paste();

  Application->Initialize();
  Application->SetTitle("Vellumar platform example");
  auto* form = Application->CreateForm<TForm>();
  form->SetCaption("Vellumar platform example — Пример"_a);
  form->SetBounds(40, 40, 640, 440);

  auto* shapes = new Shapes(form);
  shapes->SetParent(form);
  shapes->SetHeight(100);
  shapes->SetAlign(alBottom);

  g_status = new Label(form);
  g_status->SetParent(shapes);
  g_status->SetBounds(330, 10, 290, 20);
  g_status->SetLine("Key down: -");

  auto* grid = new TextGrid(form);
  grid->SetParent(form);
  grid->SetAlign(alClient);

  auto* menu = new TPopupMenu(form);
  auto add = [&](const char* caption, std::function<void()> action) {
    auto* item = new TMenuItem(menu);
    item->SetCaption(Utf8ToAnsi(caption));
    item->OnClick = [action](TObject*) { action(); };
    menu->Items()->Add(item);
  };
  // caretY is read when the item is chosen, so the line copied is the caret's line at that moment.
  add("&Copy line", [grid] { Clipboard()->SetAsText(grid->lines_[static_cast<size_t>(grid->caretY)]); });
  add("&Paste", [grid] {
    grid->lines_[static_cast<size_t>(grid->caretY)] += Clipboard()->AsText();
    grid->Invalidate();
  });
  add("-", [] {});
  add("&About", [form] {
    Application->MessageBox("Платформенный слой Vellumar"_a, "Vellumar", MB_OK | MB_ICONINFORMATION);
    (void)form;
  });
  grid->SetPopupMenu(menu);

  // A window can take the focus only once it is visible, so this waits for OnShow.
  form->OnShow = [grid](TObject*) { grid->SetFocus(); };
  Application->Run();
  return 0;
}
