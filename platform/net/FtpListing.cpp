// The listing readers: fields split on blanks, numbers read with bounds,
// dates checked before they are made.

#include "platform/net/FtpListing.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <string_view>
#include <utility>

#include "platform/core/SysUtils.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole of S as a number of at most MaxDigits decimal digits; false for
// anything else (a sign, a blank, too many digits).
template <typename T>
bool ReadNumber(std::string_view S, std::size_t MaxDigits, T& Value) {
  if (S.empty() || S.size() > MaxDigits || !std::all_of(S.begin(), S.end(), IsDigit)) return false;
  const auto [end, error] = std::from_chars(S.data(), S.data() + S.size(), Value);
  return error == std::errc() && end == S.data() + S.size();
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsLeapYear(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// A time stamp of the server's (taken as UTC) in local time; 0 for one
// that names no real moment, or one before the dates the program shows
// (its day 0 is 30 December 1899).
TDateTime UtcStampToLocal(int Y, int M, int D, int h, int m, int s) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Y < 1900 || Y > 9999 || M < 1 || M > 12 || D < 1 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 60)
    return 0;
  if (D > kDays[M - 1] + (M == 2 && IsLeapYear(Y) ? 1 : 0)) return 0;
  std::tm t{};
  t.tm_year = Y - 1900;
  t.tm_mon = M - 1;
  t.tm_mday = D;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  const std::time_t when = timegm(&t);
  std::tm local{};
  if (when == -1 || !localtime_r(&when, &local)) return 0;
  try {
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
  } catch (const Exception&) {
    return 0;
  }
}

int MonthOf(std::string_view S) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  for (int i = 0; i < 12; ++i)
    if (SameNoCase(S, kMonths[i])) return i + 1;
  return 0;
}

// The current year and month (UTC), for dates listed without a year.
std::pair<int, int> ThisYearAndMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1};
}

// "hh:mm", the hour of one or two digits.
bool ReadClock(std::string_view S, int& Hour, int& Minute) {
  const std::size_t colon = S.find(':');
  return colon != std::string_view::npos && ReadNumber(S.substr(0, colon), 2, Hour) &&
         S.size() - colon - 1 == 2 && ReadNumber(S.substr(colon + 1), 2, Minute);
}

// The DOS style's date and time: "01-31-24" (or "01-31-2024") and
// "12:00PM" (or "12:00", on the 24-hour clock).
TDateTime DosStamp(std::string_view Date, std::string_view Time) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  if ((Date.size() != 8 && Date.size() != 10) || Date[2] != '-' || Date[5] != '-') return 0;
  if (!ReadNumber(Date.substr(0, 2), 2, month) || !ReadNumber(Date.substr(3, 2), 2, day) ||
      !ReadNumber(Date.substr(6), 4, year))
    return 0;
  if (Date.size() == 8) year += year < 70 ? 2000 : 1900;
  std::string_view half;
  if (Time.size() > 2 && (SameNoCase(Time.substr(Time.size() - 2), "am") || SameNoCase(Time.substr(Time.size() - 2), "pm"))) {
    half = Time.substr(Time.size() - 2);
    Time.remove_suffix(2);
  }
  if (!ReadClock(Time, hour, minute)) return 0;
  if (!half.empty()) {
    if (hour < 1 || hour > 12) return 0;
    hour = hour % 12 + (Lower(half[0]) == 'p' ? 12 : 0);
  }
  return UtcStampToLocal(year, month, day, hour, minute, 0);
}

// The Unix style's date: "Jan 31" with "12:00" (within the last twelve
// months) or with "2024".
TDateTime UnixStamp(std::string_view Month, std::string_view Day, std::string_view TimeOrYear) {
  const int month = MonthOf(Month);
  int day = 0, year = 0, hour = 0, minute = 0;
  if (!month || !ReadNumber(Day, 2, day)) return 0;
  if (ReadClock(TimeOrYear, hour, minute)) {
    const auto [thisYear, thisMonth] = ThisYearAndMonth();
    year = month > thisMonth ? thisYear - 1 : thisYear;
  } else if (!ReadNumber(TimeOrYear, 4, year)) {
    return 0;
  }
  return UtcStampToLocal(year, month, day, hour, minute, 0);
}

// A name that stands for an entry of the listed folder: not the folder
// itself nor its parent, and no path (a command on it would reach another
// folder's file).
bool IsEntryName(const AnsiString& Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == AnsiString::npos;
}

}  // namespace

std::vector<std::string> FtpListingLines(const std::string& Body) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < Body.size()) {
    std::size_t end = Body.find('\n', start);
    if (end == std::string::npos) end = Body.size();
    std::string line = Body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool ParseFtpMlsdLine(const std::string& Line, TFtpFindData& Data) {
  const std::size_t space = Line.find(' ');
  if (space == std::string::npos || space + 1 >= Line.size()) return false;
  Data = {};
  Data.dwFileAttributes = TFtpFindData::kNormal;
  const std::string_view facts = std::string_view(Line).substr(0, space);
  std::size_t at = 0;
  while (at < facts.size()) {
    std::size_t end = facts.find(';', at);
    if (end == std::string_view::npos) end = facts.size();
    const std::string_view fact = facts.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = fact.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = fact.substr(0, eq), value = fact.substr(eq + 1);
    if (SameNoCase(key, "type")) {
      if (SameNoCase(value, "cdir") || SameNoCase(value, "pdir")) return false;
      if (SameNoCase(value, "dir")) Data.dwFileAttributes = TFtpFindData::kDirectory;
    } else if (SameNoCase(key, "size")) {
      Int64 size = 0;
      if (ReadNumber(value, 18, size)) Data.nFileSize = size;
    } else if (SameNoCase(key, "modify") && value.size() >= 14) {
      // "YYYYMMDDHHMMSS", a fraction of a second after it left out.
      int n[6] = {};
      const std::size_t from[6] = {0, 4, 6, 8, 10, 12}, len[6] = {4, 2, 2, 2, 2, 2};
      bool ok = true;
      for (int i = 0; i < 6 && ok; ++i) ok = ReadNumber(value.substr(from[i], len[i]), len[i], n[i]);
      if (ok) Data.ftLastWriteTime = UtcStampToLocal(n[0], n[1], n[2], n[3], n[4], n[5]);
    }
  }
  Data.cFileName = FromNativePath(Line.substr(space + 1));
  // The folder itself and its parent, whatever type the server gives them.
  return IsEntryName(Data.cFileName);
}

bool ParseFtpListLine(const std::string& Line, TFtpFindData& Data) {
  Data = {};
  // The first nine fields, split on blanks: start and end.
  std::vector<std::pair<std::size_t, std::size_t>> fields;
  std::size_t i = 0;
  while (i < Line.size() && fields.size() < 9) {
    while (i < Line.size() && Line[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < Line.size() && Line[i] != ' ') ++i;
    if (start < i) fields.emplace_back(start, i);
  }
  auto field = [&](std::size_t k) {
    return std::string_view(Line).substr(fields[k].first, fields[k].second - fields[k].first);
  };
  if (fields.size() >= 4 && Line.size() > 8 && IsDigit(Line[0]) && IsDigit(Line[1]) && Line[2] == '-') {
    // DOS style: the name is everything after the third field's gap.
    std::size_t at = fields[2].second;
    while (at < Line.size() && Line[at] == ' ') ++at;
    Data.cFileName = FromNativePath(Line.substr(at));
    if (field(2) == "<DIR>") {
      Data.dwFileAttributes = TFtpFindData::kDirectory;
    } else {
      Data.dwFileAttributes = TFtpFindData::kNormal;
      Int64 size = 0;
      if (ReadNumber(field(2), 18, size)) Data.nFileSize = size;
    }
    Data.ftLastWriteTime = DosStamp(field(0), field(1));
    return IsEntryName(Data.cFileName);
  }
  if (fields.size() < 9 || Line.size() < 10) return false;
  // Unix style: the name starts one blank after the time or the year, so a
  // name that starts with blanks keeps them.
  std::string name = Line.substr(fields[7].second + 1);
  const char kind = Line[0];
  if (kind == 'l') {
    // A link lists as "name -> target": the name is what counts.
    const std::size_t arrow = name.find(" -> ");
    if (arrow != std::string::npos) name.resize(arrow);
  }
  Data.cFileName = FromNativePath(name);
  Data.dwFileAttributes = kind == 'd' ? TFtpFindData::kDirectory : TFtpFindData::kNormal;
  Int64 size = 0;
  if (ReadNumber(field(4), 18, size)) Data.nFileSize = size;
  Data.ftLastWriteTime = UnixStamp(field(5), field(6), field(7));
  return IsEntryName(Data.cFileName);
}
