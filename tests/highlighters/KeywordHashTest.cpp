// The keyword-hash scheme and every language's keyword table: each keyword
// hashes into its table and is found with its kind; the hash functions give
// the documented values; the double-byte step never passes the end of a line.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/KeywordHash.h"
#include "platform/core/SysUtils.h"

using namespace keyword_hash;

namespace {

// Swaps the case of ASCII letters and leaves digits, "_", "/" and bytes above 127 alone, so "/h1"
// becomes "/H1". The second test must stay an else branch: a letter just turned into upper case
// would otherwise be turned back.
std::string Flip(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// Every keyword of the list is in the table under its own hash and is found
// with its kind, also when the text goes on after it.
void ExpectEveryKeywordFound(const TKeywordTable& table, std::span<const TKeyword> list) {
  for (const TKeyword& k : list) {
    // Lookup takes a plain pointer and needs a terminating NUL, which a string_view does not
    // promise, hence the copy.
    const std::string word(k.Word);
    const auto r = table.Lookup(word.c_str());
    EXPECT_LT(r.Hash, table.Size()) << word;
    EXPECT_EQ(r.Length, static_cast<int>(word.size())) << word;
    EXPECT_EQ(r.Kind, k.Kind) << word;
    // The keyword's own entry, and no other word of its bucket shadows it.
    int same = 0;
    // Compare gets the second word without its length, so the lengths are matched separately. The
    // count must be exactly one: with two equal words in a bucket, the first would decide the kind
    // for both.
    for (const TKeyword& b : table.Bucket(r.Hash))
      if (b.Word.size() == word.size() && table.Spec().Compare(b.Word, word.c_str())) ++same;
    EXPECT_EQ(same, 1) << word;
    // The hash has to stop at the space by itself, since a scanner looks up words in the middle of
    // a line.
    const std::string followed = word + " = 1;";
    EXPECT_EQ(table.Lookup(followed.c_str()).Kind, k.Kind) << followed;
  }
}

}  // namespace

// Hash values run from 1 to 26 for letters in either case, 31 for "_" and 0 for digits. The tag
// table adds high values for "!" and "/", which keep closing tags away from opening ones: "td"
// hashes to 24 and "/td" to 146.
TEST(KeywordHash, CharacterTables) {
  EXPECT_TRUE(IdentifierTable['_']);
  EXPECT_TRUE(IdentifierTable['0']);
  EXPECT_TRUE(IdentifierTable['z']);
  EXPECT_FALSE(IdentifierTable['$']);
  // Bytes above 127 are indexed as unsigned values; a plain char could be negative here.
  EXPECT_FALSE(IdentifierTable[0xC0]);
  EXPECT_EQ(HashValueTable['A'], 1);
  EXPECT_EQ(HashValueTable['z'], 26);
  EXPECT_EQ(HashValueTable['_'], 31);
  EXPECT_EQ(HashValueTable['7'], 0);
  EXPECT_EQ(HashValueTable[0xE0], 0);
  EXPECT_EQ(TagHashValueTable['!'], 123);
  EXPECT_EQ(TagHashValueTable['/'], 122);
  EXPECT_EQ(TagHashValueTable['q'], 17);
}

TEST(KeywordHash, HashFunctions) {
  struct Case {
    THashFunc hash;
    const char* text;
    int value;
    int length;
  };
  // The sums are spelled out letter by letter: "echo" is 5 + 3 + 8 + 15 = 31. A function that
  // meets no character of its own at the start returns hash 0 and length 0. In the CSS hash the
  // hyphen counts 20, so "font-size" is one word of nine characters.
  const Case cases[] = {
      {HashIdent, "echo", 5 + 3 + 8 + 15, 4},
      {HashIdent, "echo1(", 5 + 3 + 8 + 15, 5},  // digits count in the length only
      {HashIdent, "__FILE__", 31 * 4 + 6 + 9 + 12 + 5, 8},
      {HashIdent, "$x", 0, 0},
      {HashIdent, "\xC0\xC1", 0, 0},
      {HashTagName, "H1>", 8 + 1, 2},
      {HashTagName, "/h6 ", 122 + 8 + 6, 3},
      {HashTagName, "!DOCTYPE", 123 + 4 + 15 + 3 + 20 + 25 + 16 + 5, 8},
      {HashTagName, "abcdefghijklmnopqrstuvwxyz", 351, 26},
      {HashTagName, "a1b", 1 + 1, 2},  // letters, then digits, then it stops
      {HashTagName, "12>", 3, 2},
      {HashCssIdent, "font-size:", 6 + 15 + 14 + 20 + 19 + 9 + 26 + 5, 9},
      {HashCssIdent, "h1 {", 8 + 1, 2},
      {HashCssIdent, "/x", 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that a hash function that forgets to write the length fails even where the
    // expected length is 0.
    int len = -1;
    EXPECT_EQ(c.hash(c.text, len), c.value) << c.text;
    EXPECT_EQ(len, c.length) << c.text;
  }
}

// SameHashValues and SameTagHashValues compare table values and not characters, so letters match
// in either case. "_" is worth 31 and a digit 0, which keeps "a_b" and "a1b" apart, just as "/" at
// 122 differs from "!" at 123. SameBytes is exact, for languages where case matters.
TEST(KeywordHash, Comparisons) {
  EXPECT_TRUE(SameHashValues("echo", "ECHO"));
  EXPECT_TRUE(SameHashValues("h1", "h7"));   // any digit matches any digit
  EXPECT_FALSE(SameHashValues("a_b", "a1b"));
  EXPECT_TRUE(SameTagHashValues("/TD", "/td"));
  EXPECT_FALSE(SameTagHashValues("/TD", "!td"));
  EXPECT_TRUE(SameBytes("onLoad", "onLoad"));
  EXPECT_FALSE(SameBytes("onLoad", "onload"));
}

TEST(KeywordHash, TableKindsForMissesAndOutOfRangeHashes) {
  static const TKeyword words[] = {{"ab", 7}, {"ba", 8}, {"a", 9}};
  // Four slots, so hashes 0 to 3 are valid. The last three numbers are the kinds for a miss: 1 if
  // the bucket holds other words, 2 if it is empty, 3 if the hash is outside the table. "ab" and
  // "ba" both hash to 1 + 2 = 3, which gives a shared bucket, and "AB" reaches it too but equals
  // neither word byte for byte.
  const TKeywordTable table({4, HashIdent, SameBytes, 1, 2, 3}, words);
  EXPECT_EQ(table.MaxKeywordHash(), 3);
  EXPECT_EQ(table.Lookup("ab").Kind, 7);
  EXPECT_EQ(table.Lookup("ba").Kind, 8);  // same bucket, second keyword
  EXPECT_EQ(table.Lookup("a").Kind, 9);
  EXPECT_EQ(table.Lookup("AB").Kind, 1);  // a bucket with keywords, none equal
  EXPECT_EQ(table.Lookup("b").Kind, 2);   // an empty bucket
  EXPECT_EQ(table.Lookup("bb").Kind, 3);  // hash 4, outside the table
  ASSERT_EQ(table.Bucket(3).size(), 2u);
  // Words of one bucket keep the order of the list they came from.
  EXPECT_EQ(table.Bucket(3)[0].Word, "ab");
  // Indexes outside the table give an empty bucket on either side, so callers need no range check.
  EXPECT_TRUE(table.Bucket(-1).empty());
  EXPECT_TRUE(table.Bucket(4).empty());
}

TEST(KeywordHash, KeywordOutsideItsTableIsRefusedWhenTheTableIsBuilt) {
  static const TKeyword words[] = {{"zz", 1}};
  // "zz" hashes to 26 + 26 = 52, while a table of size 52 ends at 51. The constructor throws, so a
  // table too small for its words cannot go unnoticed.
  EXPECT_THROW(TKeywordTable({52, HashIdent, SameBytes, 0, 0, 0}, words), std::logic_error);
}

TEST(KeywordHash, PhpTable) {
  const TKeywordTable& table = TPHPHighlighter::Keywords();
  const auto list = TPHPHighlighter::KeywordList();
  EXPECT_EQ(list.size(), 56u);
  EXPECT_EQ(table.Size(), 207);
  EXPECT_EQ(table.MaxKeywordHash(), 206);
  // "highlight_string" adds up to 206, the highest PHP hash, and so fixes the table size at 207.
  EXPECT_EQ(table.Bucket(206).front().Word, "highlight_string");
  ExpectEveryKeywordFound(table, list);
  for (const TKeyword& k : list) {
    const std::string flipped = Flip(k.Word);
    // PHP keywords are found in either case.
    EXPECT_EQ(table.Lookup(flipped.c_str()).Kind, TPHPHighlighter::tkKey) << flipped;
  }
  // The ten hash values that carry two keywords, in their comparison order.
  const std::map<int, std::pair<std::string_view, std::string_view>> shared = {
      {19, {"and", "do"}},          {41, {"var", "else"}},
      {43, {"false", "int"}},       {54, {"float", "class"}},
      {56, {"elseif", "foreach"}},  {57, {"while", "xor"}},
      {72, {"isset", "static"}},    {79, {"empty", "unset"}},
      {105, {"cfunction", "endswitch"}}, {164, {"old_function", "__LINE__"}},
  };
  // Every bucket is visited, not just the shared ones, so a new collision shows up with its hash
  // value. For example, "and" is 1 + 14 + 4 and "do" is 4 + 15, both 19.
  for (int h = 0; h < table.Size(); ++h) {
    const auto bucket = table.Bucket(h);
    const auto it = shared.find(h);
    if (it == shared.end()) {
      EXPECT_LE(bucket.size(), 1u) << "hash " << h;
      continue;
    }
    // Has to be an ASSERT: the lines below index two entries and must not run on a shorter bucket.
    ASSERT_EQ(bucket.size(), 2u) << "hash " << h;
    EXPECT_EQ(bucket[0].Word, it->second.first);
    EXPECT_EQ(bucket[1].Word, it->second.second);
  }
}

TEST(KeywordHash, HtmlTagTable) {
  const TKeywordTable& table = THTMLHighlighter::Keywords();
  const auto list = THTMLHighlighter::KeywordList();
  EXPECT_EQ(list.size(), 202u);
  EXPECT_EQ(table.Size(), 251);
  EXPECT_EQ(table.MaxKeywordHash(), 250);
  // "/" is worth 122 and the letters of OPTGROUP 128, together 250, the last slot.
  EXPECT_EQ(table.Bucket(250).front().Word, "/OPTGROUP");
  ExpectEveryKeywordFound(table, list);
  std::size_t most = 0;
  int closing = 0;
  for (int h = 0; h < table.Size(); ++h) most = std::max(most, table.Bucket(h).size());
  for (const TKeyword& k : list) {
    // The comparison yields 0 or 1, so this counts the closing tags.
    closing += k.Word[0] == '/';
    const std::string flipped = Flip(k.Word);
    EXPECT_EQ(table.Lookup(flipped.c_str()).Kind, THTMLHighlighter::tkKey) << flipped;
  }
  EXPECT_EQ(closing, 91);
  EXPECT_EQ(most, 4u);
  // "/BR", "/img" and "/meta" are missing from the table although their opening forms are tags.
  // Such misses within the table's range are tkUndefKey; the alphabet word below hashes to 351,
  // out of range, and gets tkIdentifier instead.
  for (const char* none : {"/BR", "/img", "/meta", "H7", "invalid"})
    EXPECT_EQ(table.Lookup(none).Kind, THTMLHighlighter::tkUndefKey) << none;
  EXPECT_EQ(table.Lookup("abcdefghijklmnopqrstuvwxyz").Kind, THTMLHighlighter::tkIdentifier);
}

TEST(KeywordHash, HtmlEntities) {
  const auto entities = THTMLHighlighter::Entities();
  EXPECT_EQ(entities.size(), 249u);
  // A set drops duplicates, so equal sizes prove that no entity is listed twice.
  std::set<std::string_view> unique(entities.begin(), entities.end());
  EXPECT_EQ(unique.size(), entities.size());
  for (std::string_view e : entities) {
    EXPECT_EQ(e.front(), '&');
    // The HTML scanner test cuts off the last character to break an entity and depends on this
    // semicolon.
    EXPECT_EQ(e.back(), ';');
  }
  EXPECT_EQ(entities.front(), "&Alpha;");
  EXPECT_EQ(entities.back(), "&circ;");
}

TEST(KeywordHash, JScriptTable) {
  const TKeywordTable& table = TJScriptHighlighter::Keywords();
  const auto list = TJScriptHighlighter::KeywordList();
  // Counts the keywords per kind; operator[] starts each kind at zero.
  std::map<int, int> perKind;
  for (const TKeyword& k : list) ++perKind[k.Kind];
  EXPECT_EQ(perKind[TJScriptHighlighter::tkKey], 63);
  EXPECT_EQ(perKind[TJScriptHighlighter::tkEvent], 20);
  EXPECT_EQ(perKind[TJScriptHighlighter::tkNonReservedKey], 316);
  EXPECT_EQ(table.Size(), 253);
  // Only an upper bound, unlike the PHP and HTML tables, whose last slot is known to be in use.
  EXPECT_LT(table.MaxKeywordHash(), 253);
  ExpectEveryKeywordFound(table, list);
  // Case matters: a keyword with its letters flipped is found only when it is
  // itself a keyword of the list.
  std::set<std::string_view> words;
  for (const TKeyword& k : list) words.insert(k.Word);
  EXPECT_EQ(words.size(), list.size());
  for (const TKeyword& k : list) {
    const std::string flipped = Flip(k.Word);
    // Leaves out pairs that differ only in case and are both keywords, and words without letters,
    // where flipping changes nothing. In both cases the lookup would rightly find a keyword.
    if (words.count(flipped) || flipped == k.Word) continue;
    EXPECT_EQ(table.Lookup(flipped.c_str()).Kind, TJScriptHighlighter::tkIdentifier) << flipped;
  }
}

// The tables of VBScript, Perl, C++ and Pascal are exactly as large as their
// largest keyword hash needs.
TEST(KeywordHash, TablesOfTheOtherLanguages) {
  struct TTable {
    const char* Name;
    const TKeywordTable& Table;
    std::span<const TKeyword> List;
    std::size_t Count;
  };
  const TTable tables[] = {
      {"vbscript", TVBScriptHighlighter::Keywords(), TVBScriptHighlighter::KeywordList(), 84},
      {"perl", TPerlHighlighter::Keywords(), TPerlHighlighter::KeywordList(), 282},
      {"cpp", TCppHighlighter::Keywords(), TCppHighlighter::KeywordList(), 95},
      {"pas", TPasHighlighter::Keywords(), TPasHighlighter::KeywordList(), 111},
  };
  for (const TTable& t : tables) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(t.List.size(), t.Count);
    EXPECT_EQ(t.Table.MaxKeywordHash(), t.Table.Size() - 1);
    ExpectEveryKeywordFound(t.Table, t.List);
  }
}

TEST(KeywordHash, CssPropertyNamesAreAllFound) {
  TCssHighlighter css(nullptr);
  int count = 0;
  ForEachKeyword(0, TCssHighlighter::PropertyNames(), TCssHighlighter::IdentifierChars(),
                 [&](const AnsiString& word, int) {
                   ++count;
                   for (const std::string& text : {word, Flip(word)}) {
                     // Property names are recognised inside a declaration block, so the scanner is
                     // put there before each line, whatever range the last line left.
                     css.SetRange(TCssHighlighter::rsBlock);
                     const std::string line = text + ": 0";
                     css.SetLine(line, 0);
                     // The whole name must be one token, hyphens included.
                     EXPECT_EQ(css.GetToken(), text);
                     EXPECT_EQ(css.GetTokenKind(), TCssHighlighter::tkProperty) << text;
                   }
                 });
  EXPECT_EQ(count, 122);
  // Every chain runs by ascending length.
  const TCodeHashEntryList& list = css.KeywordList();
  int entries = 0;
  // Goes one step beyond the list at both ends on purpose; Get must answer null there. Each chain
  // must rise in length, equal lengths being allowed, and each entry must sit under the hash of
  // its own keyword.
  for (int h = -1; h <= list.Count(); ++h) {
    int len = 0;
    for (const TCodeHashEntry* e = list.Get(h); e; e = e->Next()) {
      EXPECT_GE(e->KeywordLength(), len);
      len = e->KeywordLength();
      int hashLen = 0;
      EXPECT_EQ(HashCssIdent(e->Keyword().c_str(), hashLen), h);
      ++entries;
    }
  }
  EXPECT_EQ(entries, 122);
}

TEST(KeywordHash, HashEntryListChainsAndDuplicates) {
  TCodeHashEntryList list;
  EXPECT_EQ(list.Get(0), nullptr);
  // The key 5 is given by hand and has nothing to do with the words' own hashes; it forces all
  // four into one chain.
  list.Set(5, new TCodeHashEntry("abcd", 1));
  list.Set(5, new TCodeHashEntry("ab", 2));
  list.Set(5, new TCodeHashEntry("xyzw", 3));
  list.Set(5, new TCodeHashEntry("abc", 4));
  // Count is the highest used index plus one, not the number of entries.
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Get(4), nullptr);
  EXPECT_EQ(list.Get(6), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  std::vector<std::string> chain;
  for (const TCodeHashEntry* e = list.Get(5); e; e = e->Next()) chain.push_back(e->Keyword());
  // Sorted by length, not by insertion. "abcd" and "xyzw" are equally long and keep the order in
  // which they were added.
  EXPECT_EQ(chain, (std::vector<std::string>{"ab", "abc", "abcd", "xyzw"}));
  try {
    // Duplicates are found without regard to case, and the message quotes the word already stored,
    // "abc", not the new one.
    list.Set(5, new TCodeHashEntry("ABC", 9));
    ADD_FAILURE() << "a duplicate was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Keyword \"abc\" already in list");
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(KeywordHash, ForEachKeywordSplitsAtNonIdentifierCharacters) {
  std::vector<std::string> words;
  auto collect = [&](const AnsiString& w, int kind) {
    EXPECT_EQ(kind, 4);
    words.push_back(w);
  };
  // Spaces and commas separate words, and runs of them produce no empty words. The hyphen is a CSS
  // identifier character, so "a-b" stays whole.
  ForEachKeyword(4, " a-b, c  d,e ", TCssHighlighter::IdentifierChars(), collect);
  EXPECT_EQ(words, (std::vector<std::string>{"a-b", "c", "d", "e"}));
  words.clear();
  ForEachKeyword(4, "", TCssHighlighter::IdentifierChars(), collect);
  // An empty callback is accepted even when there is a word to report.
  ForEachKeyword(4, "x", TCssHighlighter::IdentifierChars(), nullptr);
  EXPECT_TRUE(words.empty());
}

// A scanner takes a lead byte of a double-byte code page with its trail byte,
// but a lead byte right before the end of the line alone: the step never
// passes the terminating NUL.
TEST(KeywordHash, DoubleByteStepStopsAtTheEndOfTheLine) {
  TCharFlags lead{};
  lead[0x81] = true;
  // The first 0x81 has a trail byte and is stepped over as a pair; the one at index 3 is followed
  // by the NUL and counts alone. At index 4 the step is 0.
  const std::string line = "a\x81\x40\x81";
  EXPECT_EQ(CharStep(line.c_str(), 0, lead), 1);
  EXPECT_EQ(CharStep(line.c_str(), 1, lead), 2);
  EXPECT_EQ(CharStep(line.c_str(), 3, lead), 1);
  EXPECT_EQ(CharStep(line.c_str(), 4, lead), 0);
  // Code page 1251 has no lead bytes.
  for (int c = 1; c < 256; ++c) EXPECT_FALSE(SystemLeadBytes()[c]);
}

TEST(KeywordHash, EscapesCountTheRunOfBackslashes) {
  // Raw text, so the quotes are at indexes 2, 6 and 11 and have one, two and three backslashes
  // before them. An odd run escapes the quote.
  const char* line = R"(a\"b\\"c\\\")";
  EXPECT_FALSE(IsEscaped(line, 0));
  EXPECT_TRUE(IsEscaped(line, 2));    // \"
  EXPECT_FALSE(IsEscaped(line, 6));   // \\"
  EXPECT_TRUE(IsEscaped(line, 11));   // \\\"
  // With the limit at 9 just the backslashes at 9 and 10 are counted. Two is even, so the same
  // quote now counts as unescaped.
  EXPECT_FALSE(IsEscaped(line, 11, 9));  // counted back no further than 9
}
