// The outline's scan: one pass over the text. Each character's lower-case
// form decides what may start there (a comment opener, "$", or the first
// letter of "include", "function" or "class"); the text itself is never
// copied or lower-cased as a whole, only the names kept. Comment ranges are
// found in the same pass, before any hit after their start, so whether a hit
// stands inside one is the running greatest end of the ranges begun so far.

#include "app/CodeOutline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/core/Cp1251.h"

namespace {

using OutlineIndex = std::size_t;
constexpr OutlineIndex kOutlineEnd = static_cast<OutlineIndex>(-1);

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

// What a character may start, by its lower-case form.
enum TStartKind : unsigned char { skNone, skSlash, skHash, skDollar, skInclude, skFunction, skClass };

struct TOutlineTables {
  std::array<unsigned char, 256> Lower{};
  std::array<unsigned char, 256> Start{};
  // The characters that end a variable's name (a line break and the "$" of
  // the next variable among them).
  std::array<bool, 256> EndsVariable{};
  TOutlineTables() {
    for (int c = 0; c < 256; ++c) {
      const auto l = U(cp1251::ToLower(static_cast<char>(c)));
      Lower[static_cast<std::size_t>(c)] = l;
      TStartKind k = skNone;
      switch (l) {
        case '/': k = skSlash; break;
        case '#': k = skHash; break;
        case '$': k = skDollar; break;
        case 'i': k = skInclude; break;
        case 'f': k = skFunction; break;
        case 'c': k = skClass; break;
        default: break;
      }
      Start[static_cast<std::size_t>(c)] = k;
      EndsVariable[static_cast<std::size_t>(c)] = std::strchr(" !\"$'()*+,./:;<=?[\\]{|}\r\n", l) != nullptr && l != 0;
    }
  }
};

const TOutlineTables& Tables() {
  static const TOutlineTables t;
  return t;
}

}  // namespace

bool TCodeOutline::InCommentPlain(int Pos) const {
  for (const auto& [start, end] : Comments)
    if (start < Pos && Pos < end) return true;
  return false;
}

bool TCodeOutline::InComment(int Pos) const {
  // The last range starting before Pos; any range up to it reaching past
  // Pos holds it.
  const auto after = std::lower_bound(sorted_.begin(), sorted_.end(), Pos,
                                      [](const std::pair<int, int>& r, int p) { return r.first < p; });
  if (after == sorted_.begin()) return false;
  return maxEnd_[static_cast<std::size_t>(after - sorted_.begin() - 1)] > Pos;
}

void TCodeOutline::Build(const AnsiString& Source) {
  const TOutlineTables& tables = Tables();
  const char* const text = Source.data();
  const OutlineIndex size = Source.size();
  const int length = static_cast<int>(size);
  for (auto* list : {&Comments, &blockComments_, &lineComments_, &hashComments_}) list->clear();
  for (auto* list : {&Includes, &Functions, &Variables, &Classes}) list->clear();

  // Whether the lower-case form of the text at At is Word.
  auto isWord = [&](OutlineIndex At, std::string_view Word) {
    if (size - At < Word.size()) return false;
    for (std::size_t k = 0; k < Word.size(); ++k)
      if (tables.Lower[U(text[At + k])] != U(Word[k])) return false;
    return true;
  };
  // The next place at or after From where Closer stands (of two characters
  // when Second is not NUL), kept in At: the scan asks from positions that
  // only grow, so the text is searched once per closer.
  struct TNext {
    char Closer;
    char Second;
    OutlineIndex At = 0;
    bool Known = false;
  };
  auto next = [&](TNext& Next, OutlineIndex From) {
    if (!Next.Known || (Next.At != kOutlineEnd && Next.At < From)) {
      Next.Known = true;
      Next.At = kOutlineEnd;
      for (OutlineIndex p = From; p < size;) {
        const void* hit = std::memchr(text + p, Next.Closer, size - p);
        if (!hit) break;
        p = static_cast<OutlineIndex>(static_cast<const char*>(hit) - text);
        if (Next.Second == '\0' || (p + 1 < size && text[p + 1] == Next.Second)) {
          Next.At = p;
          break;
        }
        ++p;
      }
    }
    return Next.At;
  };
  // The text from From to Stop in lower case.
  auto lowered = [&](OutlineIndex From, OutlineIndex Stop) {
    AnsiString name(Stop - From, '\0');
    for (OutlineIndex k = From; k < Stop; ++k) name[k - From] = static_cast<char>(tables.Lower[U(text[k])]);
    return name;
  };
  // A name in lower case: the text from From up to the first Closer, ending
  // sooner at a line break and after kNameMax characters.
  auto nameUpTo = [&](OutlineIndex From, char Closer) -> AnsiString {
    if (From >= size) return AnsiString();
    const OutlineIndex to = std::min(size, From + static_cast<OutlineIndex>(kNameMax));
    OutlineIndex stop = From;
    while (stop < to && text[stop] != Closer && text[stop] != '\r' && text[stop] != '\n') ++stop;
    return lowered(From, stop);
  };

  TNext blockEnd{'*', '/'}, lineEnd{'\r', '\0'}, open{'(', '\0'};
  bool includesOver = false;  // no "(" after an "include": no more includes
  int greatestEnd = 0;        // of the comment ranges begun so far
  auto comment = [&](std::vector<std::pair<int, int>>& List, OutlineIndex At, TNext& Closer) {
    const OutlineIndex e = next(Closer, At);
    const int end = e == kOutlineEnd ? length : static_cast<int>(e) + 1;
    List.emplace_back(static_cast<int>(At) + 1, end);
    greatestEnd = std::max(greatestEnd, end);
  };
  // Every range found so far starts before At, so At + 1 lies strictly
  // inside one when the greatest end reaches past it.
  auto keep = [&](std::vector<TOutlineEntry>& List, OutlineIndex At, AnsiString Name) {
    const int pos = static_cast<int>(At) + 1;
    if (greatestEnd <= pos) List.push_back(TOutlineEntry{std::move(Name), pos});
  };

  for (OutlineIndex p = 0; p < size; ++p) {
    while (p < size && tables.Start[U(text[p])] == skNone) ++p;
    if (p >= size) break;
    switch (tables.Start[U(text[p])]) {
      case skSlash:
        if (p + 1 < size && text[p + 1] == '*') comment(blockComments_, p, blockEnd);
        else if (p + 1 < size && text[p + 1] == '/') comment(lineComments_, p, lineEnd);
        break;
      case skHash:
        comment(hashComments_, p, lineEnd);
        break;
      case skDollar: {
        // After "$" up to a character that ends the name; a "$" with no
        // name after it is no variable.
        const OutlineIndex to = std::min(size, p + 1 + static_cast<OutlineIndex>(kNameMax));
        OutlineIndex stop = p + 1;
        while (stop < to && !tables.EndsVariable[U(text[stop])]) ++stop;
        if (stop > p + 1) keep(Variables, p, lowered(p + 1, stop));
        break;
      }
      case skInclude:
        // What stands between the next brackets.
        if (!includesOver && isWord(p, "include")) {
          const OutlineIndex at = next(open, p);
          if (at == kOutlineEnd) includesOver = true;
          else keep(Includes, p, nameUpTo(at + 1, ')'));
        }
        break;
      case skFunction:
        // After "function" and one character up to "(".
        if (isWord(p, "function")) keep(Functions, p, nameUpTo(p + 9, '('));
        break;
      case skClass:
        // After "class" and one character up to "{".
        if (isWord(p, "class")) keep(Classes, p, nameUpTo(p + 6, '{'));
        break;
      default:
        break;
    }
  }

  // The ranges in the order of their openers, and merged by start (each
  // opener's ranges already are; no two share a start) with the greatest end
  // up to each.
  Comments.reserve(blockComments_.size() + lineComments_.size() + hashComments_.size());
  for (const auto* list : {&blockComments_, &lineComments_, &hashComments_})
    Comments.insert(Comments.end(), list->begin(), list->end());
  sorted_.clear();
  sorted_.reserve(Comments.size());
  std::size_t b = 0, l = 0, h = 0;
  const auto startOf = [length](const std::vector<std::pair<int, int>>& List, std::size_t I) {
    return I < List.size() ? List[I].first : length + 1;
  };
  while (sorted_.size() < Comments.size()) {
    const int sb = startOf(blockComments_, b), sl = startOf(lineComments_, l), sh = startOf(hashComments_, h);
    if (sb <= sl && sb <= sh) sorted_.push_back(blockComments_[b++]);
    else if (sl <= sh) sorted_.push_back(lineComments_[l++]);
    else sorted_.push_back(hashComments_[h++]);
  }
  maxEnd_.resize(sorted_.size());
  int most = 0;
  for (std::size_t i = 0; i < sorted_.size(); ++i) maxEnd_[i] = most = std::max(most, sorted_[i].second);
}
