/*
 * Saves and restores the colours and styles of highlighter attributes in INI files and the
 * registry, and imports them from another editor's registry settings. The highlighter's methods
 * open the file or key, then pass it to each attribute in turn. In the registry the attributes
 * share one TRegistry, so each attribute has to put the current key back before the next opens its
 * own sub-key. The import stands apart from these loops: it opens a TRegistry of its own, handles
 * one attribute and understands two layouts.
 */
#include "editor/CodeEditHighlighterStorage.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "editor/CodeEditHighlighter.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/SysUtils.h"

namespace {

// These names are part of the stored format, in files and registry alike. Changing one makes the
// loaders pass over values saved earlier under the old name.
constexpr const char* kBackground = "Background";
constexpr const char* kForeground = "Foreground";
constexpr const char* kStyle = "Style";

// The 16 standard colours, in the order other editors store their indexes.
constexpr std::array<TColor, 16> kPalette16 = {
    clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clSilver,
    clGray,  clRed,    clLime,   clYellow, clBlue, clFuchsia, clAqua, clWhite,
};

// Indexes outside 0 to 15 give nullopt, so an import can reject them before the array is touched.
std::optional<TColor> PaletteColor(int index) {
  if (index < 0 || index >= static_cast<int>(kPalette16.size())) return std::nullopt;
  return kPalette16[static_cast<size_t>(index)];
}

// Takes an index held as text: "9" gives clRed, while "16" or text that is no integer gives
// nullopt.
std::optional<TColor> PaletteColor(const AnsiString& field) {
  int index = 0;
  if (!TryStrToInt(field, index)) return std::nullopt;
  return PaletteColor(index);
}

// What was read when it is a colour, else Current.
TColor ColorOr(int Read, TColor Current) { return IsColorValue(Read) ? Read : Current; }

// Flags stored as text count as true unless they are "FALSE" (any case) or "0".
bool IsTrueText(const AnsiString& s) { return !(SameText(s, "FALSE") || s == "0"); }

}  // namespace

// ---------------------------------------------------------------------------
// One attribute

bool TCodeHighlighterAttributes::LoadFromFile(TCustomIniFile* Ini) {
  TStringList keys;
  // The key list tells a missing or empty section, which fails, from one that merely lacks some
  // keys, which succeeds and leaves those properties alone.
  Ini->ReadSection(name_, &keys);
  if (keys.Count() == 0) return false;
  // A number that is no colour leaves the colour as it is.
  if (keys.IndexOf(kBackground) >= 0)
    SetBackground(ColorOr(Ini->ReadInteger(name_, kBackground, Background()), Background()));
  if (keys.IndexOf(kForeground) >= 0)
    SetForeground(ColorOr(Ini->ReadInteger(name_, kForeground, Foreground()), Foreground()));
  if (keys.IndexOf(kStyle) >= 0)
    SetStyleFromInteger(Ini->ReadInteger(name_, kStyle, GetStyleAsInteger()));
  return true;
}

// Writes only into the Ini object; the caller has to flush it with UpdateFile.
bool TCodeHighlighterAttributes::SaveToFile(TCustomIniFile* Ini) {
  Ini->WriteInteger(name_, kBackground, Background());
  Ini->WriteInteger(name_, kForeground, Foreground());
  Ini->WriteInteger(name_, kStyle, GetStyleAsInteger());
  return true;
}

bool TCodeHighlighterAttributes::LoadFromRegistry(TRegistry* Reg) {
  // The attribute's key is opened relative to the caller's current key, so that path is kept for
  // the way back.
  const AnsiString key = Reg->CurrentPath();
  if (!Reg->OpenKeyReadOnly(name_)) return false;
  if (Reg->ValueExists(kBackground)) SetBackground(ColorOr(Reg->ReadInteger(kBackground), Background()));
  if (Reg->ValueExists(kForeground)) SetForeground(ColorOr(Reg->ReadInteger(kForeground), Foreground()));
  if (Reg->ValueExists(kStyle)) SetStyleFromInteger(Reg->ReadInteger(kStyle));
  // The leading backslash makes the path count from the root key. Without it the path would be
  // looked up below the attribute's own key, and the next attribute would start from the wrong
  // place.
  Reg->OpenKey("\\" + key, false);
  return true;
}

bool TCodeHighlighterAttributes::SaveToRegistry(TRegistry* Reg) {
  const AnsiString key = Reg->CurrentPath();
  // Passing true creates the attribute's sub-key on the first save.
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
  // The clNone values are only placeholders: every path that reaches the setters has replaced
  // both.
  TColor background = clNone, foreground = clNone;
  TFontStyles style;
  try {
    // The old layout keeps an attribute in one string value named AttrName under AttrKey; the
    // other gives it a sub-key with a named value for each property.
    if (OldStyle) {
      if (!reg.OpenKeyReadOnly(AttrKey)) return false;
      const TRegDataType type = reg.GetDataType(AttrName);
      if (type != rdString && type != rdExpandString) return false;
      // Seven fields separated by commas.
      std::vector<AnsiString> fields;
      const AnsiString value = reg.ReadString(AttrName);
      // The text after the last comma is stored as a field too, before the loop ends.
      for (size_t start = 0;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == AnsiString::npos ? AnsiString::npos : comma - start));
        if (comma == AnsiString::npos) break;
        start = comma + 1;
      }
      if (fields.size() < 7) return false;
      // Fields 4 and 3 say whether background and foreground use the window defaults; only
      // otherwise are the indexes in fields 6 and 5 looked at. With "0,0,BI,0,1,9,0" the
      // background is clWindow, the foreground is palette entry 9, clRed, and the style is bold
      // italic.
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
      // A palette index takes precedence over a colour name. An index out of range fails the
      // import even if the name is there as well.
      auto readColor = [&](const char* indexName, const char* colorName) -> std::optional<TColor> {
        if (reg.ValueExists(indexName)) return PaletteColor(reg.ReadInteger(indexName));
        if (reg.ValueExists(colorName)) return StringToColor(reg.ReadString(colorName));
        return std::nullopt;
      };
      // Both colours must be readable even when a default flag below then overrides them.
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
// Every attribute of a highlighter

bool TCodeCustomHighlighter::LoadFromRegistry(HKEY RootKey, const AnsiString& Key) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey);
  if (!reg.OpenKeyReadOnly(Key)) return false;
  // The call stands before "&& result" so that one failing attribute does not keep the later ones
  // from loading. A false result can therefore mean a partial load.
  bool result = true;
  for (int i = 0; i < GetAttributeCount(); ++i)
    result = GetAttribute(i)->LoadFromRegistry(&reg) && result;
  return result;
}

bool TCodeCustomHighlighter::SaveToRegistry(HKEY RootKey, const AnsiString& Key) {
  TRegistry reg;
  reg.SetRootKey(RootKey);
  if (!reg.OpenKey(Key, true)) return false;
  // As in loading, a failure is remembered while the remaining attributes are still saved.
  bool result = true;
  for (int i = 0; i < GetAttributeCount(); ++i)
    result = GetAttribute(i)->SaveToRegistry(&reg) && result;
  return result;
}

bool TCodeCustomHighlighter::LoadFromFile(const AnsiString& AFileName) {
  // The file is read once, not once for every attribute and key. One that
  // cannot be read changes no attribute.
  std::unique_ptr<TMemIniFile> ini;
  try {
    ini = std::make_unique<TMemIniFile>(AFileName);
  } catch (const Exception&) {
    return false;
  }
  bool result = true;
  for (int i = 0; i < GetAttributeCount(); ++i)
    result = GetAttribute(i)->LoadFromFile(ini.get()) && result;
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
// Another editor's colour sets

namespace highlighter_storage {

void EnumIdeSettings(const AnsiString& ProductPath, TStrings* Settings) {
  Settings->Clear();
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // If the key cannot be opened the list stays empty and no error is reported. ProductPath must
  // not begin with a backslash, as one is already added.
  if (reg.OpenKeyReadOnly("\\SOFTWARE\\" + ProductPath)) reg.GetKeyNames(Settings);
}

// Name is a copy, so the caller's string keeps its blanks: "Reserved word" comes back as
// "Reserved_word".
AnsiString IdeOldStyleName(AnsiString Name) {
  for (char& c : Name)
    if (c == ' ') c = '_';
  return Name;
}

}  // namespace highlighter_storage
