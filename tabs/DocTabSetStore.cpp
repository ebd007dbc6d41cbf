// The tab bar's stored properties: what a form keeps of the bar, its tabs
// and its margins. A value equal to its default is not written.

#include <cstring>

#include "platform/core/Filer.h"
#include "tabs/DocTabSet.h"

namespace {

// Writes and reads an enumeration by the names of its values.
template <typename E, size_t N>
void EnumProp(TFiler* f, const char* name, const char* const (&names)[N], E value, E def,
              const std::function<void(E)>& set) {
  // The value's number is its index into names, so a table must list the names in the order of the
  // enumeration. pTop is 2 and is written as kPositions[2]. The lambdas hold names by reference,
  // which works because the tables used here live as long as the program; a local array would
  // dangle.
  f->DefineProperty(
      name,
      [&names, set](TReader& r) {
        AnsiString id = r.ReadIdent();
        for (size_t i = 0; i < N; ++i)
          if (SameText(id, names[i])) {
            set(static_cast<E>(i));
            return;
          }
        // A name missing from the table raises an error instead of leaving the default in place,
        // so renaming an entry makes forms that hold the old name unreadable.
        throw EReadError("Invalid property value");
      },
      [&names, value](TWriter& w) { w.WriteIdent(names[static_cast<size_t>(value)]); }, value != def);
}

void IntProp(TFiler* f, const char* name, int value, bool store, const std::function<void(int)>& set) {
  // The caller decides through store whether the value is written, which lets a property be
  // written even at its usual value. The value is captured now, while set runs only when a reader
  // meets the property.
  f->DefineProperty(
      name, [set](TReader& r) { set(static_cast<int>(r.ReadInteger())); },
      [value](TWriter& w) { w.WriteInteger(value); }, store);
}

void BoolProp(TFiler* f, const char* name, bool value, bool def, const std::function<void(bool)>& set) {
  f->DefineProperty(
      name, [set](TReader& r) { set(r.ReadBoolean()); }, [value](TWriter& w) { w.WriteBoolean(value); },
      value != def);
}

// Colours go by name where they have one ("clBtnFace"), else as numbers.
void ColorProp(TFiler* f, const char* name, TColor value, TColor def, const std::function<void(TColor)>& set) {
  f->DefineProperty(
      name,
      [set](TReader& r) {
        // Either form may be in the stream, so the type of the next value is looked at before
        // anything is consumed.
        if (r.NextValue() == TValueType::vaIdent) {
          TColor c;
          if (!IdentToColor(r.ReadIdent(), c)) throw EReadError("Invalid property value");
          set(c);
        } else {
          set(static_cast<TColor>(r.ReadInteger()));
        }
      },
      [value](TWriter& w) {
        AnsiString id;
        if (ColorToIdent(value, id)) w.WriteIdent(id);
        else w.WriteInteger(value);
      },
      value != def);
}

// The parts of a font go under dotted names such as "Font.Height". Name and Height are always
// written, the rest only when they differ from an empty style, clWindowText and DEFAULT_CHARSET.
// The c_str() pointers come from temporaries that last until the end of each call, so the helpers
// must not keep name in their lambdas.
void FontProps(TFiler* f, const AnsiString& prefix, TFont* font) {
  f->DefineProperty(
      prefix + ".Name", [font](TReader& r) { font->SetName(r.ReadString()); },
      [font](TWriter& w) { w.WriteString(font->Name()); }, true);
  IntProp(f, (prefix + ".Height").c_str(), font->Height(), true, [font](int v) { font->SetHeight(v); });
  // The style set travels as one integer mask, so stored forms depend on the bit each style has in
  // TFontStyles.
  IntProp(f, (prefix + ".Style").c_str(), static_cast<int>(font->Style().ToMask()), !font->Style().Empty(),
          [font](int v) { font->SetStyle(TFontStyles::FromMask(static_cast<TFontStyles::Mask>(v))); });
  ColorProp(f, (prefix + ".Color").c_str(), font->Color(), clWindowText, [font](TColor c) { font->SetColor(c); });
  IntProp(f, (prefix + ".Charset").c_str(), font->Charset(), font->Charset() != DEFAULT_CHARSET,
          [font](int v) { font->SetCharset(static_cast<TFontCharset>(v)); });
}

// A bitmap as its width, its height and its pixels (0x00BBGGRR, row by row).
void BitmapProp(TFiler* f, const char* name, TBitmap* b, const std::function<void()>& changed) {
  f->DefineBinaryProperty(
      name,
      [b, changed](TStream& s) {
        std::int32_t wh[2];
        s.ReadBuffer(wh, 8);
        // The stream must hold exactly the header and four bytes a pixel: a 2 by 3 bitmap takes 8
        // + 24 = 32 bytes. The check comes before SetSize, so a header that does not fit its data
        // leaves the bitmap as it was.
        if (wh[0] < 0 || wh[1] < 0 || static_cast<Int64>(wh[0]) * wh[1] * 4 != s.Size() - 8)
          throw EReadError("Invalid property value");
        b->SetSize(wh[0], wh[1]);
        for (int y = 0; y < wh[1]; ++y)
          for (int x = 0; x < wh[0]; ++x) {
            std::int32_t c;
            s.ReadBuffer(&c, 4);
            b->Canvas()->SetPixels(x, y, c);
          }
        // The pixels go straight into the bitmap and not through a setter of the bar, so the owner
        // hears of the new picture only here, once the last pixel is in.
        changed();
      },
      [b](TStream& s) {
        std::int32_t wh[2] = {b->Width(), b->Height()};
        s.WriteBuffer(wh, 8);
        for (int y = 0; y < wh[1]; ++y)
          for (int x = 0; x < wh[0]; ++x) {
            std::int32_t c = b->Canvas()->Pixels(x, y);
            s.WriteBuffer(&c, 4);
          }
      },
      !b->Empty());
}

// Each table must keep the order of its enumeration, since EnumProp turns values into indexes and
// back. Swapping two names would silently change what stored forms mean.
const char* const kStyles[] = {"tsClassic", "tsDotNet"};
const char* const kPositions[] = {"pLeft", "pRight", "pTop", "pBottom"};
const char* const kCloseAt[] = {"cbTabs", "cbTabSet"};
const char* const kScroller[] = {"ssAuto", "ssAlways"};
const char* const kDirections[] = {"gdVertical", "gdHorizontal"};

}  // namespace

// The colours and gradient directions of a tab are compared with the present ones of its bar, and
// those that agree are not written. Without a bar the fallbacks are the same constants that
// TDocTabSet::DefineProperties uses as defaults.
void TTabCollectionItem::DefineProperties(TFiler* f) {
  TDocTabSet* bar = Bar();
  f->DefineProperty(
      "Caption", [this](TReader& r) { SetCaption(r.ReadString()); },
      [this](TWriter& w) { w.WriteString(caption_); }, true);
  BoolProp(f, "Visible", visible_, true, [this](bool v) { SetVisible(v); });
  BoolProp(f, "ShowClose", showClose_, false, [this](bool v) { SetShowClose(v); });
  IntProp(f, "Tag", tag_, tag_ != 0, [this](int v) { SetTag(v); });
  // With a bar whose text is clRed, a clRed tab leaves its colour out and a clBlack one writes it.
  ColorProp(f, "TextColor", textColor_, bar ? bar->TextColor() : clBlack, [this](TColor c) { SetTextColor(c); });
  ColorProp(f, "TabColor", tabColor_, bar ? bar->UnselectedColor() : clWindow, [this](TColor c) { SetTabColor(c); });
  ColorProp(f, "TabColorTo", tabColorTo_, bar ? bar->UnSelectedColorTo() : clNone,
            [this](TColor c) { SetTabColorTo(c); });
  EnumProp<TGradientDirection>(f, "TabGradientDirection", kDirections, tabGradientDirection_,
                               bar ? bar->GradientDirection() : gdVertical,
                               [this](TGradientDirection d) { SetTabGradientDirection(d); });
  EnumProp<TGradientDirection>(f, "HoverGradientDirection", kDirections, hoverGradientDirection_,
                               bar ? bar->HoverGradientDirection() : gdVertical,
                               [this](TGradientDirection d) { SetHoverGradientDirection(d); });
  // Zero is the value left out, so a tab with -1 does write it.
  IntProp(f, "ImageIndex", imageIndex_, imageIndex_ != 0, [this](int v) { SetImageIndex(v); });
  // A stored state is taken as it is, even for the tab selected meanwhile.
  BoolProp(f, "Enable", enable_, true, [this](bool v) { enable_ = v; });
}

// The bar stores its margins under "TabMargin." names with the same three conditions, so a change
// to one list belongs in the other too.
void TTabMargin::DefineProperties(TFiler* f) {
  IntProp(f, "LeftMargin", left_, left_ != 0, [this](int v) { SetLeftMargin(v); });
  IntProp(f, "TopMargin", top_, top_ != 0, [this](int v) { SetTopMargin(v); });
  // Written even when it is zero, unlike the other two.
  IntProp(f, "RightMargin", right_, true, [this](int v) { SetRightMargin(v); });
}

void TDocTabSet::DefineProperties(TFiler* f) {
  TCustomControl::DefineProperties(f);
  // Older forms may hold these; they are read and dropped, never written.
  f->DefineProperty("TabOrder", [](TReader& r) { r.ReadInteger(); }, nullptr, false);
  f->DefineProperty("TabStop", [](TReader& r) { r.ReadBoolean(); }, nullptr, false);

  // The tabs are defined before TabIndex, so a form written in this order brings in its tabs
  // before an index selects one of them.
  f->DefineProperty(
      "DocTabs", [this](TReader& r) { r.ReadCollection(docTabs_.get()); },
      [this](TWriter& w) { w.WriteCollection(docTabs_.get()); }, docTabs_->Count() > 0);
  IntProp(f, "TabIndex", tabIndex_, tabIndex_ != -1, [this](int v) { SetTabIndex(v); });
  EnumProp<TDocTabStyle>(f, "TabStyle", kStyles, tabStyle_, tsClassic, [this](TDocTabStyle v) { SetTabStyle(v); });
  EnumProp<TDocTabPosition>(f, "TabPosition", kPositions, tabPosition_, pTop,
                            [this](TDocTabPosition v) { SetTabPosition(v); });
  EnumProp<TCloseButtonPos>(f, "CloseButtonAt", kCloseAt, closeButtonAt_, cbTabs,
                            [this](TCloseButtonPos v) { SetCloseButtonAt(v); });
  EnumProp<TShowScroller>(f, "ShowScroller", kScroller, showScroller_, ssAlways,
                          [this](TShowScroller v) { SetShowScroller(v); });
  BoolProp(f, "AutoScroll", autoScroll_, true, [this](bool v) { SetAutoScroll(v); });
  BoolProp(f, "TabRearrange", tabRearrange_, false, [this](bool v) { SetTabRearrange(v); });
  BoolProp(f, "FreeOnClose", freeOnClose_, false, [this](bool v) { SetFreeOnClose(v); });
  // A bar with a StartMargin of 5 writes nothing here, and reading such a form leaves the value
  // the bar already has. The constants in this list therefore have to agree with what a new bar
  // starts with.
  IntProp(f, "StartMargin", startMargin_, startMargin_ != 5, [this](int v) { SetStartMargin(v); });
  IntProp(f, "EndMargin", endMargin_, endMargin_ != 5, [this](int v) { SetEndMargin(v); });
  IntProp(f, "TabHeight", tabHeight_, tabHeight_ != 20, [this](int v) { SetTabHeight(v); });
  TTabMargin* m = tabMargin_.get();
  IntProp(f, "TabMargin.LeftMargin", m->LeftMargin(), m->LeftMargin() != 0, [m](int v) { m->SetLeftMargin(v); });
  IntProp(f, "TabMargin.TopMargin", m->TopMargin(), m->TopMargin() != 0, [m](int v) { m->SetTopMargin(v); });
  IntProp(f, "TabMargin.RightMargin", m->RightMargin(), true, [m](int v) { m->SetRightMargin(v); });
  IntProp(f, "TabOverlap", tabOverlap_, tabOverlap_ != 0, [this](int v) { SetTabOverlap(v); });
  IntProp(f, "LowerSelected", lowerSelected_, lowerSelected_ != 2, [this](int v) { SetLowerSelected(v); });
  BoolProp(f, "SoftTop", softTop_, false, [this](bool v) { SetSoftTop(v); });
  BoolProp(f, "ShowFocus", showFocus_, false, [this](bool v) { SetShowFocus(v); });
  ColorProp(f, "SelectedColor", selectedColor_, clBtnFace, [this](TColor c) { SetSelectedColor(c); });
  ColorProp(f, "SelectedColorTo", selectedColorTo_, clNone, [this](TColor c) { SetSelectedColorTo(c); });
  ColorProp(f, "UnselectedColor", unselectedColor_, clWindow, [this](TColor c) { SetUnselectedColor(c); });
  ColorProp(f, "UnSelectedColorTo", unselectedColorTo_, clNone, [this](TColor c) { SetUnSelectedColorTo(c); });
  ColorProp(f, "BackgroundColor", backgroundColor_, clBtnFace, [this](TColor c) { SetBackgroundColor(c); });
  ColorProp(f, "TextColor", textColor_, clBlack, [this](TColor c) { SetTextColor(c); });
  ColorProp(f, "TabBorderColor", tabBorderColor_, 0x808080, [this](TColor c) { SetTabBorderColor(c); });
  ColorProp(f, "TabHoverColor", tabHoverColor_, clNone, [this](TColor c) { SetTabHoverColor(c); });
  ColorProp(f, "TabHoverColorTo", tabHoverColorTo_, clNone, [this](TColor c) { SetTabHoverColorTo(c); });
  ColorProp(f, "TabHoverBorder", tabHoverBorder_, clNone, [this](TColor c) { SetTabHoverBorder(c); });
  EnumProp<TGradientDirection>(f, "GradientDirection", kDirections, gradientDirection_, gdVertical,
                               [this](TGradientDirection d) { SetGradientDirection(d); });
  EnumProp<TGradientDirection>(f, "HoverGradientDirection", kDirections, hoverGradientDirection_, gdVertical,
                               [this](TGradientDirection d) { SetHoverGradientDirection(d); });
  BitmapProp(f, "TabBackGround", tabBackGround_.get(), [this] { Changed(); });
  BitmapProp(f, "TabBackGroundSelected", tabBackGroundSelected_.get(), [this] { Changed(); });
  // The grey glyph is rebuilt first, so that whatever Changed() sets off finds it in step with the
  // glyph just read.
  BitmapProp(f, "CloseGlyph", closeGlyph_.get(), [this] {
    RebuildGreyGlyph();
    Changed();
  });
  FontProps(f, "Font", Font());
  FontProps(f, "ActiveFont", activeFont_.get());
}
