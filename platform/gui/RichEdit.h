#pragma once
// The rich edit as far as the program uses it: a text of paragraphs whose
// characters each carry a font style (bold, italic, underline), painted in
// runs of one style. A paragraph break counts as one position, whatever
// kind of line break the text was given with.

#include <memory>
#include <vector>

#include "platform/gui/StdCtrls.h"

class TCustomRichEdit;

// The style of the rich edit's selection: reading gives the styles every
// selected character has (with no selection, those of the character before
// the caret); writing sets them on every selected character.
class TTextAttributes : public TPersistent {
public:
  explicit TTextAttributes(TCustomRichEdit* owner) : owner_(owner) {}
  TFontStyles Style() const;
  void SetStyle(TFontStyles v);

private:
  TCustomRichEdit* owner_;
};

class TCustomRichEdit : public TCustomControl {
public:
  explicit TCustomRichEdit(TComponent* AOwner);
  ~TCustomRichEdit() override;

  // The paragraphs joined by CR LF.
  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& v) override;
  // One line a paragraph.
  TStrings* Lines() const { return lines_.get(); }
  // Positions count each paragraph break as one character.
  int SelStart() const { return static_cast<int>(selStart_); }
  void SetSelStart(int v);
  int SelLength() const { return static_cast<int>(selLength_); }
  void SetSelLength(int v);
  void SelectAll();
  TTextAttributes* SelAttributes() const { return selAttributes_.get(); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  // The style of one character (position as SelStart counts).
  TFontStyles StyleAt(int Pos) const;

protected:
  AnsiString GetText() const override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

private:
  friend class TTextAttributes;
  friend class TRichEditStrings;
  void Changed();
  // The characters, '\r' between paragraphs, and the style of each.
  std::string chars_;
  std::vector<TFontStyles> styles_;
  size_t selStart_ = 0, selLength_ = 0;
  std::unique_ptr<TStrings> lines_;
  std::unique_ptr<TTextAttributes> selAttributes_;
  bool readOnly_ = false;
  TBorderStyle borderStyle_ = bsSingle;
};

class TRichEdit : public TCustomRichEdit {
public:
  using TCustomRichEdit::TCustomRichEdit;
};
