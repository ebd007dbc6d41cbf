#pragma once
// The desktop's association files, read and edited as bytes.
//
// TMimeAppsList edits a mimeapps.list: the groups "[Default Applications]",
// "[Added Associations]" and "[Removed Associations]", whose keys are MIME
// types and whose values are lists of desktop entry ids separated by ";".
// Only the lines an edit needs are touched; every other line (comments,
// blank lines, other applications' entries, groups we do not know, lines we
// cannot parse) and every line end (LF, CRLF, none at the end) stays byte for
// byte. A key that appears more than once (in one group or in repeated
// groups) is edited everywhere, so readers that take the first and readers
// that take the last agree.
//
// MimeTypeOfGlob finds the MIME type the shared MIME database gives a file
// extension, from the text of a globs2 file.

#include <string>
#include <string_view>
#include <vector>

class TMimeAppsList {
public:
  TMimeAppsList() = default;
  explicit TMimeAppsList(std::string_view Bytes);

  std::string Bytes() const;

  // The applications of a MIME type in one group, in order, from the first
  // line that names it; empty when there is none.
  std::vector<std::string> Applications(std::string_view Group, std::string_view MimeType) const;
  // True when DesktopId comes first on every "[Default Applications]" line
  // of MimeType (and there is at least one).
  bool IsDefault(std::string_view MimeType, std::string_view DesktopId) const;
  // Makes DesktopId the default application and an added association of
  // MimeType (first on its lines, other applications kept after it), and
  // takes it off "[Removed Associations]".
  void SetDefault(std::string_view MimeType, std::string_view DesktopId);
  // Takes DesktopId off the default and added lines of MimeType; a line left
  // with no application goes.
  void Remove(std::string_view MimeType, std::string_view DesktopId);

private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\n", "\r\n" or "" (the last line of a file without a final line end)
  };
  // The index of each line of Group whose key is MimeType.
  std::vector<size_t> KeyLines(std::string_view Group, std::string_view MimeType) const;
  // Rewrites the value of a key line, keeping its key as written; an empty
  // list removes the line.
  void SetValue(size_t Index, const std::vector<std::string>& Apps);
  // Adds "MimeType=Apps;" at the end of the first Group (made at the end of
  // the file when missing).
  void AddKey(std::string_view Group, std::string_view MimeType, const std::vector<std::string>& Apps);
  std::string NewLineEnd() const;

  std::vector<Line> lines_;
};

// The MIME type a globs2 text ("weight:type:glob[:flags]" lines) gives files
// ending in "." + Extension: the simple glob "*.ext" of the greatest weight
// (the first of equal weights), matched without regard to ASCII case unless
// the line has the flag "cs". Empty when no line matches. Weight is set to
// the line's weight.
std::string MimeTypeOfGlob(std::string_view Globs2, std::string_view Extension, int& Weight);

// Splits a ";" list of desktop ids; blanks around ids and empty ids dropped.
std::vector<std::string> SplitDesktopIds(std::string_view Value);
