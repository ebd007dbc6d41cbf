#include "editor/CodeEditHighlighter.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr const char* kBackground = "Background";
constexpr const char* kForeground = "Foreground";
constexpr const char* kStyle = "Style";

// The 16 standard colours, in the order other editors store their indexes.
constexpr std::array<TColor, 16> kPalette16 = {
    clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clSilver,
    clGray,  clRed,    clLime,   clYellow, clBlue, clFuchsia, clAqua, clWhite,
};

std::optional<TColor> PaletteColor(int index) {
  if (index < 0 || index >= static_cast<int>(kPalette16.size())) return std::nullopt;
  return kPalette16[static_cast<size_t>(index)];
}

std::optional<TColor> PaletteColor(const AnsiString& field) {
  int index = 0;
  if (!TryStrToInt(field, index)) return std::nullopt;
  return PaletteColor(index);
}

// Flags stored as text count as true unless they are "FALSE" (any case) or "0".
bool IsTrueText(const AnsiString& s) { return !(SameText(s, "FALSE") || s == "0"); }

}  // namespace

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
    name_ = src->name_;
    AssignColorAndStyle(src);
  } else {
    TPersistent::Assign(Source);
  }
}

void TCodeHighlighterAttributes::AssignColorAndStyle(TCodeHighlighterAttributes* Source) {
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
  SetStyle((Value & 1) ? TFontStyles{fsBold} : TFontStyles{});
  if (Value & 2) SetStyle(Style() + fsItalic);
  if (Value & 4) SetStyle(Style() + fsUnderline);
  if (Value & 8) SetStyle(Style() + fsStrikeOut);
}

bool TCodeHighlighterAttributes::LoadFromFile(TCustomIniFile* Ini) {
  TStringList keys;
  Ini->ReadSection(name_, &keys);
  if (keys.Count() == 0) return false;
  if (keys.IndexOf(kBackground) >= 0)
    SetBackground(Ini->ReadInteger(name_, kBackground, Background()));
  if (keys.IndexOf(kForeground) >= 0)
    SetForeground(Ini->ReadInteger(name_, kForeground, Foreground()));
  if (keys.IndexOf(kStyle) >= 0)
    SetStyleFromInteger(Ini->ReadInteger(name_, kStyle, GetStyleAsInteger()));
  return true;
}

bool TCodeHighlighterAttributes::SaveToFile(TCustomIniFile* Ini) {
  Ini->WriteInteger(name_, kBackground, Background());
  Ini->WriteInteger(name_, kForeground, Foreground());
  Ini->WriteInteger(name_, kStyle, GetStyleAsInteger());
  return true;
}

bool TCodeHighlighterAttributes::LoadFromRegistry(TRegistry* Reg) {
  const AnsiString key = Reg->CurrentPath();
  if (!Reg->OpenKeyReadOnly(name_)) return false;
  if (Reg->ValueExists(kBackground)) SetBackground(Reg->ReadInteger(kBackground));
  if (Reg->ValueExists(kForeground)) SetForeground(Reg->ReadInteger(kForeground));
  if (Reg->ValueExists(kStyle)) SetStyleFromInteger(Reg->ReadInteger(kStyle));
  Reg->OpenKey("\\" + key, false);
  return true;
}

bool TCodeHighlighterAttributes::SaveToRegistry(TRegistry* Reg) {
  const AnsiString key = Reg->CurrentPath();
  if (!Reg->OpenKey(name_, true)) return false;
  Reg->WriteInteger(kBackground, Background());
  Reg->WriteInteger(kForeground, Foreground());
  Reg->WriteInteger(kStyle, GetStyleAsInteger());
  Reg->OpenKey("\\" + key, false);
  return true;
}

bool TCodeHighlighterAttributes::LoadFromIdeRegistry(HKEY RootKey, const AnsiString& AttrKey,
                                                     const AnsiString& AttrName, bool OldStyle) {
  // Everything is read and checked first; the attribute changes only when
  // all of it is sound.
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey);
  TColor background = clNone, foreground = clNone;
  TFontStyles style;
  try {
    if (OldStyle) {
      if (!reg.OpenKeyReadOnly(AttrKey)) return false;
      const TRegDataType type = reg.GetDataType(AttrName);
      if (type != rdString && type != rdExpandString) return false;
      // Seven fields separated by commas.
      std::vector<AnsiString> fields;
      const AnsiString value = reg.ReadString(AttrName);
      for (size_t start = 0;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start));
        if (comma == AnsiString::npos) break;
        start = comma + 1;
      }
      if (fields.size() < 7) return false;
      if (fields[4] == "1") {
        background = clWindow;
      } else {
        const auto c = PaletteColor(fields[6]);
        if (!c) return false;
        background = *c;
      }
      if (fields[3] == "1") {
        foreground = clWindowText;
      } else {
        const auto c = PaletteColor(fields[5]);
        if (!c) return false;
        foreground = *c;
      }
      const AnsiString flags = fields[2];
      if (flags.find('B') != AnsiString::npos) style += fsBold;
      if (flags.find('I') != AnsiString::npos) style += fsItalic;
      if (flags.find('U') != AnsiString::npos) style += fsUnderline;
    } else {
      if (!reg.OpenKeyReadOnly(AttrKey + "\\" + AttrName)) return false;
      auto readColor = [&](const char* indexName, const char* colorName) -> std::optional<TColor> {
        if (reg.ValueExists(indexName)) return PaletteColor(reg.ReadInteger(indexName));
        if (reg.ValueExists(colorName)) return StringToColor(reg.ReadString(colorName));
        return std::nullopt;
      };
      const auto fore = readColor("Foreground Color", "Foreground Color New");
      if (!fore) return false;
      const auto back = readColor("Background Color", "Background Color New");
      if (!back) return false;
      for (const char* name :
           {"Bold", "Italic", "Underline", "Default Foreground", "Default Background"})
        if (!reg.ValueExists(name)) return false;
      background = IsTrueText(reg.ReadString("Default Background")) ? clWindow : *back;
      foreground = IsTrueText(reg.ReadString("Default Foreground")) ? clWindowText : *fore;
      if (IsTrueText(reg.ReadString("Bold"))) style += fsBold;
      if (IsTrueText(reg.ReadString("Italic"))) style += fsItalic;
      if (IsTrueText(reg.ReadString("Underline"))) style += fsUnderline;
    }
  } catch (const ERegistryException&) {
    return false;  // a value of the wrong type
  } catch (const EConvertError&) {
    return false;  // a colour name nobody knows
  }
  SetBackground(background);
  SetForeground(foreground);
  SetStyle(style);
  return true;
}

// ---------------------------------------------------------------------------
// Highlighter classes

bool TCodeHighlighterClassInfo::InheritsFrom(const TCodeHighlighterClassInfo* AClass) const {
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
  attributes_->SetDuplicates(TDuplicates::dupError);
  attributes_->SetSorted(true);
  changeChain_ = new TCodeNotifyEventChain(this);
}

TCodeCustomHighlighter::~TCodeCustomHighlighter() {
  for (int i = attributes_->Count() - 1; i >= 0; --i) delete attributes_->Objects(i);
  attributes_->Clear();
  delete attributes_;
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

void TCodeCustomHighlighter::SetRange(TCodeEditRange) {}

void TCodeCustomHighlighter::ResetRange() {}

bool TCodeCustomHighlighter::UseUserSettings(int) { return false; }

void TCodeCustomHighlighter::EnumUserSettings(TStrings* Settings) { Settings->Clear(); }

bool TCodeCustomHighlighter::LoadFromRegistry(HKEY RootKey, const AnsiString& Key) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey);
  if (!reg.OpenKeyReadOnly(Key)) return false;
  bool result = true;
  for (int i = 0; i < GetAttributeCount(); ++i)
    result = GetAttribute(i)->LoadFromRegistry(&reg) && result;
  return result;
}

bool TCodeCustomHighlighter::SaveToRegistry(HKEY RootKey, const AnsiString& Key) {
  TRegistry reg;
  reg.SetRootKey(RootKey);
  if (!reg.OpenKey(Key, true)) return false;
  bool result = true;
  for (int i = 0; i < GetAttributeCount(); ++i)
    result = GetAttribute(i)->SaveToRegistry(&reg) && result;
  return result;
}

void TCodeCustomHighlighter::AddAttribute(TCodeHighlighterAttributes* Attr) {
  std::unique_ptr<TCodeHighlighterAttributes> owned(Attr);
  attributes_->AddObject(Attr->Name(), Attr);
  owned.release();  // the list owns it now
}

void TCodeCustomHighlighter::SetAttributesOnChange(const TNotifyEvent& AEvent) {
  for (int i = GetAttributeCount() - 1; i >= 0; --i) {
    TCodeHighlighterAttributes* attr = GetAttribute(i);
    attr->OnChange = AEvent;
    attr->SaveDefaultValues();
  }
}

void TCodeCustomHighlighter::HighlightChanged(TObject* Sender) {
  if (ComponentState().Contains(TComponentStateE::csLoading) || !changeChain_) return;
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

void TCodeCustomHighlighter::NextToEol() {
  while (!GetEol()) Next();
}

bool TCodeCustomHighlighter::LoadFromFile(const AnsiString& AFileName) {
  TIniFile ini(AFileName);
  bool result = true;
  for (int i = 0; i < GetAttributeCount(); ++i)
    result = GetAttribute(i)->LoadFromFile(&ini) && result;
  return result;
}

bool TCodeCustomHighlighter::SaveToFile(const AnsiString& AFileName) {
  // Collected in memory and written once, so a failed write leaves the old
  // file whole (and raises).
  TMemIniFile ini(AFileName);
  for (int i = 0; i < GetAttributeCount(); ++i) GetAttribute(i)->SaveToFile(&ini);
  ini.UpdateFile();
  return true;
}

// ---------------------------------------------------------------------------
// Registered classes

TCodeHighlighterList& RegisteredHighlighters() {
  static TCodeHighlighterList list;
  return list;
}

void RegisterHighlighter(TCodeCustomHighlighterClass AClass) {
  TCodeHighlighterList& list = RegisteredHighlighters();
  if (list.IndexOfClass(AClass) < 0) list.Add(const_cast<TCodeHighlighterClassInfo*>(AClass));
}
