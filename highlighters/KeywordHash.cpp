/*
 * Classifies identifiers by additive hash. The character tables feed the hash and comparison
 * functions, and a TKeywordTable gets one of each through its spec. Its constructor runs that hash
 * over the keywords and Lookup runs the same hash over the scanned line, so both sides land in the
 * same bucket. TCodeHashEntryList works apart from this: it takes hash values from its caller and
 * owns the chains it stores.
 */
#include "highlighters/KeywordHash.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace keyword_hash {

namespace {

constexpr bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
// Clearing bit 0x20 folds lower case onto upper: 'a' is 97, becomes 65 and gives 1. This holds for
// ASCII letters only, so callers test IsLetter first.
constexpr Byte LetterValue(int c) { return static_cast<Byte>((c & ~0x20) - 64); }

constexpr TCharFlags MakeIdentifierTable() {
  TCharFlags t{};
  for (int c = 0; c < 256; ++c) t[c] = IsLetter(c) || IsDigit(c) || c == '_';
  return t;
}

constexpr TCharTable MakeHashValueTable() {
  TCharTable t{};
  for (int c = 0; c < 256; ++c) {
    if (IsLetter(c)) t[c] = LetterValue(c);
    else if (c == '_') t[c] = 31;
  }
  return t;
}

constexpr TCharTable MakeTagHashValueTable() {
  TCharTable t{};
  for (int c = 0; c < 256; ++c) {
    if (IsLetter(c)) t[c] = LetterValue(c);
    else if (c == '!') t[c] = 123;
    else if (c == '/') t[c] = 122;
  }
  return t;
}

}  // namespace

const TCharFlags IdentifierTable = MakeIdentifierTable();
const TCharTable HashValueTable = MakeHashValueTable();
const TCharTable TagHashValueTable = MakeTagHashValueTable();

// The NUL is not an identifier character, so the loop stops at the end of the line. The sum
// ignores order: "on" and "no" both give 29, which is why a comparison must follow.
int HashIdent(const char* p, int& len) {
  int hash = 0;
  const char* q = p;
  while (IdentifierTable[Code(*q)]) hash += HashValueTable[Code(*q++)];
  len = static_cast<int>(q - p);
  return hash;
}

int HashTagName(const char* p, int& len) {
  int hash = 0;
  const char* q = p;
  for (;; ++q) {
    const int c = Code(*q);
    if (!IsLetter(c) && c != '!' && c != '/') break;
    hash += TagHashValueTable[c];
  }
  // Digits count only after the letters: "h1" gives 8 + 1 = 9, while "h1a" stops at length 2.
  for (; IsDigit(Code(*q)); ++q) hash += *q - '0';
  len = static_cast<int>(q - p);
  return hash;
}

int HashCssIdent(const char* p, int& len) {
  int hash = 0;
  const char* q = p;
  for (; IsLetter(Code(*q)) || *q == '-'; ++q) hash += TagHashValueTable[Code(*q)];
  for (; IsDigit(Code(*q)); ++q) hash += *q - '0';
  len = static_cast<int>(q - p);
  return hash;
}

bool SameHashValues(std::string_view keyword, const char* text) {
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (HashValueTable[Code(keyword[i])] != HashValueTable[Code(text[i])]) return false;
  return true;
}

// Every digit has the value 0 in this table, so "h1" and "h2" compare equal here; HashTagName
// separates them by bucket, 9 against 10.
bool SameTagHashValues(std::string_view keyword, const char* text) {
  for (std::size_t i = 0; i < keyword.size(); ++i)
    if (TagHashValueTable[Code(keyword[i])] != TagHashValueTable[Code(text[i])]) return false;
  return true;
}

bool SameBytes(std::string_view keyword, const char* text) {
  return std::equal(keyword.begin(), keyword.end(), text);
}

// A counting sort that keeps list order. Counts go one slot up, then running sums turn them into
// offsets: hashes 2, 0, 2 with Size 3 give counts 0 1 0 2 and offsets 0 1 1 3, so bucket 2 is
// entries 1 and 2.
TKeywordTable::TKeywordTable(const TKeywordTableSpec& spec, std::span<const TKeyword> keywords)
    : spec_(spec), start_(static_cast<std::size_t>(spec.Size) + 1, 0) {
  std::vector<int> hashes;
  hashes.reserve(keywords.size());
  for (const TKeyword& k : keywords) {
    // A keyword hashes as its own text: the hash function stops at a NUL.
    const std::string word(k.Word);
    int len = 0;
    const int h = spec_.Hash(word.c_str(), len);
    // A keyword the hash does not pass completely could never match in Lookup, and a hash out of
    // range would index past start_.
    if (len != static_cast<int>(word.size()) || h < 0 || h >= spec_.Size)
      throw std::logic_error("keyword outside its hash table: " + word);
    hashes.push_back(h);
    ++start_[h + 1];
    maxHash_ = std::max(maxHash_, h);
  }
  for (int h = 0; h < spec_.Size; ++h) start_[h + 1] += start_[h];
  entries_.resize(keywords.size());
  std::vector<int> fill(start_.begin(), start_.end() - 1);
  // Word is a view, so the keyword text must outlive the table.
  for (std::size_t i = 0; i < keywords.size(); ++i) entries_[fill[hashes[i]]++] = keywords[i];
}

TKeywordTable::TResult TKeywordTable::Lookup(const char* p) const {
  TResult r{spec_.MissKind, 0, 0};
  r.Hash = spec_.Hash(p, r.Length);
  if (r.Hash >= spec_.Size) {
    r.Kind = spec_.OutOfTableKind;
    return r;
  }
  const int first = start_[r.Hash];
  const int last = start_[r.Hash + 1];
  if (first == last) {
    r.Kind = spec_.EmptyBucketKind;
    return r;
  }
  for (int i = first; i < last; ++i) {
    const TKeyword& k = entries_[i];
    // The length test comes first because the comparison reads as many characters of the line as
    // the keyword has.
    if (static_cast<int>(k.Word.size()) == r.Length && spec_.Compare(k.Word, p)) {
      r.Kind = k.Kind;
      return r;
    }
  }
  return r;
}

std::span<const TKeyword> TKeywordTable::Bucket(int hash) const {
  if (hash < 0 || hash >= spec_.Size) return {};
  return std::span<const TKeyword>(entries_).subspan(
      static_cast<std::size_t>(start_[hash]),
      static_cast<std::size_t>(start_[hash + 1] - start_[hash]));
}

TCodeHashEntry::TCodeHashEntry(const AnsiString& AKey, int AKind)
    : fKeyLen(static_cast<int>(AKey.size())), fKeyword(AKey), fKind(AKind) {}

TCodeHashEntry::~TCodeHashEntry() { delete fNext; }

TCodeHashEntry* TCodeHashEntry::InsertEntry(TCodeHashEntry* AEntry) {
  // Equal lengths are passed before insertion, so a duplicate is met on the way, before any link
  // changes.
  if (SameText(AEntry->fKeyword, fKeyword))
    throw Exception(Format("Keyword \"%s\" already in list", {fKeyword}));
  if (AEntry->fKeyLen >= fKeyLen) {
    fNext = fNext ? fNext->InsertEntry(AEntry) : AEntry;
    return this;
  }
  // AEntry must arrive alone, since its own link is overwritten here.
  AEntry->fNext = this;
  return AEntry;
}

TCodeHashEntry* TCodeHashEntryList::Get(int HashKey) const {
  if (HashKey < 0 || HashKey >= Count()) return nullptr;
  return fItems[static_cast<std::size_t>(HashKey)];
}

void TCodeHashEntryList::Set(int HashKey, TCodeHashEntry* AEntry) {
  // Holds the entry until it is linked, so a negative key or an exception frees it.
  std::unique_ptr<TCodeHashEntry> entry(AEntry);
  if (HashKey < 0) return;
  if (HashKey >= Count()) fItems.resize(static_cast<std::size_t>(HashKey) + 1, nullptr);
  TCodeHashEntry*& slot = fItems[static_cast<std::size_t>(HashKey)];
  slot = slot ? slot->InsertEntry(entry.get()) : entry.get();
  entry.release();
}

void TCodeHashEntryList::Clear() {
  for (TCodeHashEntry* e : fItems) delete e;
  fItems.clear();
}

void ForEachKeyword(int AKind, std::string_view AKeywords, const TCharFlags& AIdentChars,
                    const std::function<void(const AnsiString& AKeyword, int AKind)>& AProc) {
  if (!AProc || AKeywords.empty()) return;
  std::size_t i = 0;
  while (i < AKeywords.size()) {
    while (i < AKeywords.size() && !AIdentChars[Code(AKeywords[i])]) ++i;
    const std::size_t start = i;
    while (i < AKeywords.size() && AIdentChars[Code(AKeywords[i])]) ++i;
    // Separators at the end of the text leave an empty run, which is skipped.
    if (i > start) AProc(AnsiString(AKeywords.substr(start, i - start)), AKind);
  }
}

const TCharFlags& SystemLeadBytes() {
  static const TCharFlags none{};
  return none;
}

}  // namespace keyword_hash
