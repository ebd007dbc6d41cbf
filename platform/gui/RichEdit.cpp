// The rich edit: paragraphs of styled characters painted in style runs.

#include "platform/gui/RichEdit.h"

#include <algorithm>

#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"


// The paragraphs as lines.
class TRichEditStrings : public TStrings {
public:
  // Holds a plain pointer back to the edit, which owns this object through lines_, so it must not
  // be used after the edit is gone.
  explicit TRichEditStrings(TCustomRichEdit* edit) : edit_(edit) {}
  void Clear() override { edit_->SetText(""); }
  // Delete and Insert split the whole text, change the copy and hand it to SetText through Join,
  // which also clears the styles and the selection. An index out of range is ignored here, while
  // Insert raises EListError.
  void Delete(int Index) override {
    auto v = Split();
    if (Index < 0 || Index >= static_cast<int>(v.size())) return;
    v.erase(v.begin() + Index);
    Join(v);
  }
  void Insert(int Index, const AnsiString& S) override {
    auto v = Split();
    // An Index equal to the count is allowed and appends.
    if (Index < 0 || Index > static_cast<int>(v.size())) throw EListError(Format("List index out of bounds (%d)", {Index}));
    v.insert(v.begin() + Index, S);
    Join(v);
  }

protected:
  AnsiString Get(int Index) const override {
    auto v = Split();
    return Index >= 0 && Index < static_cast<int>(v.size()) ? v[static_cast<size_t>(Index)] : AnsiString();
  }
  int GetCount() const override { return static_cast<int>(Split().size()); }
  AnsiString GetTextStr() const override {
    AnsiString t;
    for (const auto& s : Split()) t += s + "\r\n";
    return t;
  }
  void SetTextStr(const AnsiString& Value) override { edit_->SetText(Value); }

private:
  // A '\r' ends a line rather than starting one: "a\r\rb" gives "a", "" and "b", "a\r" gives just
  // "a", and an empty text gives no lines.
  std::vector<AnsiString> Split() const {
    std::vector<AnsiString> v;
    const std::string& t = edit_->chars_;
    size_t start = 0;
    while (start < t.size()) {
      size_t br = t.find('\r', start);
      if (br == std::string::npos) {
        v.push_back(t.substr(start));
        break;
      }
      v.push_back(t.substr(start, br - start));
      start = br + 1;
    }
    return v;
  }
  void Join(const std::vector<AnsiString>& v) {
    AnsiString t;
    for (size_t i = 0; i < v.size(); ++i) t += (i ? "\r" : "") + v[i];
    edit_->SetText(t);
  }
  TCustomRichEdit* edit_;
};

TFontStyles TTextAttributes::Style() const {
  const auto& s = owner_->styles_;
  size_t from = owner_->selStart_, n = owner_->selLength_;
  // A caret at position 0 has no character before it, so the result is the empty set.
  if (n == 0) return from > 0 && from <= s.size() ? s[from - 1] : TFontStyles{};
  TFontStyles common = s[from];
  // The product of two sets is what they share: bold and italic with bold alone leaves bold.
  for (size_t i = from + 1; i < from + n; ++i) common = common * s[i];
  return common;
}

void TTextAttributes::SetStyle(TFontStyles v) {
  auto& s = owner_->styles_;
  size_t from = owner_->selStart_;
  for (size_t i = from; i < from + owner_->selLength_ && i < s.size(); ++i) s[i] = v;
  owner_->Invalidate();
}

TCustomRichEdit::TCustomRichEdit(TComponent* AOwner)
    : TCustomControl(AOwner),
      lines_(std::make_unique<TRichEditStrings>(this)),
      selAttributes_(std::make_unique<TTextAttributes>(this)) {
  ControlStyle() = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
  SetParentColor(false);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(0, 0, 185, 89);
}

TCustomRichEdit::~TCustomRichEdit() = default;

void TCustomRichEdit::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  if (borderStyle_ == bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomRichEdit::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // The border is an extended window style that CreateParams sets at creation, so a change needs a
  // new window.
  RecreateWnd();
}

// Each break grows to two characters here, so after the first break a SelStart position no longer
// indexes this string.
AnsiString TCustomRichEdit::GetText() const {
  AnsiString t;
  t.reserve(chars_.size());
  for (char c : chars_) {
    if (c == '\r') t += "\r\n";
    else t += c;
  }
  return t;
}

void TCustomRichEdit::SetText(const AnsiString& v) {
  // styles_ must stay as long as chars_, since painting and the selection use one index for both.
  // "ab\r\nc" is stored as four characters, with 'c' at position 3.
  chars_ = UnifyLineBreaks(v, "\r");
  styles_.assign(chars_.size(), TFontStyles{});
  selStart_ = selLength_ = 0;
  Changed();
}

void TCustomRichEdit::Changed() {
  text_ = GetText();
  Invalidate();
}

void TCustomRichEdit::SetSelStart(int v) {
  selStart_ = static_cast<size_t>(std::clamp(v, 0, static_cast<int>(chars_.size())));
  // Moving the start drops the selection, so the start has to be set before the length.
  selLength_ = 0;
}

void TCustomRichEdit::SetSelLength(int v) {
  // The length stops at the end of the text: with 10 characters and the start at 7, a length of 5
  // becomes 3.
  selLength_ = static_cast<size_t>(std::clamp(v, 0, static_cast<int>(chars_.size() - selStart_)));
}

void TCustomRichEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = chars_.size();
}

TFontStyles TCustomRichEdit::StyleAt(int Pos) const {
  if (Pos < 0 || Pos >= static_cast<int>(styles_.size())) return {};
  return styles_[static_cast<size_t>(Pos)];
}

void TCustomRichEdit::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  c->Brush()->SetStyle(bsClear);
  // The runs change the style of this copy, so the control's own font stays as it was set.
  TFont run;
  run.Assign(Font());
  int x = 1, y = 1;
  int lineHeight = 0;
  size_t i = 0;
  while (i < chars_.size()) {
    if (chars_[i] == '\r') {
      // An empty paragraph has no run to give it a height, so a sample text in the control's font
      // does.
      if (!lineHeight) {
        c->Font()->Assign(Font());
        lineHeight = c->TextHeight("Wy");
      }
      y += lineHeight;
      x = 1;
      lineHeight = 0;
      ++i;
      continue;
    }
    // One run: the characters up to a break or a change of style.
    size_t j = i;
    while (j < chars_.size() && chars_[j] != '\r' && styles_[j] == styles_[i]) ++j;
    // The run holds at least the character at i, which matches its own style, so the loop moves on
    // each time.
    run.SetStyle(styles_[i]);
    c->Font()->Assign(&run);
    AnsiString piece = chars_.substr(i, j - i);
    c->TextOut(x, y, piece);
    x += c->TextWidth(piece);
    // The tallest run so far sets how far the next break moves down.
    lineHeight = std::max(lineHeight, c->TextHeight(piece));
    i = j;
  }
  c->Brush()->SetStyle(bsSolid);
}
