#pragma once
// INI files: sections of "key=value" lines, 1251 bytes, CR LF line ends.
//
// Sections and keys compare without regard to case (1251 letters included).
// Values are read trimmed, and a matching pair of surrounding quotes (" or ')
// is removed. Lines that are neither a section, a key nor a comment, and
// text before the first section, are kept as they stand when the file is
// rewritten. Every write goes to a temporary file renamed over the target;
// a write that fails raises EIniFileException "Unable to write to %s" and
// leaves the old file whole.

#include <memory>

#include "platform/core/Classes.h"

namespace inifiles_detail {
class IniDocument;
}

class TCustomIniFile : public TObject {
public:
  explicit TCustomIniFile(const AnsiString& FileName) : fileName_(FileName) {}
  ~TCustomIniFile() override;

  const AnsiString& FileName() const { return fileName_; }

  virtual AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                                const AnsiString& Default) = 0;
  virtual void WriteString(const AnsiString& Section, const AnsiString& Ident,
                           const AnsiString& Value) = 0;
  // Decimal, "$" or "0x" hexadecimal; anything else gives Default.
  int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default);
  void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
  // Read as an integer (non-zero is true); written as "1" or "0".
  bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default);
  void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);

  // Each of these clears Strings first.
  // The names of the sections, in file order, each once.
  virtual void ReadSections(TStrings* Strings) = 0;
  // The key names of a section, in file order.
  virtual void ReadSection(const AnsiString& Section, TStrings* Strings) = 0;
  // "name=value" for every key of a section, values as ReadString gives them.
  virtual void ReadSectionValues(const AnsiString& Section, TStrings* Strings) = 0;

  virtual void EraseSection(const AnsiString& Section) = 0;
  virtual void DeleteKey(const AnsiString& Section, const AnsiString& Ident) = 0;
  virtual void UpdateFile() = 0;

  // A section exists when it holds at least one key.
  bool SectionExists(const AnsiString& Section);
  bool ValueExists(const AnsiString& Section, const AnsiString& Ident);

protected:
  [[noreturn]] void WriteError() const;

private:
  AnsiString fileName_;
};

// Write-through: every read looks at the file as it is now, every write
// saves the file at once. A missing file reads as empty and is created by
// the first write; a file that exists but cannot be read reads as empty and
// refuses writes (so its content is never replaced by a partial one).
class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(const AnsiString& FileName);
  ~TIniFile() override;

  AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                        const AnsiString& Default) override;
  void WriteString(const AnsiString& Section, const AnsiString& Ident,
                   const AnsiString& Value) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSection(const AnsiString& Section, TStrings* Strings) override;
  void ReadSectionValues(const AnsiString& Section, TStrings* Strings) override;
  void EraseSection(const AnsiString& Section) override;
  void DeleteKey(const AnsiString& Section, const AnsiString& Ident) override;
  // Nothing to do: every write has been saved already.
  void UpdateFile() override {}

private:
  // Loads the file's current content; false when it exists but is unreadable.
  bool Load(inifiles_detail::IniDocument& doc) const;
  void Save(const inifiles_detail::IniDocument& doc) const;
};

// The whole file held in memory: loaded when created (a missing file is
// empty; an unreadable one raises EFOpenError), written by UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
  explicit TMemIniFile(const AnsiString& FileName);
  ~TMemIniFile() override;

  AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident,
                        const AnsiString& Default) override;
  void WriteString(const AnsiString& Section, const AnsiString& Ident,
                   const AnsiString& Value) override;
  void ReadSections(TStrings* Strings) override;
  void ReadSection(const AnsiString& Section, TStrings* Strings) override;
  void ReadSectionValues(const AnsiString& Section, TStrings* Strings) override;
  void EraseSection(const AnsiString& Section) override;
  void DeleteKey(const AnsiString& Section, const AnsiString& Ident) override;
  void UpdateFile() override;

  // Off by default: sections and keys compare without regard to case.
  bool CaseSensitive() const;
  void SetCaseSensitive(bool v);
  // Forgets every section.
  void Clear();
  // The file's lines as they would be written, and the other way round.
  void GetStrings(TStrings* List) const;
  void SetStrings(TStrings* List);
  // Reloads from disk (or empties when the file is missing).
  void Reload();

private:
  std::unique_ptr<inifiles_detail::IniDocument> doc_;
};
