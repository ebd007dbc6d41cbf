/*
 * Keeps a highlighter's token styles, passes on their changes and supplies default behaviour for
 * language scanners to override. A language fills the sorted list through AddAttribute, then calls
 * SetAttributesOnChange, which ties each style to a handler. With HighlightChanged as that
 * handler, a colour edit travels from the attribute's Changed to the change chain and so to the
 * subscribers. Classes are described by static info records whose addresses serve as their
 * identity, both for ancestry tests and for the process-wide registration list.
 */
#include "editor/CodeEditHighlighter.h"

#include <memory>

// ---------------------------------------------------------------------------
// TCodeHighlighterAttributes

TCodeHighlighterAttributes::TCodeHighlighterAttributes(const AnsiString& AName) {
  SetBackground(clNone);
  SetForeground(clNone);
  name_ = AName;
}

void TCodeHighlighterAttributes::Changed() {
  if (OnChange) OnChange(this);
}

void TCodeHighlighterAttributes::SetBackground(TColor Value) {
  if (background_ != Value) {
    background_ = Value;
    Changed();
  }
}

void TCodeHighlighterAttributes::SetForeground(TColor Value) {
  if (foreground_ != Value) {
    foreground_ = Value;
    Changed();
  }
}

void TCodeHighlighterAttributes::SetStyle(TFontStyles Value) {
  if (style_ != Value) {
    style_ = Value;
    Changed();
  }
}

void TCodeHighlighterAttributes::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeHighlighterAttributes*>(Source)) {
    // A different name alone does not fire Changed; only a difference in colours or style does.
    name_ = src->name_;
    AssignColorAndStyle(src);
  } else {
    TPersistent::Assign(Source);
  }
}

void TCodeHighlighterAttributes::AssignColorAndStyle(TCodeHighlighterAttributes* Source) {
  // Differences are collected first, so a listener is called once and sees all the new values
  // together.
  bool changed = false;
  if (background_ != Source->background_) {
    background_ = Source->background_;
    changed = true;
  }
  if (foreground_ != Source->foreground_) {
    foreground_ = Source->foreground_;
    changed = true;
  }
  if (style_ != Source->style_) {
    style_ = Source->style_;
    changed = true;
  }
  if (changed) Changed();
}

void TCodeHighlighterAttributes::SaveDefaultValues() {
  backgroundDefault_ = background_;
  foregroundDefault_ = foreground_;
  styleDefault_ = style_;
}

int TCodeHighlighterAttributes::GetStyleAsInteger() const {
  int n = 0;
  if (style_.Contains(fsBold)) n += 1;
  if (style_.Contains(fsItalic)) n += 2;
  if (style_.Contains(fsUnderline)) n += 4;
  if (style_.Contains(fsStrikeOut)) n += 8;
  return n;
}

void TCodeHighlighterAttributes::SetStyleFromInteger(int Value) {
  // The first call replaces the whole style, which drops old flags; the next ones add to it. A
  // value of 10 gives an empty style, then italic, then italic with strikeout, and each step that
  // alters the style fires Changed. Bits above 8 are ignored.
  SetStyle((Value & 1) ? TFontStyles{fsBold} : TFontStyles{});
  if (Value & 2) SetStyle(Style() + fsItalic);
  if (Value & 4) SetStyle(Style() + fsUnderline);
  if (Value & 8) SetStyle(Style() + fsStrikeOut);
}

// ---------------------------------------------------------------------------
// Highlighter classes

bool TCodeHighlighterClassInfo::InheritsFrom(const TCodeHighlighterClassInfo* AClass) const {
  // Climbs the Parent links and compares addresses, which works because each StaticClass returns
  // one static record. A null AClass answers false, since the loop ends before null is compared.
  for (const TCodeHighlighterClassInfo* c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

TCodeCharSet DefaultWordBreakChars() { return TCodeCharSet("!\"'()*+,-./:;=?[\\]^{|}"); }

// ---------------------------------------------------------------------------
// TCodeCustomHighlighter

TCodeCustomHighlighter::TCodeCustomHighlighter(TComponent* AOwner) : TComponent(AOwner) {
  wordBreakChars_ = DefaultWordBreakChars();
  attributes_ = new TStringList;
  // A string list checks for duplicates only while it is sorted, so AddAttribute depends on both
  // settings to refuse a name that is already present.
  attributes_->SetDuplicates(TDuplicates::dupError);
  attributes_->SetSorted(true);
  changeChain_ = new TCodeNotifyEventChain(this);
}

TCodeCustomHighlighter::~TCodeCustomHighlighter() {
  // The list does not free its objects, so they are deleted here before the entries go.
  for (int i = attributes_->Count() - 1; i >= 0; --i) delete attributes_->Objects(i);
  attributes_->Clear();
  delete attributes_;
  // Cleared because GetAttributeCount tests this pointer: a call arriving later in destruction
  // finds no attributes instead of reading freed memory. The change chain pointer is cleared for
  // the same kind of test.
  attributes_ = nullptr;
  delete changeChain_;
  changeChain_ = nullptr;
}

TCodeCustomHighlighterClass TCodeCustomHighlighter::StaticClass() {
  static const TCodeHighlighterClassInfo info{"TCodeCustomHighlighter", nullptr,
                                              &TCodeCustomHighlighter::GetLanguageName,
                                              &TCodeCustomHighlighter::GetCapabilities, nullptr};
  return &info;
}

TCodeCustomHighlighterClass TCodeCustomHighlighter::HighlighterClass() const {
  return StaticClass();
}

void TCodeCustomHighlighter::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCodeCustomHighlighter*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  for (int i = 0; i < GetAttributeCount(); ++i) {
    TCodeHighlighterAttributes* own = GetAttribute(i);
    for (int j = 0; j < src->GetAttributeCount(); ++j) {
      TCodeHighlighterAttributes* other = src->GetAttribute(j);
      if (other->Name() == own->Name()) {
        // Each attribute that differs fires its own OnChange, so one Assign can notify subscribers
        // several times. Own attributes without a namesake in the source keep their values.
        own->Assign(other);
        break;
      }
    }
  }
  if (src->HighlighterClass()->InheritsFrom(HighlighterClass()))
    SetSampleSource(src->GetSampleSource());
  SetWordBreakChars(src->WordBreakChars());
  SetDefaultFilter(src->GetDefaultFilter());
  SetEnabled(src->Enabled());
}

void TCodeCustomHighlighter::Loaded() {
  TComponent::Loaded();
  // HighlightChanged drops notices while csLoading is set. The inherited call ends that state and
  // so must come first; this single notice then stands for everything read from the stream.
  HighlightChanged(nullptr);
}

int TCodeCustomHighlighter::GetAttributeCount() const {
  return attributes_ ? attributes_->Count() : 0;
}

TCodeHighlighterAttributes* TCodeCustomHighlighter::GetAttribute(int Index) const {
  if (Index < 0 || Index >= GetAttributeCount()) return nullptr;
  return static_cast<TCodeHighlighterAttributes*>(attributes_->Objects(Index));
}

AnsiString TCodeCustomHighlighter::GetDefaultFilter() const { return defaultFilter_; }

TCodeCharSet TCodeCustomHighlighter::GetIdentChars() const { return TCodeCharSet::Range(33, 255); }

AnsiString TCodeCustomHighlighter::GetSampleSource() const { return {}; }

bool TCodeCustomHighlighter::IsFilterStored() const { return true; }

void TCodeCustomHighlighter::SetDefaultFilter(const AnsiString& Value) { defaultFilter_ = Value; }

void TCodeCustomHighlighter::SetSampleSource(const AnsiString&) {}

void TCodeCustomHighlighter::SetWordBreakChars(const TCodeCharSet& Value) {
  wordBreakChars_ = Value;
}

TCodeHighlighterCapabilities TCodeCustomHighlighter::GetCapabilities() {
  return {TCodeHighlighterCapability::hcRegistry};
}

AnsiString TCodeCustomHighlighter::GetLanguageName() { return "<Unknown>"; }

TCodeEditRange TCodeCustomHighlighter::GetRange() const { return 0; }

bool TCodeCustomHighlighter::UnusedQuery() const { return false; }

void TCodeCustomHighlighter::SetLineText(const char* Text, int LineNumber) {
  // The copy lives in a member because SetLine needs its text to stay alive until the next line is
  // set; a local string would be gone when this method returns.
  lineText_.assign(Text);
  SetLine(lineText_, LineNumber);
}

bool TCodeCustomHighlighter::ResumeLineAt(const char*, int, int, TCodeEditRange) { return false; }

void TCodeCustomHighlighter::SetRange(TCodeEditRange) {}

void TCodeCustomHighlighter::ResetRange() {}

bool TCodeCustomHighlighter::UseUserSettings(int) { return false; }

void TCodeCustomHighlighter::EnumUserSettings(TStrings* Settings) { Settings->Clear(); }

void TCodeCustomHighlighter::AddAttribute(TCodeHighlighterAttributes* Attr) {
  // Holds Attr while the insertion may still raise for a duplicate name, so a refused attribute is
  // freed. Releasing it before AddObject succeeds would leak it.
  std::unique_ptr<TCodeHighlighterAttributes> owned(Attr);
  attributes_->AddObject(Attr->Name(), Attr);
  owned.release();  // the list owns it now
}

void TCodeCustomHighlighter::SetAttributesOnChange(const TNotifyEvent& AEvent) {
  for (int i = GetAttributeCount() - 1; i >= 0; --i) {
    TCodeHighlighterAttributes* attr = GetAttribute(i);
    attr->OnChange = AEvent;
    // Whatever the constructor has set so far becomes the default that the IsStored tests compare
    // with. Attributes added after this call get neither the handler nor saved defaults.
    attr->SaveDefaultValues();
  }
}

void TCodeCustomHighlighter::HighlightChanged(TObject* Sender) {
  if (ComponentState().Contains(TComponentStateE::csLoading) || !changeChain_) return;
  // Fire takes no argument, so the sender has to be in place before it runs.
  changeChain_->SetSender(Sender);
  changeChain_->Fire();
}

void TCodeCustomHighlighter::HookChangeEvent(const TMethod<void(TObject*)>& AEvent) {
  if (changeChain_) changeChain_->Add(AEvent);
}

void TCodeCustomHighlighter::UnhookChangeEvent(const TMethod<void(TObject*)>& AEvent) {
  if (changeChain_) changeChain_->Remove(AEvent);
}

void TCodeCustomHighlighter::SetEnabled(bool Value) {
  if (enabled_ != Value) {
    enabled_ = Value;
    HighlightChanged(nullptr);
  }
}

// Leaves the scanner at the line's end, where GetRange gives the state for starting the next line.
// It ends only if every Next moves towards GetEol, and does nothing when already there.
void TCodeCustomHighlighter::NextToEol() {
  while (!GetEol()) Next();
}

// ---------------------------------------------------------------------------
// Registered classes

TCodeHighlighterList& RegisteredHighlighters() {
  // Built on the first call, so a class can be registered during static initialisation whatever
  // the order of the units.
  static TCodeHighlighterList list;
  return list;
}

void RegisterHighlighter(TCodeCustomHighlighterClass AClass) {
  TCodeHighlighterList& list = RegisteredHighlighters();
  // The list stores untyped, non-const pointers, hence the cast; Classes gives the const back. The
  // records are static and the list does not own them.
  if (list.IndexOfClass(AClass) < 0) list.Add(const_cast<TCodeHighlighterClassInfo*>(AClass));
}
