/*
 * Reads and edits INI text as an ordered list of lines, so an edit alters only the lines concerned
 * and comments, blanks and odd lines survive. Both file classes work through IniDocument: text
 * goes in by Parse or AddLine, lookups scan the lines from the top, and Serialize joins them
 * again. TIniFile builds a fresh document for each read or write and saves when an edit reports a
 * change, while TMemIniFile keeps one document and saves in UpdateFile. Names and values pass
 * CheckWritable before Write, which relies on that and does no checks itself.
 */
#include "platform/core/IniFiles.h"

#include <string_view>
#include <vector>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"

namespace inifiles_detail {

// The file as a list of lines. A key belongs to the nearest section header
// above it; lines that are neither headers nor keys (comments, blank lines,
// junk, anything before the first header) are kept as they stand.
class IniDocument {
public:
  // Consulted at each comparison and not stored in the lines, so it can be switched at any time
  // without parsing again. Clear leaves it alone.
  bool caseSensitive = false;

  void Clear() {
    lines_.clear();
    sawSection_ = false;
  }

  // Accepts CR LF, lone CR and lone LF as line ends. A break at the very end adds no empty line:
  // "a\nb\n" gives two lines, "a\n\nb" gives three.
  void Parse(std::string_view data) {
    Clear();
    size_t start = 0;
    while (start < data.size()) {
      size_t end = data.find_first_of("\r\n", start);
      if (end == std::string_view::npos) {
        AddLine(AnsiString(data.substr(start)));
        break;
      }
      AddLine(AnsiString(data.substr(start, end - start)));
      start = end + 1;
      if (data[end] == '\r' && start < data.size() && data[start] == '\n') ++start;
    }
  }

  AnsiString Serialize() const {
    AnsiString out;
    for (const Line& l : lines_) {
      out += l.raw;
      out += "\r\n";
    }
    return out;
  }

  int LineCount() const { return static_cast<int>(lines_.size()); }
  const AnsiString& RawLine(int i) const { return lines_[i].raw; }

  void AddLine(AnsiString raw) {
    Line l;
    l.raw = std::move(raw);
    Classify(l, sawSection_, lines_.empty());
    sawSection_ = sawSection_ || l.kind == Kind::Section;
    lines_.push_back(std::move(l));
  }

  // Index of the first line holding the key in the section, -1 when absent.
  int FindKey(const AnsiString& section, const AnsiString& ident) const {
    // Only the first section of that name is searched, here and in Write and Keys, so a key under
    // a later header of the same name is not seen.
    int s = FindSection(section);
    if (s < 0) return -1;
    AnsiString key = Trim(ident);
    for (int i = s + 1; i < SectionEnd(s); ++i)
      if (lines_[i].kind == Kind::Key && Same(lines_[i].name, key)) return i;
    return -1;
  }

  bool ReadValue(const AnsiString& section, const AnsiString& ident, AnsiString& value) const {
    int i = FindKey(section, ident);
    if (i < 0) return false;
    // An empty value still counts as found: "key=" gives true and an empty string, so callers do
    // not fall back to their default.
    value = ValueOf(lines_[i]);
    return true;
  }

  // Answers whether the document changed.
  bool Write(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    AnsiString sec = Trim(section);
    AnsiString key = Trim(ident);
    AnsiString raw = key + "=" + EncodeValue(value);
    int s = FindSection(sec);
    if (s < 0) {
      if (!lines_.empty() && !Trim(lines_.back().raw).empty()) AppendLine("");
      AppendLine("[" + sec + "]");
      AppendLine(raw);
      return true;
    }
    int end = SectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
      if (lines_[i].kind == Kind::Key && Same(lines_[i].name, key)) {
        // Keep the key as it is spelt in the file.
        AnsiString line = lines_[i].name + "=" + EncodeValue(value);
        // Compares whole raw lines, so "Key = 1" is rewritten as "Key=1" when 1 is written, while
        // an identical line reports no change and spares TIniFile a save.
        if (line == lines_[i].raw) return false;
        lines_[i].raw = line;
        return true;
      }
    }
    // After the section's last line that is not blank, so blank lines
    // before the next section stay where they are.
    int at = end;
    while (at > s + 1 && Trim(lines_[at - 1].raw).empty()) --at;
    // With the header at 3, a key at 4, a blank at 5 and the next header at 6, end is 6 and at
    // becomes 5, so the new key lands right after the old one. In a section with no other text it
    // lands directly below the header.
    Line l;
    l.raw = raw;
    // Kind and name are set by hand; they match what Classify would find because CheckWritable has
    // refused keys that would parse differently.
    l.kind = Kind::Key;
    l.name = key;
    lines_.insert(lines_.begin() + at, std::move(l));
    return true;
  }

  bool EraseSection(const AnsiString& section) {
    bool changed = false;
    // Searches afresh after each erase, since indexes shift and a name may head several sections.
    // The header goes with everything up to the next one, comments included.
    for (int s = FindSection(section); s >= 0; s = FindSection(section)) {
      lines_.erase(lines_.begin() + s, lines_.begin() + SectionEnd(s));
      changed = true;
    }
    return changed;
  }

  bool DeleteKey(const AnsiString& section, const AnsiString& ident) {
    bool changed = false;
    // Repeats until none is left: with "a=1" and "a=2" in the section, removing only the first
    // would make the second one show up as the value.
    for (int i = FindKey(section, ident); i >= 0; i = FindKey(section, ident)) {
      lines_.erase(lines_.begin() + i);
      changed = true;
    }
    return changed;
  }

  std::vector<AnsiString> SectionNames() const {
    std::vector<AnsiString> names;
    for (const Line& l : lines_) {
      if (l.kind != Kind::Section) continue;
      bool seen = false;
      // Duplicates are judged by Same, so [Main] and [MAIN] give one entry, spelt as in the first,
      // unless caseSensitive is set.
      for (const AnsiString& n : names) seen = seen || Same(n, l.name);
      if (!seen) names.push_back(l.name);
    }
    return names;
  }

  // Key names and values of the first section of that name.
  std::vector<std::pair<AnsiString, AnsiString>> Keys(const AnsiString& section) const {
    std::vector<std::pair<AnsiString, AnsiString>> keys;
    int s = FindSection(section);
    if (s < 0) return keys;
    for (int i = s + 1; i < SectionEnd(s); ++i)
      if (lines_[i].kind == Kind::Key) keys.emplace_back(lines_[i].name, ValueOf(lines_[i]));
    return keys;
  }

private:
  enum class Kind { Other, Section, Key };
  // raw is what gets saved; kind and name are derived from it for lookups, so a change to raw must
  // keep them in step.
  struct Line {
    AnsiString raw;
    Kind kind = Kind::Other;
    AnsiString name;  // section name or key name, trimmed
  };

  // A UTF-8 byte-order mark that an outside editor put before the first line
  // is kept in the file but does not hide the first section.
  static void Classify(Line& l, bool inSection, bool firstLine = false) {
    std::string_view text = l.raw;
    if (firstLine && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    AnsiString t = TrimLeft(AnsiString(text));
    if (!t.empty() && t[0] == '[') {
      // The last bracket closes the name, so a name holding "]" reads back whole: "[a]b]" gives
      // "a]b". Text after it is ignored, and a header without one takes the rest of the line.
      size_t close = t.rfind(']');
      l.kind = Kind::Section;
      l.name = Trim(close == AnsiString::npos ? t.substr(1) : t.substr(1, close - 1));
      return;
    }
    if (!inSection || t.empty() || t[0] == ';') return;
    size_t eq = t.find('=');
    if (eq == AnsiString::npos) return;
    AnsiString key = Trim(t.substr(0, eq));
    if (key.empty()) return;
    l.kind = Kind::Key;
    l.name = key;
  }

  void AppendLine(const AnsiString& raw) {
    Line l;
    l.raw = raw;
    Classify(l, true);
    sawSection_ = sawSection_ || l.kind == Kind::Section;
    lines_.push_back(std::move(l));
  }

  static AnsiString ValueOf(const Line& l) {
    // Call only for Key lines, which are sure to hold "=". Trimming comes before the quotes are
    // taken off, so blanks inside them survive; the size test keeps a lone quote character from
    // being treated as a pair.
    AnsiString v = Trim(l.raw.substr(l.raw.find('=') + 1));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
      v = v.substr(1, v.size() - 2);
    return v;
  }

  // Quotes a value that would not read back as written: one with blanks at
  // either end, or one that is itself wrapped in a pair of quotes.
  static AnsiString EncodeValue(const AnsiString& value) {
    // ValueOf strips just one pair, so "a" with its own quotes is stored as ""a"" and comes back
    // as "a". A quote at one end only needs no wrapping.
    bool wrapped = value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
                   value.back() == value[0];
    if (wrapped || Trim(value) != value) return "\"" + value + "\"";
    return value;
  }

  bool Same(const AnsiString& a, const AnsiString& b) const {
    return caseSensitive ? a == b : AnsiSameText(a, b);
  }

  int FindSection(const AnsiString& section) const {
    AnsiString name = Trim(section);
    for (int i = 0; i < LineCount(); ++i)
      if (lines_[i].kind == Kind::Section && Same(lines_[i].name, name)) return i;
    return -1;
  }

  // Index of the line after section s (the next header or the end).
  int SectionEnd(int s) const {
    int i = s + 1;
    while (i < LineCount() && lines_[i].kind != Kind::Section) ++i;
    return i;
  }

  std::vector<Line> lines_;
  bool sawSection_ = false;  // a header has been read, so keys may follow
};

}  // namespace inifiles_detail

using inifiles_detail::IniDocument;

namespace {

bool HasLineBreak(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

// Names and values that the line format cannot hold are refused rather than
// written into a file that would read back differently.
void CheckWritable(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  AnsiString key = Trim(ident);
  if (HasLineBreak(section) || Trim(section).empty())
    throw EIniFileException(Format("Invalid section name '%s'", {section}));
  // Key "a=b" with value 1 would be stored as "a=b=1" and read back as key "a"; a leading ";"
  // would make a comment and a leading "[" a header.
  if (HasLineBreak(ident) || key.empty() || key.find('=') != AnsiString::npos || key[0] == ';' ||
      key[0] == '[')
    throw EIniFileException(Format("Invalid key name '%s'", {ident}));
  if (HasLineBreak(value))
    throw EIniFileException(Format("Invalid value for key '%s': line breaks cannot be stored", {ident}));
}

void FillStrings(TStrings* Strings, const std::vector<AnsiString>& items) {
  Strings->BeginUpdate();
  // Set up right after BeginUpdate so that EndUpdate also runs when Clear or Add throws.
  ScopeGuard endUpdate([&] { Strings->EndUpdate(); });
  Strings->Clear();
  for (const AnsiString& s : items) Strings->Add(s);
}

std::vector<AnsiString> KeyNames(const IniDocument& doc, const AnsiString& section) {
  std::vector<AnsiString> names;
  for (auto& [k, v] : doc.Keys(section)) names.push_back(k);
  return names;
}

std::vector<AnsiString> KeyValues(const IniDocument& doc, const AnsiString& section) {
  std::vector<AnsiString> lines;
  for (auto& [k, v] : doc.Keys(section)) lines.push_back(k + "=" + v);
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomIniFile

TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::WriteError() const {
  throw EIniFileException(Format("Unable to write to %s", {fileName_}));
}

int TCustomIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) {
  AnsiString s = ReadString(Section, Ident, "");
  // Turns "0x1F" into "$1F", which StrToIntDef reads as 31. A bare "0x" is too short and is passed
  // on unchanged.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  return StrToIntDef(s, Default);
}

void TCustomIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const AnsiString& Section) {
  TStringList keys;
  ReadSection(Section, &keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const AnsiString& Section, const AnsiString& Ident) {
  TStringList keys;
  ReadSection(Section, &keys);
  AnsiString key = Trim(Ident);
  for (int i = 0; i < keys.Count(); ++i)
    if (AnsiSameText(keys[i], key)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// TIniFile

TIniFile::TIniFile(const AnsiString& FileName) : TCustomIniFile(FileName) {}

TIniFile::~TIniFile() = default;

// Readers ignore the result and see an empty document; methods that write must stop on false, or
// Save would replace the file's content with the little that is in doc.
bool TIniFile::Load(IniDocument& doc) const {
  doc.Clear();
  if (!FileExists(FileName())) return true;
  try {
    doc.Parse(ReadFileBytes(FileName(), kSettingsReadLimit));
  } catch (const Exception&) {
    doc.Clear();
    return false;
  }
  return true;
}

void TIniFile::Save(const IniDocument& doc) const {
  try {
    WriteFileAtomic(FileName(), doc.Serialize());
  } catch (const Exception&) {
    WriteError();
  }
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) {
  IniDocument doc;
  Load(doc);
  AnsiString value;
  return doc.ReadValue(Section, Ident, value) ? value : Default;
}

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value) {
  CheckWritable(Section, Ident, Value);
  IniDocument doc;
  if (!Load(doc)) WriteError();
  // Write reports false only when the same line was already there; the FileExists test then covers
  // a file removed since Load.
  if (doc.Write(Section, Ident, Value) || !FileExists(FileName())) Save(doc);
}

void TIniFile::ReadSections(TStrings* Strings) {
  IniDocument doc;
  Load(doc);
  FillStrings(Strings, doc.SectionNames());
}

void TIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) {
  IniDocument doc;
  Load(doc);
  FillStrings(Strings, KeyNames(doc, Section));
}

void TIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings) {
  IniDocument doc;
  Load(doc);
  FillStrings(Strings, KeyValues(doc, Section));
}

void TIniFile::EraseSection(const AnsiString& Section) {
  IniDocument doc;
  if (!Load(doc)) WriteError();
  if (doc.EraseSection(Section)) Save(doc);
}

void TIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
  IniDocument doc;
  if (!Load(doc)) WriteError();
  if (doc.DeleteKey(Section, Ident)) Save(doc);
}

// ---------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(const AnsiString& FileName)
    : TCustomIniFile(FileName), doc_(std::make_unique<IniDocument>()) {
  Reload();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Reload() {
  // Edits not yet saved are lost here, and as the lines go before the read, a failed read leaves
  // the document empty. Case sensitivity is kept.
  doc_->Clear();
  if (!FileName().empty() && FileExists(FileName())) doc_->Parse(ReadFileBytes(FileName(), kSettingsReadLimit));
}

bool TMemIniFile::CaseSensitive() const { return doc_->caseSensitive; }
void TMemIniFile::SetCaseSensitive(bool v) { doc_->caseSensitive = v; }
void TMemIniFile::Clear() { doc_->Clear(); }

void TMemIniFile::GetStrings(TStrings* List) const {
  std::vector<AnsiString> lines;
  for (int i = 0; i < doc_->LineCount(); ++i) lines.push_back(doc_->RawLine(i));
  FillStrings(List, lines);
}

void TMemIniFile::SetStrings(TStrings* List) {
  // Also resets the record of a header being seen, so items before the first header in List are
  // not taken as keys. Each item becomes one line, unsplit.
  doc_->Clear();
  for (int i = 0; i < List->Count(); ++i) doc_->AddLine(List->Strings(i));
}

AnsiString TMemIniFile::ReadString(const AnsiString& Section, const AnsiString& Ident,
                                   const AnsiString& Default) {
  AnsiString value;
  return doc_->ReadValue(Section, Ident, value) ? value : Default;
}

void TMemIniFile::WriteString(const AnsiString& Section, const AnsiString& Ident,
                              const AnsiString& Value) {
  CheckWritable(Section, Ident, Value);
  doc_->Write(Section, Ident, Value);
}

void TMemIniFile::ReadSections(TStrings* Strings) { FillStrings(Strings, doc_->SectionNames()); }

void TMemIniFile::ReadSection(const AnsiString& Section, TStrings* Strings) {
  FillStrings(Strings, KeyNames(*doc_, Section));
}

void TMemIniFile::ReadSectionValues(const AnsiString& Section, TStrings* Strings) {
  FillStrings(Strings, KeyValues(*doc_, Section));
}

void TMemIniFile::EraseSection(const AnsiString& Section) { doc_->EraseSection(Section); }

void TMemIniFile::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
  doc_->DeleteKey(Section, Ident);
}

void TMemIniFile::UpdateFile() {
  try {
    // Writes the whole document whether or not it changed, so changes made to the file by others
    // since the last load are replaced.
    WriteFileAtomic(FileName(), doc_->Serialize());
  } catch (const Exception&) {
    WriteError();
  }
}
