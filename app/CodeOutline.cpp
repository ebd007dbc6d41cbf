// The outline's scans. Every scan walks the lower-cased text once per
// keyword; a hit is kept unless it stands inside a comment, which is
// answered from the comment ranges sorted by start with a running greatest
// end, so a large document costs a binary search per hit.

#include "app/CodeOutline.h"

#include <algorithm>
#include <string_view>

#include "platform/core/SysUtils.h"

namespace {

using OutlineIndex = std::string::size_type;
constexpr OutlineIndex kOutlineEnd = std::string::npos;

// The characters that end a variable's name (a line break among them).
bool EndsOutlineVariable(char c) {
  switch (c) {
    case '\r': case '\n': case ' ': case '!': case '"': case '\'': case '(': case ')': case '*': case '+': case ',': case '.':
    case '/': case ':': case ';': case '<': case '=': case '?': case '[': case '\\': case ']': case '{':
    case '|': case '}':
      return true;
    default:
      return false;
  }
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
  const AnsiString text = AnsiLowerCase(Source);
  const int length = static_cast<int>(text.size());
  Comments.clear();
  Includes.clear();
  Functions.clear();
  Variables.clear();
  Classes.clear();

  // 1. Comments.
  const std::pair<std::string_view, std::string_view> pairs[] = {{"/*", "*/"}, {"//", "\r"}, {"#", "\r"}};
  for (const auto& [opener, closer] : pairs) {
    for (OutlineIndex p = text.find(opener); p != kOutlineEnd; p = text.find(opener, p + 1)) {
      const OutlineIndex e = text.find(closer, p);
      Comments.emplace_back(static_cast<int>(p) + 1, e == kOutlineEnd ? length : static_cast<int>(e) + 1);
    }
  }
  sorted_ = Comments;
  std::sort(sorted_.begin(), sorted_.end());
  maxEnd_.resize(sorted_.size());
  int most = 0;
  for (std::size_t i = 0; i < sorted_.size(); ++i) maxEnd_[i] = most = std::max(most, sorted_[i].second);

  // The text from From up to the next Closer (or the end). The scans ask
  // from positions that only grow, so each closer's last place is kept and
  // the text is searched once per closer.
  struct TNext {
    char Closer;
    OutlineIndex At = 0;
    bool Known = false;
  };
  // A name: the text from From up to To, ending sooner at a line break and
  // after kNameMax characters.
  auto nameOf = [&](OutlineIndex From, OutlineIndex To) -> AnsiString {
    if (From >= text.size()) return AnsiString();
    To = std::min({To, text.size(), From + static_cast<OutlineIndex>(kNameMax)});
    OutlineIndex stop = From;
    while (stop < To && text[stop] != '\r' && text[stop] != '\n') ++stop;
    return text.substr(From, stop - From);
  };
  auto upTo = [&](TNext& Next, OutlineIndex From) -> AnsiString {
    if (From >= text.size()) return AnsiString();
    if (!Next.Known || (Next.At != kOutlineEnd && Next.At < From)) {
      Next.At = text.find(Next.Closer, From);
      Next.Known = true;
    }
    return nameOf(From, Next.At);
  };
  auto keep = [&](std::vector<TOutlineEntry>& List, OutlineIndex At, AnsiString Name) {
    const int pos = static_cast<int>(At) + 1;
    if (!InComment(pos)) List.push_back(TOutlineEntry{std::move(Name), pos});
  };

  // 2. Includes: what stands between the next brackets.
  TNext open{'('}, close{')'};
  for (OutlineIndex p = text.find("include"); p != kOutlineEnd; p = text.find("include", p + 1)) {
    if (!open.Known || (open.At != kOutlineEnd && open.At < p)) {
      open.At = text.find('(', p);
      open.Known = true;
    }
    if (open.At == kOutlineEnd) break;
    keep(Includes, p, upTo(close, open.At + 1));
  }
  // 3. Functions: after "function" and one character up to "(".
  TNext bracket{'('};
  for (OutlineIndex p = text.find("function"); p != kOutlineEnd; p = text.find("function", p + 1))
    keep(Functions, p, upTo(bracket, p + 9));
  // 4. Variables: after "$" up to a character that ends the name (found
  //    once for a run of "$"), at most kNameMax of them.
  OutlineIndex end = 0;
  for (OutlineIndex p = text.find('$'); p != kOutlineEnd; p = text.find('$', p + 1)) {
    if (end <= p) {
      end = p + 1;
      while (end < text.size() && !EndsOutlineVariable(text[end])) ++end;
    }
    keep(Variables, p, nameOf(p + 1, end));
  }
  // 5. Classes: after "class" and one character up to "{".
  TNext brace{'{'};
  for (OutlineIndex p = text.find("class"); p != kOutlineEnd; p = text.find("class", p + 1)) keep(Classes, p, upTo(brace, p + 6));
}
