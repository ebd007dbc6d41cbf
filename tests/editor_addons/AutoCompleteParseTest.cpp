// Reading the template list in its two layouts, adding templates, choosing
// a template for a token, and the shipped template file.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "editor/addons/CodeEditAutoComplete.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

namespace {

// One parsed template. The order is name, comment, body, whereas AddTemplate takes the body before
// the comment.
struct Tpl {
  AnsiString name, comment, body;
  bool operator==(const Tpl&) const = default;
};

// Google Test prints a failed comparison through this operator; without it the message would show
// only raw bytes.
std::ostream& operator<<(std::ostream& os, const Tpl& t) {
  return os << "{" << t.name << " | " << t.comment << " | " << t.body << "}";
}

// Joins the component's three parallel lists, where one index stands for the same template in
// each.
std::vector<Tpl> Parsed(TCustomCodeAutoComplete& ac) {
  std::vector<Tpl> r;
  TStrings* n = ac.TemplateNames();
  TStrings* c = ac.TemplateComments();
  TStrings* b = ac.TemplateBodies();
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_EQ(n->Count(), c->Count());
  EXPECT_EQ(n->Count(), b->Count());
  for (int i = 0; i < n->Count(); ++i) r.push_back({n->Strings(i), c->Strings(i), b->Strings(i)});
  return r;
}

struct LayoutCase {
  const char* what;
  std::vector<AnsiString> source;
  std::vector<Tpl> expected;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, ParsesIntoNamesCommentsAndBodies) {
  const LayoutCase& c = GetParam();
  TCodeAutoComplete ac(nullptr);
  // Adding entries one by one keeps empty lines exactly where the case puts them.
  for (const AnsiString& s : c.source) ac.AutoCompleteList()->Add(s);
  EXPECT_EQ(Parsed(ac), c.expected) << c.what;
}

// A first line that starts with '[' selects the bracketed layout, and other first lines, even an
// empty one, the plain one. Body lines are joined with line breaks and none is added after the
// last: "one", "", "two", "" gives a body that ends in a single break, which stems from the empty
// last line. In the plain layout the leading '=' marks a body line and is removed, while a wholly
// empty line is skipped.
INSTANTIATE_TEST_SUITE_P(
    AutoComplete, Layouts,
    ::testing::Values(
        LayoutCase{"bracketed, two templates",
                   {"[for | loop]", "for (|;;) {", "}", "[if | condition]", "if (|)"},
                   {{"for", "loop", "for (|;;) {\r\n}"}, {"if", "condition", "if (|)"}}},
        LayoutCase{"bracketed: empty lines before the body are dropped, inside kept",
                   {"[a | x]", "", "", "one", "", "two", "", "[b | y]", "b"},
                   {{"a", "x", "one\r\n\r\ntwo\r\n"}, {"b", "y", "b"}}},
        LayoutCase{"bracketed: a header cuts a body short",
                   {"[a | x]", "1", "[b | y]", "2"},
                   {{"a", "x", "1"}, {"b", "y", "2"}}},
        LayoutCase{"bracketed: comment with blanks, no blanks around the bar",
                   {"[fn |a function body]", "x", "[w  |  two  words ]", "y"},
                   {{"fn", "a function body", "x"}, {"w", "two  words ", "y"}}},
        LayoutCase{"bracketed: header without a comment keeps no bracket in the name",
                   {"[name]", "body", "[arr[]]", "a[]", "[arr2[] | c]", "b"},
                   {{"name", "", "body"}, {"arr[]", "", "a[]"}, {"arr2[]", "c", "b"}}},
        LayoutCase{"bracketed: template without a body", {"[e | empty]", "[f | g]", "f"},
                   {{"e", "empty", ""}, {"f", "g", "f"}}},
        LayoutCase{"bracketed: a header with an empty name joins its body to the next",
                   {"[ | nothing]", "lost?", "[n | c]", "body"},
                   {{"n", "c", "lost?\r\nbody"}}},
        LayoutCase{"plain layout",
                   {"for", "=for (|;;) {", "=}", "", "echo", "=echo \"|\";"},
                   {{"for", "", "for (|;;) {\r\n}"}, {"echo", "", "echo \"|\";"}}},
        LayoutCase{"plain: body lines before the first name start its body",
                   {"=first", "name", "=second"}, {{"name", "", "first\r\nsecond"}}},
        LayoutCase{"plain: an empty first line selects it; '[' later is a name",
                   {"", "[x", "=y"}, {{"[x", "", "y"}}},
        LayoutCase{"plain: an empty body line keeps its break", {"n", "=a", "=", "=b"},
                   {{"n", "", "a\r\n\r\nb"}}},
        LayoutCase{"nothing", {}, {}},
        LayoutCase{"only body lines", {"=a", "=b"}, {}},
        LayoutCase{"only empty lines", {"", "", ""}, {}}));

TEST(AutoComplete, ChangesToTheSourceListReparse) {
  TCodeAutoComplete ac(nullptr);
  ac.AutoCompleteList()->SetText("[a | 1]\r\nx\r\n");
  // Reading the names here makes the component parse once, so the next change has to replace a
  // finished result.
  ASSERT_EQ(ac.TemplateNames()->Count(), 1);
  ac.AutoCompleteList()->Add("[b | 2]");
  EXPECT_EQ(ac.TemplateNames()->Count(), 2);
  TStringList other;
  other.Add("c");
  other.Add("=z");
  // The new list starts with "c", so the layout must be chosen afresh and not kept from the
  // bracketed list.
  ac.SetAutoCompleteList(&other);
  EXPECT_EQ(Parsed(ac), (std::vector<Tpl>{{"c", "", "z"}}));
}

TEST(AutoComplete, AddedTemplatesAreKept) {
  // On an empty component.
  TCodeAutoComplete ac(nullptr);
  // A template without a name is refused, so only the next call leaves an entry.
  ac.AddTemplate("", "ignored", "no name");
  ac.AddTemplate("New", "", "Новый шаблон"_a);
  EXPECT_EQ(Parsed(ac), (std::vector<Tpl>{{"New", "Новый шаблон"_a, ""}}));
  // On a list that was never read: the list's own templates come first and
  // the added one survives the next read.
  TCodeAutoComplete ac2(nullptr);
  ac2.AutoCompleteList()->SetText("[a | 1]\r\nx\r\n");
  // No template list has been read before this call. The source must be parsed first, or "a" would
  // be missing or come after "b".
  ac2.AddTemplate("b", "y", "2");
  EXPECT_EQ(Parsed(ac2), (std::vector<Tpl>{{"a", "1", "x"}, {"b", "2", "y"}}));
}

TEST(AutoComplete, ChoosingATemplateForAToken) {
  TCodeAutoComplete ac(nullptr);
  // Four templates in the plain layout, so the indexes run from 0 to 3 in the order of the names.
  ac.AutoCompleteList()->SetText("for\r\n=1\r\nforeach\r\n=2\r\nwhile\r\n=3\r\nФункция\r\n=4\r\n"_a);
  // The index is the template's place in the list, and -1 means that none was chosen, either
  // because no name fits or because several do.
  struct {
    const char* token;
    int index;
  } cases[] = {
      {"for", 0},      // an equal name wins over the longer one
      {"fo", -1},      // two names start with it
      {"fore", 1},     // only one does
      {"w", 2},        // unique prefix
      {"FOREACH", 1},  // case-insensitive by default
      {"whilex", -1},  // longer than every name
      {"x", -1},
  };
  for (auto& c : cases) EXPECT_EQ(ac.FindTemplate(c.token), c.index) << c.token;
  EXPECT_EQ(ac.FindTemplate("фУНК"_a), 3);  // Cyrillic case folding
  // The unique-prefix rule holds whatever the order of the list.
  TCodeAutoComplete rev(nullptr);
  // With "foreach" first, a search that stopped at the first name starting with the token would
  // wrongly return 0 for "for".
  rev.AutoCompleteList()->SetText("foreach\r\n=2\r\nfor\r\n=1\r\n");
  EXPECT_EQ(rev.FindTemplate("for"), 1);
  EXPECT_EQ(rev.FindTemplate("fore"), 0);
  EXPECT_EQ(rev.FindTemplate("fo"), -1);
  // Equal names: the last one in the list.
  TCodeAutoComplete dup(nullptr);
  // Two equal names are not ambiguous, unlike two names that merely share a prefix: the result is
  // 1, not -1.
  dup.AutoCompleteList()->SetText("a\r\n=1\r\na\r\n=2\r\n");
  EXPECT_EQ(dup.FindTemplate("a"), 1);
  // Case-sensitive matching.
  ac.SetCaseSensitive(true);
  // The switch takes effect on templates already parsed, and it governs prefixes as well as full
  // names.
  EXPECT_EQ(ac.FindTemplate("FOREACH"), -1);
  EXPECT_EQ(ac.FindTemplate("Фу"_a), 3);
  EXPECT_EQ(ac.FindTemplate("фу"_a), -1);
}

TEST(AutoComplete, MalformedListsNeverCrash) {
  // Random lines built from the characters that matter to the parser.
  const char alphabet[] = {'[', ']', '|', ' ', '\t', '=', 'a', 'b', '\r', '\n', '\0', '\xC0', '\xFF'};
  // A constant seed makes each run build the same lists, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    TCodeAutoComplete ac(nullptr);
    int lines = static_cast<int>(rng() % 8);
    for (int l = 0; l < lines; ++l) {
      AnsiString s;
      int len = static_cast<int>(rng() % 12);
      // sizeof gives the number of elements because each is one byte. The array is filled from
      // single characters, so it has no hidden terminator, and '\0' is one of the 13 choices.
      for (int i = 0; i < len; ++i) s += alphabet[rng() % sizeof(alphabet)];
      ac.AutoCompleteList()->Add(s);
    }
    // Whatever the input, the three lists must stay equally long and no name may be empty. The
    // counts are asserted first, so a mismatch ends the test at once.
    int n = ac.TemplateNames()->Count();
    ASSERT_EQ(ac.TemplateBodies()->Count(), n);
    ASSERT_EQ(ac.TemplateComments()->Count(), n);
    for (int i = 0; i < n; ++i) EXPECT_FALSE(ac.TemplateNames()->Strings(i).empty());
    // The results are ignored: with random names any index or -1 may be right, and only getting
    // through the calls matters.
    ac.FindTemplate("a");
    ac.FindTemplate("[");
  }
}

TEST(AutoComplete, ShippedTemplatesLoad) {
  TCodeAutoComplete ac(nullptr);
  ac.AutoCompleteList()->LoadFromFile(AnsiString(VELLUMAR_DATA_DIR) + "/Patterns/AComplete.dci");
  // Without a leading '[' the file would be read in the plain layout, and the checks below would
  // judge the wrong templates.
  ASSERT_TRUE(ac.AutoCompleteList()->Strings(0).starts_with('['));
  TStrings* names = ac.TemplateNames();
  // Stops the test when too little was parsed; on an empty list the loop below would pass without
  // checking anything.
  ASSERT_GE(names->Count(), 10);
  // Finding each name at its own index also rules out repeated names, because a search returns the
  // last of equal names and the earlier one would fail.
  for (int i = 0; i < names->Count(); ++i) {
    const AnsiString name = names->Strings(i);
    EXPECT_FALSE(name.empty());
    // Every name can be reached by typing it.
    EXPECT_EQ(ac.FindTemplate(name), i) << name;
    // The parser itself accepts templates without a comment or body, but the shipped ones must
    // have both.
    EXPECT_FALSE(ac.TemplateComments()->Strings(i).empty()) << name;
    EXPECT_FALSE(ac.TemplateBodies()->Strings(i).empty()) << name;
  }
}

}  // namespace
