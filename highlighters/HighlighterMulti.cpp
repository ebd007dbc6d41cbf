/*
 * Highlights text that mixes languages. SetLine finds the line's start and end markers with the
 * schemes' expressions; Next then walks the pieces between them, giving each to its scheme's
 * highlighter or to the default one. fCurrScheme names the current scheme and is -1 outside a
 * block. SetRange or ResetRange must come before SetLine, which begins its search from that
 * scheme, and GetRange fits the next line only once Next has passed the last marker. Highlighters
 * are hooked, not owned, and remembered pointers to them are dropped by ForgetHighlighters.
 */
#include "highlighters/HighlighterMulti.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/core/Registry.h"

namespace {

const char kOwnDefault[] = "A MultiHighlighter cannot be its own DefaultHighlighter.";
const char kOwnScheme[] = "A MultiHighlighter cannot be the highlighter of its own scheme.";

// Gives null for a null pointer as well as for a highlighter of another class, so callers need to
// test only the result.
TMultiHighlighter* AsMulti(TCodeCustomHighlighter* h) { return dynamic_cast<TMultiHighlighter*>(h); }
const TMultiHighlighter* AsMulti(const TCodeCustomHighlighter* h) {
  return dynamic_cast<const TMultiHighlighter*>(h);
}

// Searches Subject in place with the engine; an error while matching counts
// as no match, so scanning a line never raises.
bool Find(TRegexEngine& Engine, std::string_view Subject) {
  try {
    return Engine.ExecBuffer(Subject.data(), static_cast<int>(Subject.size()));
  } catch (const ERegexError&) {
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TScheme

TScheme::TScheme(TCollection* Collection) : TCollectionItem(Collection) {
  markerAttri_ = std::make_unique<TCodeHighlighterAttributes>("Marker");
  markerAttri_->SetBackground(clYellow);
  markerAttri_->SetStyle(TFontStyles{TFontStyle::fsBold});
  // Yellow and bold are set before this call and so count as the defaults. OnChange is installed
  // last: the set-up reports nothing, while later edits of the attribute reach the owner as a
  // change of this scheme.
  markerAttri_->SaveDefaultValues();
  markerAttri_->OnChange = [this](TObject*) { Changed(false); };
}

TScheme::~TScheme() {
  // Fetched first, because Owner() goes through the collection and gives null once
  // SetCollection(nullptr) has run.
  TMultiHighlighter* owner = Owner();
  if (highlighter_) {
    TCodeCustomHighlighter* old = highlighter_;
    // Cleared before UseCount, so this scheme no longer counts itself. The highlighter is unhooked
    // only if neither the default nor another scheme still uses it.
    highlighter_ = nullptr;
    if (owner && old != owner && owner->UseCount(old) == 0) owner->Unhook(old);
  }
  SetCollection(nullptr);
  // The schemes behind this one have moved up, and the start texts identify schemes by position;
  // the remembered active highlighter may also have been this scheme's.
  if (owner) owner->ForgetHighlighters();
}

// Null while the scheme is in no collection, or in one of another class.
TMultiHighlighter* TScheme::Owner() const {
  auto* schemes = dynamic_cast<TSchemes*>(Collection());
  return schemes ? schemes->MultiOwner() : nullptr;
}

void TScheme::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TScheme*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Setters are used where a change has consequences: dropped engines, checks, hooks. The case
  // setting goes first because the expression setters compare by it. If a later setter raises, the
  // values copied before it stay.
  SetCaseSensitive(src->caseSensitive_);
  SetStartExpr(src->startExpr_);
  SetEndExpr(src->endExpr_);
  SetHighlighter(src->highlighter_);
  markerAttri_->Assign(src->markerAttri_.get());
  schemeName_ = src->schemeName_;
  OnCheckStartMarker = src->OnCheckStartMarker;
  OnCheckEndMarker = src->OnCheckEndMarker;
}

AnsiString TScheme::DisplayName() const {
  return schemeName_.empty() ? TCollectionItem::DisplayName() : schemeName_;
}

void TScheme::SetCaseSensitive(bool Value) {
  if (Value == caseSensitive_) return;
  caseSensitive_ = Value;
  // An engine gets its case modifier only when it is made, so both are dropped. The learned start
  // text goes too, since its second spelling depends on the same setting.
  startEngine_.reset();
  startPrefixKnown_ = false;
  endEngine_.reset();
  Changed(true);
}

namespace {
// Validates and stores an expression; true when the change is one the
// subscribers should hear about.
bool StoreExpr(AnsiString& Field, const AnsiString& Value, bool CaseSensitive) {
  // Tried on a throwaway engine before Field is touched: an invalid expression raises and the old
  // one stays in force. An empty one is accepted, and SetLine does not open blocks for such a
  // scheme.
  if (!Value.empty()) {
    TRegexEngine check;
    check.SetExpression(Value);
    check.CompileExpression();  // raises ERegexError for an invalid one
  }
  const AnsiString old = Field;
  Field = Value;
  // From "begin" to "BEGIN" is a change to report only when case counts; the field holds the new
  // text either way.
  return CaseSensitive ? old != Value : AnsiUpperCase(old) != AnsiUpperCase(Value);
}
}  // namespace

void TScheme::SetStartExpr(const AnsiString& Value) {
  if (Value == startExpr_) return;
  const bool report = StoreExpr(startExpr_, Value, caseSensitive_);
  startEngine_.reset();
  startPrefixKnown_ = false;
  if (report) Changed(true);
}

void TScheme::SetEndExpr(const AnsiString& Value) {
  if (Value == endExpr_) return;
  const bool report = StoreExpr(endExpr_, Value, caseSensitive_);
  endEngine_.reset();
  if (report) Changed(true);
}

// The engines are made when first needed after a change of the expression
// or of CaseSensitive, and compile on their first search.
TRegexEngine& TScheme::StartEngine() {
  if (!startEngine_) {
    startEngine_ = std::make_unique<TRegexEngine>();
    startEngine_->SetExpression(startExpr_);
    startEngine_->SetModifierI(!caseSensitive_);
  }
  return *startEngine_;
}

// Gets from the compiled expression the literal text with which its matches begin. An empty result
// means that no such text is known, and the scheme is then searched without screening.
void TScheme::LearnStartPrefix() {
  // Set before compiling, so an expression that fails is not compiled again for each line.
  startPrefixKnown_ = true;
  startPrefix_.clear();
  startPrefixAlt_.clear();
  if (startExpr_.empty()) return;
  TRegexEngine& re = StartEngine();
  try {
    if (!re.IsCompiled()) re.CompileExpression();
  } catch (const ERegexError&) {
    return;
  }
  startPrefix_ = re.Prefix();
  // A second spelling of the same length. With case ignored, "Script" gets "sCRIPT" beside it, and
  // a character fits if it equals either text at its place; otherwise the two are equal.
  startPrefixAlt_ = startPrefix_;
  if (re.PrefixNoCase())
    for (char& c : startPrefixAlt_) c = TRegexEngine::InvertCase(c);
}

TRegexEngine& TScheme::EndEngine() {
  if (!endEngine_) {
    endEngine_ = std::make_unique<TRegexEngine>();
    endEngine_->SetExpression(endExpr_);
    endEngine_->SetModifierI(!caseSensitive_);
  }
  return *endEngine_;
}

void TScheme::SetHighlighter(TCodeCustomHighlighter* Value) {
  if (Value == highlighter_) return;
  TMultiHighlighter* owner = Owner();
  // Without an owner there is nobody to hook for, so the pointer is just kept.
  if (!owner) {
    highlighter_ = Value;
    return;
  }
  // Scanning would recurse into the owner without end.
  if (Value && (Value == owner || (AsMulti(Value) && AsMulti(Value)->Uses(owner))))
    throw Exception(kOwnScheme);
  TCodeCustomHighlighter* old = highlighter_;
  // Both counts below are taken while this scheme holds nothing. The first tells whether others
  // still need the old highlighter, the second whether the new one is already hooked; one shared
  // by several schemes is thus hooked once.
  highlighter_ = nullptr;
  if (old && old != owner && owner->UseCount(old) == 0) owner->Unhook(old);
  if (Value && owner->UseCount(Value) == 0) owner->Hook(Value);
  highlighter_ = Value;
  owner->ForgetHighlighters();
  if (AsMulti(Value)) {
    // ChooseRangeProc reports by itself when the packing changes, so Changed is called only if it
    // did not and subscribers hear of the new highlighter once.
    if (!owner->ChooseRangeProc()) Changed(false);
  } else {
    Changed(false);
  }
}

void TScheme::SetMarkerAttri(TCodeHighlighterAttributes* Value) { markerAttri_->Assign(Value); }

// ---------------------------------------------------------------------------
// TSchemes

TSchemes::TSchemes(TMultiHighlighter* AOwner)
    : TCollection([](TCollection* c) -> TCollectionItem* { return new TScheme(c); }),
      owner_(AOwner) {
  SetOwner(AOwner);
}

// Changes of the schemes arrive here. The caches are dropped even while the owner is being
// destroyed, but subscribers are no longer told then. A null Item means the collection as a whole,
// and the owner is named as sender.
void TSchemes::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  if (!owner_) return;
  owner_->ForgetHighlighters();
  if (owner_->fDestroying) return;
  owner_->DefHighlightChange(Item ? static_cast<TObject*>(Item) : static_cast<TObject*>(owner_));
}

// ---------------------------------------------------------------------------
// TMultiHighlighter: set-up and properties

TMultiHighlighter::TMultiHighlighter(TComponent* AOwner) : TCodeCustomHighlighter(AOwner) {
  fSchemes = std::make_unique<TSchemes>(this);
  fCurrScheme = -1;
  fActiveValid = false;
}

TMultiHighlighter::~TMultiHighlighter() {
  fDestroying = true;
  fMarkerCount = 0;
  // Done in the body, while fSchemes is still in place, because the destructors of the schemes
  // call UseCount and Unhook on this object. A highlighter that is also the default stays counted
  // meanwhile and is unhooked just once, below.
  fSchemes->Clear();
  if (fDefaultHighlighter) {
    TCodeCustomHighlighter* old = fDefaultHighlighter;
    fDefaultHighlighter = nullptr;
    Unhook(old);
  }
}

void TMultiHighlighter::Loaded() {
  TCodeCustomHighlighter::Loaded();
  DefHighlightChange(this);
}

void TMultiHighlighter::Notification(TComponent* AComponent, TOperation Operation) {
  TCodeCustomHighlighter::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // The one being freed may be remembered as active or as a scanner. If it stayed in the cache, a
  // new highlighter made at the same address would be taken for it.
  ForgetHighlighters();
  // The highlighter is going away: forget it.
  if (fDefaultHighlighter && static_cast<TComponent*>(fDefaultHighlighter) == AComponent)
    fDefaultHighlighter = nullptr;
  if (!fSchemes) return;
  // All schemes are visited, since several may share one highlighter. The pointers are only
  // cleared, not unhooked, because the object itself is going away.
  for (int i = 0; i < fSchemes->Count(); ++i) {
    TScheme* s = fSchemes->Items(i);
    if (s->highlighter_ && static_cast<TComponent*>(s->highlighter_) == AComponent)
      s->highlighter_ = nullptr;
  }
}

void TMultiHighlighter::DefHighlightChange(TObject* Sender) { HighlightChanged(Sender); }

// Hook and Unhook both take the handler from here, so the one removed equals the one added.
TMethod<void(TObject*)> TMultiHighlighter::ChangeHandler() {
  return MakeMethod<&TMultiHighlighter::DefHighlightChange>(this);
}

// Zero means that the highlighter is not hooked yet or may be unhooked now. Null would match every
// unset pointer, so the callers test for it first.
int TMultiHighlighter::UseCount(const TCodeCustomHighlighter* AHighlighter) const {
  int n = fDefaultHighlighter == AHighlighter ? 1 : 0;
  for (int i = 0; i < fSchemes->Count(); ++i)
    if (fSchemes->Items(i)->highlighter_ == AHighlighter) ++n;
  return n;
}

void TMultiHighlighter::Hook(TCodeCustomHighlighter* AHighlighter) {
  AHighlighter->FreeNotification(this);
  AHighlighter->HookChangeEvent(ChangeHandler());
}

void TMultiHighlighter::Unhook(TCodeCustomHighlighter* AHighlighter) {
  AHighlighter->UnhookChangeEvent(ChangeHandler());
  AHighlighter->RemoveFreeNotification(this);
}

// Follows nested multi-highlighters to any depth. The recursion ends because the two setters ask
// here first and refuse a highlighter that would close a loop.
bool TMultiHighlighter::Uses(const TCodeCustomHighlighter* Target) const {
  if (Target == this) return true;
  auto uses = [&](const TCodeCustomHighlighter* h) {
    if (!h) return false;
    if (h == Target) return true;
    const TMultiHighlighter* m = AsMulti(h);
    return m && m->Uses(Target);
  };
  if (uses(fDefaultHighlighter)) return true;
  for (int i = 0; i < fSchemes->Count(); ++i)
    if (uses(fSchemes->Items(i)->highlighter_)) return true;
  return false;
}

void TMultiHighlighter::SetDefaultHighlighter(TCodeCustomHighlighter* Value) {
  if (Value == fDefaultHighlighter) return;
  // Checked before anything changes, so a refused value leaves the present default in use.
  // Indirect use counts too: if B already uses A, then A cannot take B as its default.
  if (Value && (Value == this || (AsMulti(Value) && AsMulti(Value)->Uses(this))))
    throw Exception(kOwnDefault);
  TCodeCustomHighlighter* old = fDefaultHighlighter;
  fDefaultHighlighter = nullptr;
  if (old && UseCount(old) == 0) Unhook(old);
  if (Value && UseCount(Value) == 0) Hook(Value);
  fDefaultHighlighter = Value;
  ForgetHighlighters();
  DefHighlightChange(this);
}

void TMultiHighlighter::SetOnCustomRange(const TCustomRangeEvent& Value) {
  // Two handlers cannot be compared, so only the change from none to none is recognised as no
  // change.
  if (!Value && !fOnCustomRange) return;
  fOnCustomRange = Value;
  ChooseRangeProc();
}

// A custom handler outranks the rest, and one scheme with a multi-highlighter is enough for
// Nested, whose packing leaves 28 bits for the inner state instead of 4. True means that the kind
// has changed and that this has been reported.
bool TMultiHighlighter::ChooseRangeProc() {
  TRangeProc proc = TRangeProc::BuiltIn;
  if (fOnCustomRange) {
    proc = TRangeProc::Custom;
  } else {
    for (int i = 0; i < fSchemes->Count(); ++i)
      if (AsMulti(fSchemes->Items(i)->highlighter_)) proc = TRangeProc::Nested;
  }
  if (proc == fRangeProc) return false;
  fRangeProc = proc;
  DefHighlightChange(this);
  return true;
}

// Treats two cases alike: an index out of range, such as the -1 used outside blocks, and a scheme
// without a highlighter. Callers fall back to the default highlighter on null.
TScheme* TMultiHighlighter::SchemeAt(int Index) const {
  if (Index < 0 || Index >= fSchemes->Count()) return nullptr;
  TScheme* s = fSchemes->Items(Index);
  return s->highlighter_ ? s : nullptr;
}

// Refills the remembered pointer. Code that sets fCurrScheme must clear fActiveValid as well, or
// the text would go on to the previous highlighter. The result is null outside a usable scheme
// when no default is set.
TCodeCustomHighlighter* TMultiHighlighter::FindActiveHighlighter() const {
  TScheme* s = SchemeAt(fCurrScheme);
  fActive = s ? s->highlighter_ : fDefaultHighlighter;
  fActiveValid = true;
  return fActive;
}

// ---------------------------------------------------------------------------
// Attributes

int TMultiHighlighter::GetAttributeCount() const {
  int n = fSchemes->Count();
  if (fDefaultHighlighter) n += fDefaultHighlighter->GetAttributeCount();
  for (int i = 0; i < fSchemes->Count(); ++i)
    if (TCodeCustomHighlighter* h = fSchemes->Items(i)->highlighter_) n += h->GetAttributeCount();
  return n;
}

// The order is that of GetAttributeCount: one marker attribute per scheme, then the default
// highlighter's, then those of each scheme's highlighter. With two schemes and a default of five
// attributes, 0 and 1 are markers, 2 to 6 the default's, and 7 is the first of the first scheme
// that has a highlighter. A shared highlighter appears once for each use.
TCodeHighlighterAttributes* TMultiHighlighter::GetAttribute(int Index) const {
  if (Index < 0) return nullptr;
  if (Index < fSchemes->Count()) return fSchemes->Items(Index)->MarkerAttri();
  Index -= fSchemes->Count();
  if (fDefaultHighlighter) {
    const int n = fDefaultHighlighter->GetAttributeCount();
    if (Index < n) return fDefaultHighlighter->GetAttribute(Index);
    Index -= n;
  }
  for (int i = 0; i < fSchemes->Count(); ++i) {
    TCodeCustomHighlighter* h = fSchemes->Items(i)->highlighter_;
    if (!h) continue;
    const int n = h->GetAttributeCount();
    if (Index < n) return h->GetAttribute(Index);
    Index -= n;
  }
  return nullptr;
}

// Answers for the highlighter of the current piece, so the result can change as Next moves along
// the line.
TCodeHighlighterAttributes* TMultiHighlighter::GetDefaultAttribute(int Index) const {
  TCodeCustomHighlighter* h = ActiveHighlighter();
  return h ? h->GetDefaultAttribute(Index) : nullptr;
}

TCodeCharSet TMultiHighlighter::GetIdentChars() const {
  if (TCodeCustomHighlighter* h = ActiveHighlighter()) return h->GetIdentChars();
  return TCodeCustomHighlighter::GetIdentChars();
}

// ---------------------------------------------------------------------------
// Scanning

// Length of the current token of H; the language scanners tell it without
// building the text.
// A highlighter was set, removed or freed: what was remembered about the
// highlighters in use is looked up again.
void TMultiHighlighter::ForgetHighlighters() {
  fActiveValid = false;
  // Only the combined tables are rebuilt, on the next search for starts; each scheme keeps the
  // start text it has learned.
  fStartTexts.Valid = false;
  for (int i = 0; i < kScanCache; ++i) {
    fLengthOf[i] = nullptr;
    fLengthScan[i] = nullptr;
  }
}

void TMultiHighlighter::LookUpScanner(TCodeCustomHighlighter* H) {
  // Slot 0 is not searched, as Next tests it by itself. If H is not found, i stops at the last
  // slot, which is the one given up. The slots before i then move down by one and H goes to the
  // front, so recently used highlighters stay. A null scanner is remembered too and spares
  // repeating a failed cast.
  int i = 1;
  while (i < kScanCache - 1 && fLengthOf[i] != H) ++i;
  TCodeScanHighlighter* scan =
      fLengthOf[i] == H ? fLengthScan[i] : dynamic_cast<TCodeScanHighlighter*>(H);
  for (; i > 0; --i) {
    fLengthOf[i] = fLengthOf[i - 1];
    fLengthScan[i] = fLengthScan[i - 1];
  }
  fLengthOf[0] = H;
  fLengthScan[0] = scan;
}

// fTmpLine := Count characters of the line from the 1-based Index (cut to
// the line), reusing its buffer.
void TMultiHighlighter::SetPiece(int Index, int Count) {
  const int size = static_cast<int>(fLine.size());
  if (Index < 1) Index = 1;
  if (Index > size || Count <= 0) {
    fTmpLine.clear();
    return;
  }
  // Written without adding Index and Count, which would overflow for the INT_MAX that NextSlow
  // passes to mean the rest. On a line of 6 characters, Index 4 gives at most 6 - 4 + 1 = 3.
  if (Count > size - Index + 1) Count = size - Index + 1;
  fTmpLine.assign(fLine, static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(Count));
}


void TMultiHighlighter::LearnStartTexts() {
  TStartTexts& t = fStartTexts;
  t = TStartTexts{};
  t.Valid = true;
  // Each scheme has one bit of a 32-bit word. Schemes from the 33rd on are never marked as
  // screened, and SetLine sends them straight to their expressions.
  const int count = std::min(fSchemes->Count(), 32);
  for (int i = 0; i < count; ++i) {
    TScheme* s = fSchemes->Items(i);
    if (!s->startPrefixKnown_) s->LearnStartPrefix();
    if (s->startPrefix_.empty()) continue;
    t.Screened |= 1u << i;
    TStartText& x = t.Texts[t.Count++];
    x = {s->startPrefix_, s->startPrefixAlt_, 1u << i};
    unsigned char head[8] = {}, fold[8] = {}, mask[8] = {};
    x.Word = true;
    for (std::size_t k = 0; k < std::min<std::size_t>(x.Text.size(), 8); ++k) {
      const auto a = static_cast<unsigned char>(x.Text[k]), b = static_cast<unsigned char>(x.Alt[k]);
      const auto differ = static_cast<unsigned char>(a ^ b);
      // Setting a single differing bit makes both spellings equal: "B" is 0x42 and "b" 0x62, and
      // with bit 0x20 set both are 0x62, which no other byte becomes. If more bits differ, other
      // bytes could pass as well, so this text is compared character by character.
      if (differ & (differ - 1)) x.Word = false;
      fold[k] = differ;
      head[k] = static_cast<unsigned char>(a | differ);
      mask[k] = 0xFF;
    }
    // The line is copied into a word in the same way, so the comparison does not depend on byte
    // order. For a text shorter than eight characters the remaining mask bytes are 0 and whatever
    // follows in the line is ignored.
    std::memcpy(&x.Head, head, 8);
    std::memcpy(&x.Fold, fold, 8);
    std::memcpy(&x.Mask, mask, 8);
    for (const char c : {s->startPrefix_[0], s->startPrefixAlt_[0]}) {
      const auto u = static_cast<unsigned char>(c);
      // Single holds the first character as long as all texts share it: "<?" and "<%" keep it at
      // "<", while a letter in two cases, or any second character, makes it -2.
      if (!t.Firsts.test(u)) t.Single = t.Firsts.none() ? u : -2;
      t.Firsts.set(u);
    }
    if (s->startPrefix_.size() < 2) {
      // A text of one character has no second one to test, so a single such text switches off the
      // check of second characters.
      t.ShortText = true;
    } else {
      t.Seconds.set(static_cast<unsigned char>(s->startPrefix_[1]));
      t.Seconds.set(static_cast<unsigned char>(s->startPrefixAlt_[1]));
    }
  }
}

// Lists the places where a scheme's start text occurs, in rising order, with one bit for each
// scheme that fits. Positions are 0-based in the whole line, so one list serves while SetLine uses
// up the line.
void TMultiHighlighter::FindStartPlaces() {
  fStartPlaces.clear();
  fStartPlacesSchemes = 0;
  if (!fStartTexts.Valid) LearnStartTexts();
  const TStartTexts& t = fStartTexts;
  if (t.Count == 0) return;
  const char* d = fLine.data();
  const int n = static_cast<int>(fLine.size());
  for (int p = 0; p < n; ++p) {
    if (t.Single >= 0) {
      // With a single possible first character memchr jumps to its next occurrence, and no hit
      // ends the search.
      const void* hit = std::memchr(d + p, t.Single, static_cast<std::size_t>(n - p));
      if (!hit) break;
      p = static_cast<int>(static_cast<const char*>(hit) - d);
    } else if (!t.Firsts.test(static_cast<unsigned char>(d[p]))) {
      continue;
    }
    // A cheap second test before the full comparison. At the last character it fails as well,
    // since a text of two or more cannot fit there.
    if (!t.ShortText && (p + 1 >= n || !t.Seconds.test(static_cast<unsigned char>(d[p + 1])))) continue;
    const std::string_view at(d + p, static_cast<std::size_t>(n - p));
    // Whether the characters of x's text from k on fit here.
    auto fitsFrom = [&](const TStartText& x, std::size_t k) {
      while (k < x.Text.size() && (at[k] == x.Text[k] || at[k] == x.Alt[k])) ++k;
      return k == x.Text.size();
    };
    std::uint32_t fits = 0;
    // Eight bytes are read at once only where eight are left; closer to the end the characters are
    // compared singly.
    if (at.size() >= 8) {
      std::uint64_t head;
      std::memcpy(&head, at.data(), 8);
      for (int i = 0; i < t.Count; ++i) {
        const TStartText& x = t.Texts[i];
        if (x.Word) {
          if (((head | x.Fold) & x.Mask) != x.Head) continue;
          if (x.Text.size() <= 8) {
            fits |= x.Bit;
            continue;
          }
        }
        // The word comparison has settled the first eight characters, so a longer text is checked
        // from the ninth; a text unfit for it starts at 0.
        if (x.Text.size() <= at.size() && fitsFrom(x, x.Word ? 8 : 0)) fits |= x.Bit;
      }
    } else {  // the line's last few characters
      for (int i = 0; i < t.Count; ++i) {
        const TStartText& x = t.Texts[i];
        if (x.Text.size() <= at.size() && fitsFrom(x, 0)) fits |= x.Bit;
      }
    }
    if (fits != 0) {
      fStartPlaces.push_back({p, fits});
      fStartPlacesSchemes |= fits;
    }
  }
}

void TMultiHighlighter::AddMarker(int Scheme, bool IsOpen, int StartPos, int Len,
                                  std::string_view Text, int LineNumber) {
  TScheme* s = fSchemes->Items(Scheme);
  const TOnCheckMarker& check = IsOpen ? s->OnCheckStartMarker : s->OnCheckEndMarker;
  AnsiString checked;
  if (check) {
    checked.assign(Text);
    check(this, StartPos, Len, checked, LineNumber);
    // Text now points into checked, which therefore has to live until the marker has been stored.
    Text = checked;
  }
  // A handler turns a marker down by emptying its text. Matches without length are not stored
  // either.
  if (Text.empty() || Len < 1) return;
  // The markers of earlier lines lend their storage.
  if (fMarkerCount == static_cast<int>(fMarkerStore.size())) fMarkerStore.emplace_back();
  // Entries from fMarkerCount on are leftovers of earlier lines, so readers must go by the count
  // and not by the size of the vector.
  TMarker& m = fMarkerStore[static_cast<std::size_t>(fMarkerCount++)];
  m.fScheme = Scheme;
  m.fStartPos = StartPos;
  m.fMarkerLen = Len;
  m.fMarkerText.assign(Text);
  m.fIsOpenMarker = IsOpen;
}

void TMultiHighlighter::SetLine(const AnsiString& NewValue, int LineNumber) {
  fMarkerCount = 0;
  // Like the scanners, the line ends at its first NUL.
  fLine.assign(NewValue.c_str());
  // The rest of the line still searched: markers are searched after the
  // previous one, so "^" matches right after a marker.
  std::string_view rest(fLine);
  auto text = [&](int pos, int len) {
    return rest.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(len));
  };
  // The offset from which a scheme's start is known not to occur any more; INT_MAX means that
  // nothing is known yet.
  for (int i = 0; i < fSchemes->Count(); ++i) fSchemes->Items(i)->noStartFrom_ = INT_MAX;
  int offset = 0;
  // A line can begin inside a block, and then the end of that block is searched first. This is a
  // local copy: fCurrScheme follows later, as Next passes the markers.
  int scheme = fCurrScheme >= 0 && fCurrScheme < fSchemes->Count() ? fCurrScheme : -1;
  bool placesFound = false;
  std::size_t place = 0;  // the first of fStartPlaces at or after offset
  while (!rest.empty()) {
    int pos = 0;
    int len = 0;
    if (scheme < 0) {
      // Done at most once for a line, and only when a start is wanted; a line that stays inside
      // its block skips it.
      if (!placesFound) {
        FindStartPlaces();
        placesFound = true;
      }
      while (place < fStartPlaces.size() && fStartPlaces[place].Pos < offset) ++place;
      // The first scheme in order that matches anywhere is taken.
      for (int i = 0; i < fSchemes->Count(); ++i) {
        TScheme* s = fSchemes->Items(i);
        if (s->startExpr_.empty() || s->endExpr_.empty() || !s->highlighter_ ||
            !s->highlighter_->Enabled() || offset >= s->noStartFrom_)
          continue;
        if (i < 32 && (fStartTexts.Screened >> i & 1u) != 0) {
          // Every match begins with the scheme's leading text: where that
          // text does not occur, the expression cannot match.
          std::size_t k = (fStartPlacesSchemes >> i & 1u) != 0 ? place : fStartPlaces.size();
          while (k < fStartPlaces.size() && (fStartPlaces[k].Schemes >> i & 1u) == 0) ++k;
          if (k == fStartPlaces.size()) {
            // The list covers the whole line, so a text absent from here on is absent for all
            // later searches of this line too.
            s->noStartFrom_ = offset;
            continue;
          }
        }
        TRegexEngine& re = s->StartEngine();
        if (!Find(re, rest)) {
          // Without a look at what comes before, no match in this rest means
          // none in any part of it either: the rest of the line need not be
          // searched again for this scheme.
          if (re.IsCompiled() && !re.LooksBehind() && re.LastError() == 0)
            s->noStartFrom_ = offset;
          continue;
        }
        pos = re.MatchStart(0);
        len = re.MatchLength(0);
        AddMarker(i, true, pos + offset, len, text(pos, len), LineNumber);
        // The order of the schemes outranks the position: if the first matches at column 20 and
        // the second at column 5, the first is taken.
        scheme = i;
        break;
      }
      // Match positions count from 1, so 0 can only mean that no scheme matched.
      if (pos == 0) break;
    } else {
      TScheme* s = fSchemes->Items(scheme);
      if (s->endExpr_.empty()) break;
      TRegexEngine& re = s->EndEngine();
      // Without an end marker the block goes on past this line, and the rest of the line holds no
      // markers to look for.
      if (!Find(re, rest)) break;
      pos = re.MatchStart(0);
      len = re.MatchLength(0);
      AddMarker(scheme, false, pos + offset, len, text(pos, len), LineNumber);
      scheme = -1;
    }
    // Drop the text up to the end of the match; an empty match at the start
    // still moves on by one character.
    int consumed = pos - 1 + len;
    if (consumed < 1) consumed = 1;
    rest.remove_prefix(static_cast<std::size_t>(consumed));
    offset += consumed;
  }
  fLineNumber = LineNumber;
  fInPiece = false;
  fMarker = -1;
  // fRun is the 1-based column after the current token, while fTokenPos is 0-based. The call of
  // Next below fetches the first token, so the line can be read right after SetLine.
  fRun = 1;
  fTokenPos = 0;
  fNextMarker = 0;
  fLineStarted = false;
  Next();
}

// Within a piece, before the marker that ends it, the token is simply the
// piece scanner's next one; the rest goes the long way.
void TMultiHighlighter::Next() {
  if (fInPiece && fRun < fPieceEnd) {
    TCodeCustomHighlighter* hl = ActiveHighlighter();
    if (hl == fLengthOf[0] && fLengthScan[0]) {
      // A language scanner tells its token and line end without virtual calls.
      TCodeScanHighlighter* scan = fLengthScan[0];
      scan->Next();
      fTokenPos = scan->GetTokenPos() + fPieceOffset;
      // With 5 characters before the piece and a token of length 3 at 2 within it, fTokenPos is 7
      // and fRun 11, the 1-based column of the next character.
      fRun = fTokenPos + static_cast<int>(scan->TokenView().size()) + 1;
      // With no marker ahead, the scanner's end of line is that of the whole line, and GetEol
      // passes it on. Before a marker it only ends the piece, and the marker has to follow as the
      // next token.
      if (fPieceEnd == INT_MAX || !scan->GetEol()) return;
      if (fRun < fPieceEnd) fRun = fPieceEnd;
      NextSlow();
      return;
    }
    hl->Next();
    fTokenPos = hl->GetTokenPos() + fPieceOffset;
    fRun = fTokenPos + TokenLength(hl) + 1;
    if (fPieceEnd == INT_MAX || !hl->GetEol()) return;
    // The piece is done: the marker after it is the next token.
    if (fRun < fPieceEnd) fRun = fPieceEnd;
  }
  NextSlow();
}

void TMultiHighlighter::NextSlow() {
  fInPiece = false;
  // Without a default highlighter the first call sets fRun to the length plus 2, which GetEol does
  // not yet take for the end; the next call raises it by one and the line is over. For 5
  // characters that is 7, then 8. An empty line also yields one token.
  if (!fDefaultHighlighter) {
    // The whole line is one token.
    if (fRun > 1)
      ++fRun;
    else
      fRun = static_cast<int>(fLine.size()) + 2;
    return;
  }
  const int markerCount = fMarkerCount;
  for (;;) {
    if (fNextMarker < markerCount && fMarkerStore[static_cast<std::size_t>(fNextMarker)].fStartPos <= fRun) {
      const TMarker& m = fMarkerStore[static_cast<std::size_t>(fNextMarker)];
      fMarker = fNextMarker;
      if (m.fIsOpenMarker) {
        // From the opening marker on, the scheme is current. The default highlighter's state is
        // kept so that it can resume after the block, and the scheme's highlighter starts from its
        // initial state.
        fCurrScheme = m.fScheme;
        fActiveValid = false;
        fTmpRange = fDefaultHighlighter->GetRange();
        if (TScheme* s = SchemeAt(fCurrScheme)) s->highlighter_->ResetRange();
      }
      ++fNextMarker;
      fLineStarted = true;
      fTokenPos = fRun - 1;
      fRun += m.fMarkerLen;
      return;
    }

    TCodeCustomHighlighter* hl = nullptr;
    if (!fLineStarted) {
      fLineStarted = true;
      hl = ActiveHighlighter();
      if (markerCount == 0) {
        // One piece, the whole line: scanned where it is kept.
        hl->SetLine(fLine, fLineNumber);
      } else {
        SetPiece(1, fMarkerStore[0].fStartPos - 1);
        hl->SetLine(fTmpLine, fLineNumber);
      }
    } else if (fMarker >= 0) {
      // A closing marker still belongs to its block; control returns to the default highlighter
      // only when there is text after it to scan. Its state must be restored before SetLine below,
      // because the piece is scanned from that state.
      if (!fMarkerStore[static_cast<std::size_t>(fMarker)].fIsOpenMarker) {
        fCurrScheme = -1;
        fActiveValid = false;
        fDefaultHighlighter->SetRange(fTmpRange);
      }
      fMarker = -1;
      if (fNextMarker < markerCount)
        SetPiece(fRun, fMarkerStore[static_cast<std::size_t>(fNextMarker)].fStartPos - fRun);
      else
        SetPiece(fRun, INT_MAX);
      hl = ActiveHighlighter();
      hl->SetLine(fTmpLine, fLineNumber);
    } else {
      hl = ActiveHighlighter();
      hl->Next();
    }

    // Token positions of the piece are shifted to the whole line.
    fPieceOffset = 0;
    if (fNextMarker > 0) {
      const TMarker& prev = fMarkerStore[static_cast<std::size_t>(fNextMarker) - 1];
      // The number of characters before the piece: a marker at column 3 of length 2 leaves 3 + 2 -
      // 1 = 4.
      fPieceOffset = prev.fStartPos + prev.fMarkerLen - 1;
    }
    fPieceEnd = fNextMarker < markerCount ? fMarkerStore[static_cast<std::size_t>(fNextMarker)].fStartPos
                                          : INT_MAX;
    fTokenPos = hl->GetTokenPos() + fPieceOffset;
    fRun = fTokenPos + TokenLength(hl) + 1;
    // At the end of a piece the marker after it is the next token.
    if (fPieceEnd != INT_MAX && hl->GetEol()) {
      // Lifted to the marker's column if the scanner stopped short of it; otherwise the test at
      // the top of the loop would not take the marker.
      if (fRun < fPieceEnd) fRun = fPieceEnd;
      continue;
    }
    // Lets the next call of Next take its short way.
    fInPiece = true;
    return;
  }
}

bool TMultiHighlighter::GetEol() const {
  if (!fDefaultHighlighter) return fRun > static_cast<int>(fLine.size()) + 2;
  // A marker is a token in its own right, even as the last thing in the line, and the active
  // highlighter may already be at the end of its piece.
  if (fMarker >= 0) return false;
  return ActiveHighlighter()->GetEol();
}

AnsiString TMultiHighlighter::GetToken() const {
  if (!fDefaultHighlighter) return fLine;
  const std::size_t size = fLine.size();
  // Cut from the whole line, so markers and pieces are handled alike. Positions past the end and
  // tokens without length give an empty string.
  const std::size_t from = fTokenPos > 0 ? static_cast<std::size_t>(fTokenPos) : 0;
  if (from >= size || fRun - 1 <= fTokenPos) return AnsiString();
  return AnsiString(fLine.data() + from, std::min(size - from, static_cast<std::size_t>(fRun - 1 - fTokenPos)));
}

TCodeHighlighterAttributes* TMultiHighlighter::GetTokenAttribute() const {
  if (fMarker >= 0) {
    const int scheme = fMarkerStore[static_cast<std::size_t>(fMarker)].fScheme;
    if (scheme >= 0 && scheme < fSchemes->Count()) return fSchemes->Items(scheme)->MarkerAttri();
    return nullptr;
  }
  TCodeCustomHighlighter* h = ActiveHighlighter();
  return h ? h->GetTokenAttribute() : nullptr;
}

// The number belongs to the active highlighter's own enum, so equal kinds from two pieces need not
// mean the same; markers report 0.
int TMultiHighlighter::GetTokenKind() const {
  if (fMarker >= 0) return 0;
  TCodeCustomHighlighter* h = ActiveHighlighter();
  return h ? h->GetTokenKind() : 0;
}

// ---------------------------------------------------------------------------
// Ranges

TCodeEditRange TMultiHighlighter::GetRange() const {
  TCodeEditRange range = 0;
  // One routine serves reading and writing, hence the cast in a const method; the built-in and
  // nested packings change nothing here when reading.
  const_cast<TMultiHighlighter*>(this)->RangeProc(TRangeOperation::roGet, range);
  return range;
}

void TMultiHighlighter::SetRange(TCodeEditRange Value) { RangeProc(TRangeOperation::roSet, Value); }

void TMultiHighlighter::ResetRange() {
  fCurrScheme = -1;
  fActiveValid = false;
  if (fDefaultHighlighter) {
    fDefaultHighlighter->ResetRange();
    // Kept in step with the default highlighter, as this is the state restored after a block.
    fTmpRange = fDefaultHighlighter->GetRange();
  }
}

void TMultiHighlighter::RangeProc(TRangeOperation Operation, TCodeEditRange& Range) {
  switch (fRangeProc) {
    case TRangeProc::Custom:
      if (fOnCustomRange) {
        fOnCustomRange(this, Operation, Range);
        // The handler may have switched the scheme or set states, so the active highlighter is
        // looked up again and, after a set, the state to resume from is read anew.
        fActiveValid = false;
        if (Operation == TRangeOperation::roSet && fDefaultHighlighter)
          fTmpRange = fDefaultHighlighter->GetRange();
        return;
      }
      BuiltInRange(Operation, Range);
      return;
    case TRangeProc::Nested:
      NestedRange(Operation, Range);
      return;
    case TRangeProc::BuiltIn:
      BuiltInRange(Operation, Range);
      return;
  }
}

// Values that do not fit their fields are cut to fit: scanning while painting
// never raises.
void TMultiHighlighter::BuiltInRange(TRangeOperation Operation, TCodeEditRange& Range) {
  if (Operation == TRangeOperation::roGet) {
    std::uint32_t r = fDefaultHighlighter ? static_cast<std::uint32_t>(fDefaultHighlighter->GetRange()) : 0;
    // The low 3 bits hold the scheme plus 1, with 0 for none, so only schemes 0 to 6 fit. Inside a
    // scheme 4 bits of its highlighter's state come next, then the default's state. Scheme 1 in
    // state 5 with the default in state 2 gives (2 * 16 + 5) * 8 + 2 = 298, and reading takes it
    // apart in reverse.
    const TScheme* s = fCurrScheme <= 6 ? SchemeAt(fCurrScheme) : nullptr;
    if (s) r = r * 16 + (static_cast<std::uint32_t>(s->highlighter_->GetRange()) & 15u);
    r = r * 8 + static_cast<std::uint32_t>(s ? fCurrScheme + 1 : 0);
    Range = static_cast<TCodeEditRange>(r);
    return;
  }
  std::uint32_t r = static_cast<std::uint32_t>(Range);
  int scheme = static_cast<int>(r & 7u) - 1;
  r >>= 3;
  if (scheme >= 0) {
    if (TScheme* s = SchemeAt(scheme))
      s->highlighter_->SetRange(static_cast<TCodeEditRange>(r & 15u));
    else
      scheme = -1;
    // These bits were packed with the scheme, so they are removed even if it no longer has a
    // highlighter; otherwise they would be read as part of the default's state.
    r >>= 4;
  }
  fCurrScheme = scheme;
  fActiveValid = false;
  if (fDefaultHighlighter) {
    fTmpRange = static_cast<TCodeEditRange>(r);
    fDefaultHighlighter->SetRange(fTmpRange);
  }
}

void TMultiHighlighter::NestedRange(TRangeOperation Operation, TCodeEditRange& Range) {
  if (Operation == TRangeOperation::roGet) {
    const bool inScheme = fCurrScheme <= 13 && SchemeAt(fCurrScheme) != nullptr;
    // The low 4 bits hold 1 for the default highlighter or the scheme plus 2, so schemes 0 to 13
    // fit; the other 28 bits hold one state. Scheme 1 in state 5 gives 3 + 5 * 16 = 83.
    const std::uint32_t code = static_cast<std::uint32_t>(inScheme ? fCurrScheme + 2 : 1);
    TCodeCustomHighlighter* h = inScheme ? SchemeAt(fCurrScheme)->highlighter_ : fDefaultHighlighter;
    std::uint32_t r = h ? static_cast<std::uint32_t>(h->GetRange()) : 0;
    // An ordinary highlighter's state is cut to 8 bits, while a multi-highlighter keeps more,
    // since its own value already packs several states.
    if (r > 255 && !AsMulti(h)) r &= 255u;
    r &= 0x0FFFFFFFu;
    Range = static_cast<TCodeEditRange>(code + (r << 4));
    return;
  }
  // The code above is at least 1, so 0 is no packed state; scheme and highlighters are then left
  // as they are.
  if (Range == 0) return;
  const std::uint32_t v = static_cast<std::uint32_t>(Range);
  const int scheme = static_cast<int>(v & 15u) - 2;
  const TCodeEditRange inner = static_cast<TCodeEditRange>(v >> 4);
  if (TScheme* s = SchemeAt(scheme)) {
    fCurrScheme = scheme;
    fActiveValid = false;
    // This packing has no room for the default highlighter's state inside a
    // block: it resumes after the block from its initial state, never from
    // whatever another line left behind.
    if (fDefaultHighlighter) {
      fDefaultHighlighter->ResetRange();
      fTmpRange = fDefaultHighlighter->GetRange();
    }
    s->highlighter_->SetRange(inner);
  } else {
    fCurrScheme = -1;
    fActiveValid = false;
    if (fDefaultHighlighter) fDefaultHighlighter->SetRange(inner);
  }
}

// ---------------------------------------------------------------------------
// Registry

bool TMultiHighlighter::LoadFromRegistry(HKEY RootKey, const AnsiString& Key) {
  bool result = fDefaultHighlighter
                    ? fDefaultHighlighter->LoadFromRegistry(RootKey, Key + "\\DefaultHighlighter")
                    : false;
  for (int i = 0; i < fSchemes->Count(); ++i) {
    TScheme* s = fSchemes->Items(i);
    // Without a name the scheme has no key of its own, so it is passed over and the result is
    // false.
    if (s->schemeName_.empty()) {
      result = false;
      continue;
    }
    const AnsiString key = Key + "\\" + s->schemeName_;
    TRegistry reg;
    reg.SetRootKey(RootKey);
    if (!reg.OpenKeyReadOnly(key)) {
      result = false;
      continue;
    }
    // The call stands before "&& result", so it is made even after an earlier failure; the other
    // way round, one failure would skip all later loads.
    result = s->markerAttri_->LoadFromRegistry(&reg) && result;
    reg.CloseKey();
    if (s->highlighter_)
      result = s->highlighter_->LoadFromRegistry(RootKey, key) && result;
    else
      result = false;
  }
  return result;
}

bool TMultiHighlighter::SaveToRegistry(HKEY RootKey, const AnsiString& Key) {
  bool result = fDefaultHighlighter
                    ? fDefaultHighlighter->SaveToRegistry(RootKey, Key + "\\DefaultHighlighter")
                    : false;
  for (int i = 0; i < fSchemes->Count(); ++i) {
    TScheme* s = fSchemes->Items(i);
    if (s->schemeName_.empty()) {
      result = false;
      continue;
    }
    const AnsiString key = Key + "\\" + s->schemeName_;
    TRegistry reg;
    reg.SetRootKey(RootKey);
    // The second argument asks for a missing key to be created, whereas loading only opens
    // existing keys.
    if (!reg.OpenKey(key, true)) {
      result = false;
      continue;
    }
    result = s->markerAttri_->SaveToRegistry(&reg) && result;
    // Closed before the highlighter saves itself under the same key through RootKey.
    reg.CloseKey();
    if (s->highlighter_)
      result = s->highlighter_->SaveToRegistry(RootKey, key) && result;
    else
      result = false;
  }
  return result;
}
