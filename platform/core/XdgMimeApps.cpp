/*
 * Edits the text of a mimeapps.list in memory, line by line, and picks a MIME type out of globs2
 * text. The constructor cuts the text into lines that each keep their own line end, and Bytes
 * joins them again, so lines no edit touched come out unchanged. Queries and edits locate their
 * lines through KeyLines, which scans afresh on each call; the indices it returns hold only until
 * a line is inserted or erased. No file is opened here: a caller passes the text in and writes out
 * the result of Bytes.
 */
#include "platform/core/XdgMimeApps.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Group names are compared exactly, case included, while MIME types are compared without regard to
// ASCII case.
constexpr std::string_view kDefaults = "Default Applications";
constexpr std::string_view kAdded = "Added Associations";
constexpr std::string_view kRemoved = "Removed Associations";

// The result points into the argument's text, which must outlive it. "\r" is dropped too, since
// lines cut at "\n" alone, as in MimeTypeOfGlob, still carry it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Folds only A to Z, whatever the locale; other bytes must be identical.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The group a header line opens, or false when the line is no header.
bool GroupHeader(std::string_view text, std::string_view& group) {
  std::string_view t = Trim(text);
  // The length test also keeps front() and back() from being called on a blank line.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  group = t.substr(1, t.size() - 2);
  return true;
}

// The key of a "key=value" line; false for comments, blank lines, headers
// and lines without "=".
bool KeyOf(std::string_view text, std::string_view& key) {
  std::string_view t = Trim(text);
  // A line that starts with "[" is no key line even without its closing bracket. For "text/html =
  // a;" the key is text/html; "=a" has none.
  if (t.empty() || t.front() == '#' || t.front() == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  return !key.empty();
}

std::string JoinIds(const std::vector<std::string>& ids) {
  std::string s;
  for (const std::string& id : ids) {
    s += id;
    s += ';';
  }
  return s;
}

// Removes each occurrence of id and keeps the order of the others.
std::vector<std::string> Without(std::vector<std::string> ids, std::string_view id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
  return ids;
}

}  // namespace

std::vector<std::string> SplitDesktopIds(std::string_view Value) {
  std::vector<std::string> ids;
  size_t start = 0;
  // Empty pieces are skipped, so the usual ";" at the end adds nothing: "a;;b;" gives a and b.
  while (start <= Value.size()) {
    size_t sep = Value.find(';', start);
    if (sep == std::string_view::npos) sep = Value.size();
    std::string_view id = Trim(Value.substr(start, sep - start));
    if (!id.empty()) ids.emplace_back(id);
    start = sep + 1;
  }
  return ids;
}

TMimeAppsList::TMimeAppsList(std::string_view Bytes) {
  size_t start = 0;
  while (start < Bytes.size()) {
    size_t nl = Bytes.find('\n', start);
    Line line;
    if (nl == std::string_view::npos) {
      line.text = Bytes.substr(start);
      start = Bytes.size();
    } else {
      // "a\r\nb" becomes the line "a" with the end "\r\n" and the line "b" with an empty end. Only
      // the last line can come out of this loop without an end.
      size_t textEnd = nl;
      if (textEnd > start && Bytes[textEnd - 1] == '\r') --textEnd;
      line.text = Bytes.substr(start, textEnd - start);
      line.end = Bytes.substr(textEnd, nl + 1 - textEnd);
      start = nl + 1;
    }
    lines_.push_back(std::move(line));
  }
}

std::string TMimeAppsList::Bytes() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.text;
    out += l.end;
  }
  return out;
}

// New lines take the first line end found in the file, so a file with "\r\n" keeps its style.
std::string TMimeAppsList::NewLineEnd() const {
  for (const Line& l : lines_)
    if (!l.end.empty()) return l.end;
  return "\n";
}

// A group that appears several times is searched each time. The indices come in rising order,
// which the loops that erase lines from the back rely on.
std::vector<size_t> TMimeAppsList::KeyLines(std::string_view Group, std::string_view MimeType) const {
  std::vector<size_t> found;
  bool inGroup = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    std::string_view key;
    if (GroupHeader(lines_[i].text, name))
      inGroup = name == Group;
    else if (inGroup && KeyOf(lines_[i].text, key) && SameAscii(key, MimeType))
      found.push_back(i);
  }
  return found;
}

std::vector<std::string> TMimeAppsList::Applications(std::string_view Group, std::string_view MimeType) const {
  std::vector<size_t> at = KeyLines(Group, MimeType);
  if (at.empty()) return {};
  // Only the first matching line is read. KeyOf has accepted it, so "=" is certain to be found.
  const std::string& text = lines_[at.front()].text;
  return SplitDesktopIds(std::string_view(text).substr(text.find('=') + 1));
}

bool TMimeAppsList::IsDefault(std::string_view MimeType, std::string_view DesktopId) const {
  std::vector<size_t> at = KeyLines(kDefaults, MimeType);
  if (at.empty()) return false;
  // When the type has several lines, each must name the application first; the answer then holds
  // whichever line a reader takes.
  for (size_t i : at) {
    const std::string& text = lines_[i].text;
    std::vector<std::string> ids = SplitDesktopIds(std::string_view(text).substr(text.find('=') + 1));
    if (ids.empty() || ids.front() != DesktopId) return false;
  }
  return true;
}

void TMimeAppsList::SetValue(size_t Index, const std::vector<std::string>& Apps) {
  Line& line = lines_[Index];
  if (Apps.empty()) {
    // The line before takes over this line's end when this one was the last
    // and had none, so the file keeps its ending.
    if (line.end.empty() && Index > 0) lines_[Index - 1].end.clear();
    // Erasing moves the later lines down by one, so a caller with several indices must work from
    // the highest.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(Index));
    return;
  }
  // The text up to "=" is kept as written, including the key's case and blanks: "text/plain = a;"
  // set to b and a becomes "text/plain =b;a;".
  std::string text = line.text.substr(0, line.text.find('=') + 1) + JoinIds(Apps);
  line.text = std::move(text);
}

void TMimeAppsList::AddKey(std::string_view Group, std::string_view MimeType,
                           const std::vector<std::string>& Apps) {
  const std::string end = NewLineEnd();
  Line added{std::string(MimeType) + "=" + JoinIds(Apps), end};
  // After the last key line of the first such group, or right after its
  // header.
  size_t insertAt = lines_.size();
  // inGroup is true while scanning the first matching group and seen stays true after it; the
  // header that follows ends the scan.
  bool inGroup = false;
  bool seen = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    std::string_view key;
    if (GroupHeader(lines_[i].text, name)) {
      if (inGroup) break;
      inGroup = !seen && name == Group;
      if (inGroup) {
        seen = true;
        insertAt = i + 1;
      }
    } else if (inGroup && KeyOf(lines_[i].text, key)) {
      // Only key lines move the insertion point, so blank lines and comments at the group's end
      // stay below the new key. With the header at 0, a key at 1 and a blank line at 2, the key
      // goes in at 2.
      insertAt = i + 1;
    }
  }
  // A last line without an end would run together with whatever is put after it.
  if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = end;
  if (!seen) {
    // A new group at the end, set off by a blank line.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Line{"", end});
    lines_.push_back(Line{"[" + std::string(Group) + "]", end});
    // The lines just added have moved the end of the list, so the position is taken again.
    insertAt = lines_.size();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(added));
}

void TMimeAppsList::SetDefault(std::string_view MimeType, std::string_view DesktopId) {
  // The application is put first in both groups: as the default, and as one associated with the
  // type.
  for (std::string_view group : {kDefaults, kAdded}) {
    std::vector<size_t> at = KeyLines(group, MimeType);
    if (at.empty()) {
      AddKey(group, MimeType, {std::string(DesktopId)});
      continue;
    }
    // Going forward is fine here: ids holds at least DesktopId, so SetValue erases no line.
    for (size_t i : at) {
      const std::string& text = lines_[i].text;
      std::vector<std::string> ids = SplitDesktopIds(std::string_view(text).substr(text.find('=') + 1));
      // A line that already starts with the application is left byte for byte as it is.
      if (!ids.empty() && ids.front() == DesktopId) continue;
      // Taking the id out first avoids a duplicate, and the others stay behind it: "b;a;" for a
      // becomes "a;b;".
      ids = Without(std::move(ids), DesktopId);
      ids.insert(ids.begin(), std::string(DesktopId));
      SetValue(i, ids);
    }
  }
  // An entry in this group would say that the application does not handle the type, against the
  // default just set.
  std::vector<size_t> removed = KeyLines(kRemoved, MimeType);
  // From the last, so the indices before stay right when a line goes.
  for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
    const std::string& text = lines_[*it].text;
    std::vector<std::string> ids = SplitDesktopIds(std::string_view(text).substr(text.find('=') + 1));
    if (std::find(ids.begin(), ids.end(), DesktopId) != ids.end()) SetValue(*it, Without(std::move(ids), DesktopId));
  }
}

void TMimeAppsList::Remove(std::string_view MimeType, std::string_view DesktopId) {
  for (std::string_view group : {kDefaults, kAdded}) {
    std::vector<size_t> at = KeyLines(group, MimeType);
    // From the last index, since SetValue erases a line whose only application goes. Otherwise the
    // next one moves up: "a;b;" without a leaves b as the first. Nothing is added to the removed
    // group.
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
      const std::string& text = lines_[*it].text;
      std::vector<std::string> ids = SplitDesktopIds(std::string_view(text).substr(text.find('=') + 1));
      if (std::find(ids.begin(), ids.end(), DesktopId) != ids.end()) SetValue(*it, Without(std::move(ids), DesktopId));
    }
  }
}

std::string MimeTypeOfGlob(std::string_view Globs2, std::string_view Extension, int& Weight) {
  std::string best;
  Weight = -1;
  // Only a glob that is exactly "*." and the extension can match; other wildcard patterns are
  // passed over.
  const std::string pattern = "*." + std::string(Extension);
  size_t start = 0;
  while (start < Globs2.size()) {
    size_t nl = Globs2.find('\n', start);
    if (nl == std::string_view::npos) nl = Globs2.size();
    std::string_view line = Trim(Globs2.substr(start, nl - start));
    start = nl + 1;
    if (line.empty() || line.front() == '#') continue;
    // weight:type:glob[:flags[:...]]
    size_t c1 = line.find(':');
    // A missing first ":" carries over into c2, so the one test below covers both. In
    // "50:text/x-php:*.php" c1 is 2 and c2 is 13, and with no third ":" the glob runs to the end.
    size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    size_t c3 = line.find(':', c2 + 1);
    std::string_view weightText = line.substr(0, c1);
    std::string_view type = line.substr(c1 + 1, c2 - c1 - 1);
    std::string_view glob = line.substr(c2 + 1, c3 == std::string_view::npos ? std::string_view::npos : c3 - c2 - 1);
    std::string_view flags = c3 == std::string_view::npos ? std::string_view() : line.substr(c3 + 1);
    bool caseSensitive = false;
    for (std::string_view f = flags; !f.empty();) {
      // Both "," and ":" end a flag, so fields after the flags are searched for "cs" as well.
      size_t comma = f.find_first_of(",:");
      if (f.substr(0, comma) == "cs") caseSensitive = true;
      if (comma == std::string_view::npos) break;
      f.remove_prefix(comma + 1);
    }
    // Case is ignored unless the line has the flag "cs", so "*.C" with "cs" matches C but not c.
    if (type.empty() || (caseSensitive ? glob != pattern : !SameAscii(glob, pattern))) continue;
    int weight = std::atoi(std::string(weightText).c_str());
    // Of equal weights the earlier line stays. Weight remains -1 when nothing matches, which
    // DesktopMimeTypeOfExtension compares across folders.
    if (weight > Weight) {
      Weight = weight;
      best = type;
    }
  }
  return best;
}
