#pragma once
// The keyword-hash scheme shared by the table-driven language scanners.
//
// An identifier is hashed by summing a per-character value over its
// characters; the sum selects one bucket of a table whose size is one more
// than the largest keyword hash; the bucket's keywords, in their fixed order,
// are compared with the identifier and the first that compares equal gives
// the token kind. Each language supplies its hash function, its comparison
// and its keyword list (the list is data, kept in one place per language);
// the table and the lookup are built here once. A second form, a list of
// keyword chains indexed by hash (TCodeHashEntryList), serves languages that
// look their keywords up that way.
//
// Also here, once for every scanner: the step over one unknown character,
// which takes a lead byte of a double-byte code page together with its trail
// byte but never steps over the terminating NUL of the line; and the test
// whether a character is escaped by a run of backslashes.

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

namespace keyword_hash {

// A 256-entry table indexed by the unsigned character code.
using TCharTable = std::array<Byte, 256>;
using TCharFlags = std::array<bool, 256>;

inline Byte Code(char c) { return static_cast<Byte>(c); }

// --- Character tables ------------------------------------------------------

// True for "0"-"9", "A"-"Z", "_" and "a"-"z"; False for every other code
// (also for 128-255).
extern const TCharFlags IdentifierTable;
// A letter gives its upper-case code minus 64 (A and a 1 ... Z and z 26), "_"
// gives 31, every other code (digits included) 0.
extern const TCharTable HashValueTable;
// The tag-name table: "!" 123, "/" 122, a letter its upper-case code minus
// 64, every other code 0.
extern const TCharTable TagHashValueTable;

// --- Hash functions ----------------------------------------------------------
// Each hashes the identifier that starts at p (a NUL-terminated line) and
// stores the number of characters it passed in len.

// Sums HashValueTable over the run of IdentifierTable characters. Digits
// count in the length but add nothing.
int HashIdent(const char* p, int& len);
// Passes "!", "/" and letters adding their TagHashValueTable values, then the
// digits that follow, adding each digit's numeric value.
int HashTagName(const char* p, int& len);

// The style-sheet identifier: passes "-" and letters adding their
// TagHashValueTable values ("-" adds 0), then the digits that follow, adding
// each digit's numeric value.
int HashCssIdent(const char* p, int& len);

// --- Keyword comparisons -----------------------------------------------------
// Each answers whether keyword equals the len characters at text; the caller
// has already checked that the lengths agree.

// Position by position equal HashValueTable values: letters match regardless
// of case, "_" only "_", any digit any digit.
bool SameHashValues(std::string_view keyword, const char* text);
// The same over TagHashValueTable.
bool SameTagHashValues(std::string_view keyword, const char* text);
// Byte for byte.
bool SameBytes(std::string_view keyword, const char* text);

// --- Keyword tables ----------------------------------------------------------

struct TKeyword {
  std::string_view Word;
  int Kind;
};

using THashFunc = int (*)(const char* p, int& len);
using TCompareFunc = bool (*)(std::string_view keyword, const char* text);

struct TKeywordTableSpec {
  int Size;             // number of hash values, 0 .. Size - 1
  THashFunc Hash;
  TCompareFunc Compare;
  int MissKind;         // kind of an identifier no keyword compares equal to
  int EmptyBucketKind;  // kind of an identifier whose hash no keyword has
  int OutOfTableKind;   // kind of an identifier whose hash is Size or more
};

// The keyword functions of one language, one bucket per hash value. Built
// once from the language's keyword list; the order of the list is the order
// in which a bucket's keywords are compared.
class TKeywordTable {
public:
  TKeywordTable(const TKeywordTableSpec& spec, std::span<const TKeyword> keywords);

  struct TResult {
    int Kind;
    int Hash;
    int Length;  // characters the hash passed
  };
  // Hashes the identifier at p and finds its kind.
  TResult Lookup(const char* p) const;

  int Size() const { return spec_.Size; }
  // The keywords of one hash value, in comparison order.
  std::span<const TKeyword> Bucket(int hash) const;
  // The largest hash value of any keyword.
  int MaxKeywordHash() const { return maxHash_; }
  const TKeywordTableSpec& Spec() const { return spec_; }

private:
  TKeywordTableSpec spec_;
  std::vector<TKeyword> entries_;  // grouped by hash, list order inside a group
  std::vector<int> start_;         // Size + 1 offsets into entries_
  int maxHash_ = -1;
};

// --- Keyword hash lists ------------------------------------------------------
// A second form of keyword table, for languages that look keywords up by hash
// in a list of chains rather than through keyword functions.

// One keyword and the token kind it yields; owns the rest of its chain.
class TCodeHashEntry {
public:
  TCodeHashEntry(const AnsiString& AKey, int AKind);
  ~TCodeHashEntry();
  TCodeHashEntry(const TCodeHashEntry&) = delete;
  TCodeHashEntry& operator=(const TCodeHashEntry&) = delete;

  // Inserts AEntry (taking it over) into the chain this entry heads and
  // returns the chain's head afterwards. Chains run by ascending keyword
  // length, equal lengths in insertion order. A keyword already in the chain
  // (compared without case) raises Exception and leaves AEntry with the
  // caller.
  TCodeHashEntry* InsertEntry(TCodeHashEntry* AEntry);

  TCodeHashEntry* Next() const { return fNext; }
  int KeywordLength() const { return fKeyLen; }
  const AnsiString& Keyword() const { return fKeyword; }
  int Kind() const { return fKind; }

private:
  TCodeHashEntry* fNext = nullptr;
  int fKeyLen;
  AnsiString fKeyword;
  int fKind;
};

// Chains of entries indexed by hash value, grown on demand. A slot holds the
// shortest entry of its chain or nothing.
class TCodeHashEntryList {
public:
  TCodeHashEntryList() = default;
  ~TCodeHashEntryList() { Clear(); }
  TCodeHashEntryList(const TCodeHashEntryList&) = delete;
  TCodeHashEntryList& operator=(const TCodeHashEntryList&) = delete;

  // The chain of a hash value; null for a hash below 0 or at or beyond Count.
  TCodeHashEntry* Get(int HashKey) const;
  // Adds AEntry (taking it over) to the chain of HashKey, growing the list to
  // HashKey + 1 slots when needed. A duplicate keyword raises Exception and
  // frees AEntry.
  void Set(int HashKey, TCodeHashEntry* AEntry);
  // Frees every chain and empties the list.
  void Clear();
  int Count() const { return static_cast<int>(fItems.size()); }

private:
  std::vector<TCodeHashEntry*> fItems;
};

// Calls AProc(word, AKind) for every maximal run of AIdentChars characters in
// AKeywords, in order. Does nothing without a callback or text.
void ForEachKeyword(int AKind, std::string_view AKeywords, const TCharFlags& AIdentChars,
                    const std::function<void(const AnsiString& AKeyword, int AKind)>& AProc);

// --- Escapes -----------------------------------------------------------------

// True when an odd number of backslashes stand directly before line[pos],
// counted back no further than line[from].
inline bool IsEscaped(const char* line, int pos, int from = 0) {
  int n = 0;
  while (pos - 1 - n >= from && line[pos - 1 - n] == '\\') ++n;
  return (n & 1) != 0;
}

// --- Characters of a double-byte code page -----------------------------------

// The lead bytes of the system's code page. Code page 1251 is a single-byte
// page and has none.
const TCharFlags& SystemLeadBytes();

// The number of characters the unknown-character step takes at line[run]:
// 2 for a lead byte followed by a trail byte, else 1; a lead byte right
// before the end of the line is taken alone, so the step never passes the
// terminating NUL. Nothing is taken at the NUL itself.
inline int CharStep(const char* line, int run, const TCharFlags& leadBytes) {
  const char c = line[run];
  if (c == '\0') return 0;
  if (leadBytes[Code(c)] && line[run + 1] != '\0') return 2;
  return 1;
}
inline int CharStep(const char* line, int run) { return CharStep(line, run, SystemLeadBytes()); }

}  // namespace keyword_hash
