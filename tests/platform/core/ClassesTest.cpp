#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/core/Classes.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// String lists

namespace {

// A kind of string list of its own: it adds line by line, as TStrings does.
struct LineByLineList : TStringList {};

std::vector<std::string> ListLines(const TStrings& l) {
  std::vector<std::string> r;
  for (int i = 0; i < l.Count(); ++i) r.push_back(l[i]);
  return r;
}

// The lines a text gives by each way into a list: set as text or loaded
// from a stream, on a plain list and on one that adds line by line.
std::vector<std::vector<std::string>> LinesByEveryWay(const std::string& text) {
  std::vector<std::vector<std::string>> r;
  TStringList plain;
  plain.SetText(text);
  r.push_back(ListLines(plain));
  LineByLineList own;
  own.SetText(text);
  r.push_back(ListLines(own));
  TStringStream s1(text), s2(text);
  plain.LoadFromStream(s1);
  r.push_back(ListLines(plain));
  own.LoadFromStream(s2);
  r.push_back(ListLines(own));
  return r;
}

// An object that counts how many of its kind are alive.
struct Counted : TObject {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};

// The lines of a text split by hand, a byte at a time.
std::vector<std::string> SplitByHand(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string JoinedWithCrLf(const std::vector<std::string>& lines) {
  std::string r;
  for (const auto& l : lines) r += l + "\r\n";
  return r;
}

}  // namespace

TEST(StringList, TextSplitsAtEveryBreakAndKeepsNul) {
  struct Case { std::string text; std::vector<std::string> lines; };
  const Case cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r\n", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\rb\rc", {"a", "b", "c"}},
      {"", {}},
      {"\r\n", {""}},
      {"\r", {""}},
      {"\n\n", {"", ""}},
      {std::string("a\nb\0c\nd", 7), {"a", std::string("b\0c", 3), "d"}},
      {std::string("\0\0", 2), {std::string("\0\0", 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto ways = LinesByEveryWay(c.text);
    for (size_t w = 0; w < ways.size(); ++w) EXPECT_EQ(ways[w], c.lines) << "way " << w;
  }
  TStringList l;
  l.Add("x");
  l.Add("y");
  EXPECT_EQ(l.Text(), "x\r\ny\r\n");
}

// A stream is read a piece at a time: breaks, lines and NULs that straddle
// the pieces' borders come out as from the text in one piece.
TEST(StringList, LoadingALargeStreamSplitsAsTheWholeText) {
  const std::size_t mb = 1u << 20;
  std::string text;
  auto lineTo = [&](std::size_t at, const std::string& brk) {
    while (text.size() + brk.size() < at) text += text.size() % 61 == 0 ? '\n' : static_cast<char>('a' + text.size() % 26);
    text += brk;
  };
  lineTo(mb + 1, "\r\n");        // CR ends the first piece, LF starts the next
  lineTo(2 * mb, "\r");           // a lone CR ends the second piece
  text += "x";
  lineTo(3 * mb, "\n\r");        // LF CR across the border: two lines
  text += std::string(mb + mb / 2, 'L');  // a line longer than a piece
  text += std::string("\0nul", 4);
  text += "\r\nlast, no break";
  const auto ways = LinesByEveryWay(text);
  ASSERT_GT(ways[0].size(), 100u);
  for (size_t w = 1; w < ways.size(); ++w) EXPECT_EQ(ways[w], ways[0]) << "way " << w;
  // One of them split by hand.
  EXPECT_EQ(ways[2], SplitByHand(text));
}

// Breaks are searched for several bytes at a time: a break at any place in
// a word or in the short tail after the last whole word, next to NULs and
// bytes with the high bit set, splits as byte by byte.
TEST(StringList, EveryBreakIsFoundWhereverItFalls) {
  const char alphabet[] = {'a', 'a', 'a', '\r', '\n', '\0', '\x1A', '\x80', '\xFF', '\x8D', '\x8A'};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 40, 'a');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto ways = LinesByEveryWay(text);
    const auto expected = SplitByHand(text);
    for (size_t w = 0; w < ways.size(); ++w) ASSERT_EQ(ways[w], expected) << "way " << w;
  }
}

// A stream may hold more than its size said when the load began (a file
// still being written) or less (one cut short): the list takes what it holds.
TEST(StringList, AStreamLoadsWhatItHoldsWhateverItsSizeSaid) {
  struct SizedStream : TStringStream {
    SizedStream(std::string s, Int64 said) : TStringStream(std::move(s)), said_(said) {}
    Int64 Size() override { return said_; }
    Int64 said_;
  };
  std::string more;
  while (more.size() < 300000) more += more.size() % 3 ? "line " + std::to_string(more.size()) + "\r\n" : "x\r";
  struct Case { std::string text; Int64 said; };
  const Case cases[] = {{more, 10}, {more, 0}, {more, 65536}, {"a\nb", 1 << 20}, {"", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    SizedStream s(c.text, c.said);
    TStringList l;
    l.LoadFromStream(s);
    EXPECT_EQ(ListLines(l), SplitByHand(c.text));
  }
}

// A loaded list changes as one built line by line: lines set, inserted,
// deleted, exchanged, moved and sorted, objects given, and searches.
TEST(StringList, ALoadedListChangesAsOneBuiltLineByLine) {
  int& alive = Counted::alive;
  std::string text;
  for (int i = 0; i < 120; ++i) text += "line " + std::to_string(i * 7919 % 120) + (i % 5 ? "\r\n" : "\n");
  std::mt19937 random(11);
  {
    TStringList loaded, built;
    loaded.SetOwnsObjects(true);
    TStringStream s(text);
    loaded.LoadFromStream(s);
    for (const auto& line : SplitByHand(text)) built.Add(line);
    std::vector<TObject*> objects(static_cast<size_t>(built.Count()), nullptr);
    for (int step = 0; step < 1000; ++step) {
      const int n = built.Count();
      const int i = n ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
      const int j = n ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
      const std::string s = "new " + std::to_string(step) + std::string(step % 40, 'z');
      switch (n ? random() % 7 : 1) {
        case 0:
          loaded.SetStrings(i, s);
          built.SetStrings(i, s);
          break;
        case 1:
          loaded.Insert(i, s);
          built.Insert(i, s);
          objects.insert(objects.begin() + i, nullptr);
          break;
        case 2:
          loaded.Delete(i);
          built.Delete(i);
          objects.erase(objects.begin() + i);
          break;
        case 3:
          loaded.Exchange(i, j);
          built.Exchange(i, j);
          std::swap(objects[static_cast<size_t>(i)], objects[static_cast<size_t>(j)]);
          break;
        case 4: {
          loaded.Move(i, j);
          built.Move(i, j);
          TObject* o = objects[static_cast<size_t>(i)];
          objects.erase(objects.begin() + i);
          objects.insert(objects.begin() + j, o);
          break;
        }
        case 5:
          if (!objects[static_cast<size_t>(i)]) {
            objects[static_cast<size_t>(i)] = new Counted;
            loaded.SetObjects(i, objects[static_cast<size_t>(i)]);
          }
          break;
        case 6:
          EXPECT_EQ(loaded.IndexOf(built[i]), built.IndexOf(built[i]));
          break;
      }
      ASSERT_EQ(ListLines(loaded), ListLines(built)) << "step " << step;
    }
    for (int i = 0; i < loaded.Count(); ++i) EXPECT_EQ(loaded.Objects(i), objects[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(loaded.Text(), built.Text());
    loaded.SetSorted(true);
    built.SetSorted(true);
    EXPECT_EQ(ListLines(loaded), ListLines(built));
    int at = -1;
    EXPECT_TRUE(loaded.Find(built[3], at));
    EXPECT_EQ(at, 3);
    EXPECT_GT(alive, 0);
  }
  EXPECT_EQ(alive, 0);
  // Sorting a list just loaded, searching it, and emptying it line by line.
  TStringList l;
  l.SetText("pear\napple\nfig");
  int at = -1;
  l.SetSorted(true);
  EXPECT_EQ(ListLines(l), (std::vector<std::string>{"apple", "fig", "pear"}));
  EXPECT_TRUE(l.Find("FIG", at));
  EXPECT_EQ(at, 1);
  while (l.Count() > 0) l.Delete(0);
  l.Add("again");
  EXPECT_EQ(l.Text(), "again\r\n");
}

// A read that fails part of the way leaves the list as it was and raises.
TEST(StringList, AFailedLoadLeavesTheList) {
  struct FailingStream : TStringStream {
    using TStringStream::TStringStream;
    int Read(void* Buffer, int Count) override {
      if (Position() > 0) throw EReadError("Stream read error");
      return TStringStream::Read(Buffer, Count);
    }
  };
  TStringList l;
  l.SetText("keep\nthis");
  int changed = 0;
  l.OnChange = [&](TObject*) { ++changed; };
  FailingStream s(std::string(3u << 20, 'x'));
  EXPECT_THROW(l.LoadFromStream(s), EReadError);
  EXPECT_EQ(ListLines(l), (std::vector<std::string>{"keep", "this"}));
  EXPECT_EQ(changed, 0);
}

TEST(StringList, IndexErrorsUseTheClassLibraryText) {
  TStringList l;
  l.Add("a");
  try {
    l.Strings(3);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (3)");
  }
  EXPECT_THROW(l.Delete(-1), EStringListError);
  EXPECT_THROW(l.Insert(2, "x"), EStringListError);
  EXPECT_NO_THROW(l.Insert(1, "x"));
}

TEST(StringList, SortedListsHandleDuplicatesAndCase) {
  TStringList l;
  l.SetSorted(true);
  for (const char* s : {"pear", "Apple", "banana", "apple"}) l.Add(s);
  ASSERT_EQ(l.Count(), 3);  // dupIgnore, and case-insensitive by default
  EXPECT_EQ(l[0], "Apple");
  EXPECT_EQ(l[2], "pear");
  int idx;
  EXPECT_TRUE(l.Find("BANANA", idx));
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(l.IndexOf("PEAR"), 2);
  EXPECT_THROW(l.Insert(0, "x"), EStringListError);
  l.SetDuplicates(TDuplicates::dupError);
  try {
    l.Add("pear");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  l.SetDuplicates(TDuplicates::dupAccept);
  l.Add("pear");
  EXPECT_EQ(l.Count(), 4);
  TStringList cs;
  cs.SetCaseSensitive(true);
  cs.SetSorted(true);
  cs.Add("a");
  cs.Add("A");
  EXPECT_EQ(cs.Count(), 2);
  // Cyrillic sorts after Latin, case-insensitively.
  TStringList cyr;
  cyr.SetSorted(true);
  for (const char* s : {"\xE1", "\xC0", "z"}) cyr.Add(s);
  EXPECT_EQ(cyr[0], "z");
  EXPECT_EQ(cyr[1], "\xC0");
}

TEST(StringList, CommaAndDelimitedText) {
  TStringList l;
  l.SetCommaText("a, \"b c\",\"d\"\"e\",,f");
  std::vector<std::string> want{"a", "b c", "d\"e", "", "f"};
  ASSERT_EQ(l.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l[i], want[i]);
  EXPECT_EQ(l.CommaText(), "a,\"b c\",\"d\"\"e\",,f");
  l.SetDelimiter(';');
  l.SetQuoteChar('\'');
  l.SetDelimitedText("x;'y;z';");
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l[1], "y;z");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l.DelimitedText(), "x;'y;z';");
}

TEST(StringList, NamesAndValues) {
  TStringList l;
  l.SetText("Width=80\nName=a=b\nplain");
  EXPECT_EQ(l.Values("width"), "80");
  EXPECT_EQ(l.Values("Name"), "a=b");
  EXPECT_EQ(l.Names(2), "");
  l.SetValues("Width", "100");
  EXPECT_EQ(l[0], "Width=100");
  l.SetValues("New", "1");
  EXPECT_EQ(l[3], "New=1");
  l.SetValues("Width", "");
  EXPECT_EQ(l.IndexOfName("Width"), -1);
}

TEST(StringList, UpdateBracketsFireChangeOnceAtTheOutside) {
  TStringList l;
  int changing = 0, changed = 0;
  l.OnChanging = [&](TObject*) { ++changing; };
  l.OnChange = [&](TObject*) { ++changed; };
  l.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  l.BeginUpdate();
  l.BeginUpdate();
  l.Add("b");
  l.Add("c");
  l.EndUpdate();
  EXPECT_EQ(changed, 1);
  l.EndUpdate();
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
  l.SetText("x\ny");  // one bracket for the whole text
  EXPECT_EQ(changed, 3);
}

// A change that fails half-way still closes its update bracket (the list
// tells its listeners again at once afterwards) and puts back the delimiter
// and quote character it borrowed.
TEST(StringList, AFailedBulkChangeClosesItsUpdateBracket) {
  TStringList dups;  // unsorted: takes duplicates
  dups.SetDelimiter(';');
  dups.SetQuoteChar('\'');
  dups.Add("k");
  dups.Add("k");
  struct Case {
    const char* what;
    std::function<void(TStringList&)> change;
  };
  const Case cases[] = {
      {"SetText", [](TStringList& l) { l.SetText("k\nk"); }},
      {"SetCommaText", [](TStringList& l) { l.SetCommaText("k,k"); }},
      {"SetDelimitedText", [](TStringList& l) { l.SetDelimitedText("k;k"); }},
      {"AddStrings", [&](TStringList& l) { l.AddStrings(&dups); }},
      {"Assign", [&](TStringList& l) { l.Assign(&dups); }},
      {"LoadFromStream",
       [](TStringList& l) {
         TStringStream s("k\r\nk");
         l.LoadFromStream(s);
       }},
      {"Move",
       [](TStringList& l) {
         l.Add("a");
         l.Add("b");
         l.Move(0, 1);  // not on a sorted list
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(TDuplicates::dupError);
    l.SetDelimiter(';');
    l.SetQuoteChar('\'');
    int changed = 0;
    l.OnChange = [&](TObject*) { ++changed; };
    EXPECT_THROW(c.change(l), EStringListError);
    EXPECT_EQ(l.Delimiter(), ';');
    EXPECT_EQ(l.QuoteChar(), '\'');
    const int before = changed;
    l.Add("z");
    EXPECT_EQ(changed, before + 1);
  }
}

TEST(StringList, OwnedObjectsAreFreed) {
  int& alive = Counted::alive;
  {
    TStringList l;
    l.SetOwnsObjects(true);
    l.AddObject("a", new Counted);
    l.AddObject("b", new Counted);
    l.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

// A moved line takes its object along, alive in a list that owns it; a
// sorted list refuses the move before it changes anything.
TEST(StringList, AMovedLineKeepsItsObject) {
  int& alive = Counted::alive;
  {
    TStringList l;
    l.SetOwnsObjects(true);
    TObject* a = new Counted;
    l.AddObject("a", a);
    l.Add("b");
    l.Add("c");
    int changing = 0, changed = 0;
    l.OnChanging = [&](TObject*) { ++changing; };
    l.OnChange = [&](TObject*) { ++changed; };
    l.Move(0, 2);
    EXPECT_EQ(ListLines(l), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(l.Objects(2), a);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    l.Move(2, 1);
    EXPECT_EQ(ListLines(l), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(l.Objects(1), a);
    EXPECT_THROW(l.Move(1, 3), EStringListError);
    EXPECT_EQ(ListLines(l), (std::vector<std::string>{"b", "a", "c"}));
  }
  EXPECT_EQ(alive, 0);
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Add("x");
  sorted.Add("y");
  EXPECT_THROW(sorted.Move(0, 1), EStringListError);
  EXPECT_EQ(ListLines(sorted), (std::vector<std::string>{"x", "y"}));
}

// A list emptied and filled again and again, as a filter's list is on every
// key, holds exactly what it was given each time: lines of every length in
// the room its old lines had, lines of a text set whole, a fill of more than
// an emptied list keeps room for, and the objects it owns freed with their
// lines.
TEST(StringList, AListEmptiedAndFilledAgainHoldsWhatItWasGiven) {
  int& alive = Counted::alive;
  std::mt19937 random(5);
  {
    TStringList l;
    l.SetOwnsObjects(true);
    std::vector<std::string> lines;
    std::vector<TObject*> objects;
    auto someLine = [&](int step) {
      const std::size_t length = random() % 4 ? random() % 12 : 16 + random() % 200;
      return std::to_string(step) + std::string(length, static_cast<char>('a' + random() % 26));
    };
    auto add = [&](const std::string& s) {
      TObject* o = random() % 3 ? nullptr : new Counted;
      l.AddObject(s, o);
      lines.push_back(s);
      objects.push_back(o);
    };
    for (int step = 0; step < 1500; ++step) {
      const int n = l.Count();
      const int i = n ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
      switch (n ? random() % 8 : random() % 3) {
        case 0:
          l.Clear();
          lines.clear();
          objects.clear();
          break;
        case 1: {  // emptied and filled again in one bracket, as the filter does
          l.BeginUpdate();
          l.Clear();
          lines.clear();
          objects.clear();
          for (int k = static_cast<int>(random() % 150); k > 0; --k) add(someLine(step));
          l.EndUpdate();
          break;
        }
        case 2: {
          if (random() % 40 == 0) {  // far more than an emptied list keeps
            for (int k = 0; k < 300; ++k) add(std::string(4000 + random() % 2000, 'w'));
          } else {
            std::string text;
            for (int k = static_cast<int>(random() % 20); k > 0; --k) text += someLine(step) + "\r\n";
            l.SetText(text);
            lines = SplitByHand(text);
            objects.assign(lines.size(), nullptr);
          }
          break;
        }
        case 3: {
          const std::string s = someLine(step);
          l.Insert(i, s);
          lines.insert(lines.begin() + i, s);
          objects.insert(objects.begin() + i, nullptr);
          break;
        }
        case 4:
          l.Delete(i);
          lines.erase(lines.begin() + i);
          objects.erase(objects.begin() + i);
          break;
        case 5: {
          const std::string s = someLine(step);
          l.SetStrings(i, s);
          lines[static_cast<size_t>(i)] = s;
          break;
        }
        case 6: {
          const int j = static_cast<int>(random() % static_cast<unsigned>(n));
          l.Exchange(i, j);
          std::swap(lines[static_cast<size_t>(i)], lines[static_cast<size_t>(j)]);
          std::swap(objects[static_cast<size_t>(i)], objects[static_cast<size_t>(j)]);
          break;
        }
        case 7:
          add(someLine(step));
          break;
      }
      ASSERT_EQ(ListLines(l), lines) << "step " << step;
      for (int k = 0; k < l.Count(); ++k) ASSERT_EQ(l.Objects(k), objects[static_cast<size_t>(k)]) << "step " << step;
      ASSERT_EQ(alive, static_cast<int>(std::count_if(objects.begin(), objects.end(), [](TObject* o) { return o; })))
          << "step " << step;
    }
  }
  EXPECT_EQ(alive, 0);
}

TEST(StringList, AssignCopiesLinesAndObjects) {
  TStringList a, b;
  TObject o;
  a.AddObject("x", &o);
  a.Add("y");
  b.Add("old");
  b.Assign(&a);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_EQ(b.Objects(0), &o);
  TComponent c(nullptr);
  try {
    b.Assign(&c);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TStringList");
  }
}

TEST(StringList, CustomSortAndMove) {
  TStringList l;
  l.SetText("ccc\na\nbb");
  l.CustomSort([](TStringList* s, int i, int j) {
    return static_cast<int>(s->Strings(i).size()) - static_cast<int>(s->Strings(j).size());
  });
  EXPECT_EQ(l.Text(), "a\r\nbb\r\nccc\r\n");
  l.Move(0, 2);
  EXPECT_EQ(l.Text(), "bb\r\nccc\r\na\r\n");
  l.Exchange(0, 2);
  EXPECT_EQ(l[0], "a");
}

// ---------------------------------------------------------------------------
// Streams and files

class StreamFiles : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vellumar-stream-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  AnsiString Path(const char* n) const { return dir_ + "/" + n; }
  std::string dir_;
};

TEST_F(StreamFiles, CreatedFileAppearsOnlyOnCommit) {
  AnsiString f = Path("out.bin");
  WriteFileAtomic(f, "old contents");
  {
    TFileStream s(f, fmCreate);
    s.WriteString("new");
    EXPECT_EQ(ReadFileBytes(f), "old contents");  // not yet
    s.Commit();
  }
  EXPECT_EQ(ReadFileBytes(f), "new");
  {
    TFileStream s(f, fmCreate);
    s.WriteString("abandoned");
  }  // freed without Commit, as after an exception
  EXPECT_EQ(ReadFileBytes(f), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(StreamFiles, OpenErrorsNameTheFile) {
  try {
    TFileStream s(Path("missing.txt"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + Path("missing.txt") + "\".", 0), 0u) << e.Message();
  }
  EXPECT_THROW(TFileStream(Path("no/such/dir.txt"), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(AnsiString(dir_), fmCreate), EFCreateError);
}

TEST_F(StreamFiles, ReadWriteSeekAndShortReads) {
  AnsiString f = Path("rw.bin");
  WriteFileAtomic(f, "0123456789");
  TFileStream s(f, fmOpenReadWrite);
  EXPECT_EQ(s.Size(), 10);
  s.SetPosition(8);
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 2);
  s.SetPosition(8);
  EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
  s.Seek(-3, TSeekOrigin::soEnd);
  s.WriteString("XYZW");
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(ReadFileBytes(f), "0123456XYZW");
}

TEST_F(StreamFiles, StringListFileRoundTrip) {
  TStringList l;
  l.SetText("\xCF\xF0\xE8\xE2\xE5\xF2\nline 2");
  l.SaveToFile(Path("l.txt"));
  EXPECT_EQ(ReadFileBytes(Path("l.txt")), "\xCF\xF0\xE8\xE2\xE5\xF2\r\nline 2\r\n");
  TStringList m;
  m.LoadFromFile(Path("l.txt"));
  EXPECT_TRUE(m.Equals(&l));
  EXPECT_THROW(m.LoadFromFile(Path("none.txt")), EFOpenError);
  EXPECT_EQ(m.Count(), 2);  // unchanged by the failed load
}

// A file loads byte for byte: every kind of break, none at the end, an
// empty file, NUL and end-of-file (0x1A) bytes, a line longer than a read,
// and a file whose first lines are long and the rest short.
TEST_F(StreamFiles, ALoadedFileKeepsEveryByte) {
  std::string longThenShort(200000, 'L');
  while (longThenShort.size() < 600000) longThenShort += "\r\ns";
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
      {"CR LF", "<?php\r\necho 1;\r\n\r\n}\r\n"},
      {"LF", "a\nb\n\nc\n"},
      {"CR", "a\rb\r\rc\r"},
      {"mixed", "a\r\nb\nc\rd\n\re"},
      {"no break at the end", "first\r\nlast"},
      {"empty", ""},
      {"only breaks", "\r\n\n\r\r\n"},
      {"NUL", std::string("a\0b\r\n\0\r\n\0", 9)},
      {"0x1A", "a\x1A\r\n\x1A\r\nend\x1A"},
      {"a line longer than a read", std::string(3u << 20, 'x') + "\r\ny"},
      {"long lines first", longThenShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileAtomic(Path("in.txt"), c.bytes);
    TStringList l;
    l.LoadFromFile(Path("in.txt"));
    const auto expected = SplitByHand(c.bytes);
    EXPECT_EQ(ListLines(l), expected);
    EXPECT_EQ(l.Text(), JoinedWithCrLf(expected));
  }
  // Lines each ended by CR LF come back as the very bytes.
  WriteFileAtomic(Path("in.txt"), cases[0].bytes);
  TStringList l;
  l.LoadFromFile(Path("in.txt"));
  EXPECT_EQ(l.Text(), cases[0].bytes);
}

TEST(MemoryStreams, GrowSeekAndCopy) {
  TMemoryStream m;
  m.WriteString("hello");
  m.Seek(10, TSeekOrigin::soBeginning);
  m.WriteString("!");
  EXPECT_EQ(m.Size(), 11);
  EXPECT_EQ(m.Bytes().substr(0, 5), "hello");
  EXPECT_EQ(m.Bytes()[7], '\0');
  TStringStream s("abcdef");
  s.SetPosition(2);
  EXPECT_EQ(s.ReadString(10), "cdef");
  TMemoryStream copy;
  copy.CopyFrom(s, 0);
  EXPECT_EQ(copy.Bytes(), "abcdef");
  s.SetPosition(1);
  TMemoryStream part;
  EXPECT_THROW(part.CopyFrom(s, 10), EReadError);
}

// ---------------------------------------------------------------------------
// Components and lists

namespace {
struct Probe : TComponent {
  explicit Probe(TComponent* owner, std::vector<std::string>* log, std::string n)
      : TComponent(owner), log_(log), n_(std::move(n)) {
    SetName(n_);
  }
  ~Probe() override { log_->push_back("free " + n_); }
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) {
      if (c == watched) watched = nullptr;
      log_->push_back(n_ + " heard " + c->Name());
    }
  }
  std::vector<std::string>* log_;
  std::string n_;
  TComponent* watched = nullptr;
};
}  // namespace

TEST(Components, OwnersFreeWhatTheyOwn) {
  std::vector<std::string> log;
  auto* root = new Probe(nullptr, &log, "root");
  auto* a = new Probe(root, &log, "a");
  new Probe(root, &log, "b");
  new Probe(a, &log, "a1");
  EXPECT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), root);
  EXPECT_TRUE(a->ComponentState().Contains(TComponentStateE::csDestroying) == false);
  log.clear();
  delete root;
  // Owned components go last first; each one's own body runs before it
  // frees what it owns.
  std::vector<std::string> frees;
  for (auto& l : log)
    if (l.rfind("free", 0) == 0) frees.push_back(l);
  EXPECT_EQ(frees, (std::vector<std::string>{"free root", "free b", "free a", "free a1"}));
}

TEST(Components, FreeNotificationClearsDanglingReferences) {
  std::vector<std::string> log;
  auto* watcher = new Probe(nullptr, &log, "watcher");
  auto* target = new Probe(nullptr, &log, "target");
  watcher->watched = target;
  target->FreeNotification(watcher);
  delete target;
  EXPECT_EQ(watcher->watched, nullptr);
  EXPECT_NE(std::find(log.begin(), log.end(), "watcher heard target"), log.end());
  // A removed notification is not delivered, and a freed watcher is forgotten.
  auto* t2 = new Probe(nullptr, &log, "t2");
  t2->FreeNotification(watcher);
  t2->RemoveFreeNotification(watcher);
  log.clear();
  delete t2;
  EXPECT_EQ(log, std::vector<std::string>{"free t2"});
  auto* t3 = new Probe(nullptr, &log, "t3");
  t3->FreeNotification(watcher);
  delete watcher;
  log.clear();
  delete t3;  // must not call back into the freed watcher
  EXPECT_EQ(log, std::vector<std::string>{"free t3"});
}

TEST(Components, NamesAreUniqueWithinAnOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  a->SetName("Edit1");
  auto* b = new TComponent(&owner);
  EXPECT_THROW(b->SetName("edit1"), EInvalidOperation);
  EXPECT_EQ(owner.FindComponent("EDIT1"), a);
  a->SetTag(7);
  EXPECT_EQ(a->Tag(), 7);
}

namespace {
struct Listener : TComponent {
  Listener(TComponent* owner, std::vector<std::string>* log, std::string n)
      : TComponent(owner), log_(log), n_(std::move(n)) {}
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (c != this) log_->push_back(n_ + (op == TOperation::opInsert ? " insert " : " remove ") + c->Name());
  }
  std::vector<std::string>* log_;
  std::string n_;
};
}  // namespace

// The owner hears of a component joining it; the components it owns hear
// only of removals (those clear their references), each once.
TEST(Components, InsertionsReachTheOwnerRemovalsEveryOwnedComponent) {
  std::vector<std::string> log;
  Listener owner(nullptr, &log, "owner");
  auto* a = new Listener(&owner, &log, "a");
  new Listener(a, &log, "a1");
  new Listener(&owner, &log, "b");
  auto* c = new TComponent(nullptr);
  c->SetName("c");
  log.clear();
  owner.InsertComponent(c);
  EXPECT_EQ(log, std::vector<std::string>{"owner insert c"});
  log.clear();
  owner.RemoveComponent(c);
  EXPECT_EQ(log, (std::vector<std::string>{"b remove c", "a1 remove c", "a remove c", "owner remove c"}));
  delete c;
  // Names are found whatever their case, only among names of their length.
  a->SetName("Alpha");
  EXPECT_EQ(owner.FindComponent("ALPHA"), a);
  EXPECT_EQ(owner.FindComponent("ALPH"), nullptr);
  EXPECT_EQ(owner.FindComponent("ALPHAS"), nullptr);
}

TEST(Lists, ErrorsAndOwnership) {
  TList l;
  int x = 1, y = 2;
  l.Add(&x);
  l.Add(&y);
  l.Move(0, 1);
  EXPECT_EQ(l[0], &y);
  try {
    l.Items(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  int& alive = Counted::alive;
  {
    TObjectList owned;
    owned.Add(new Counted);
    owned.Add(new Counted);
    owned.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(Collections, UpdatesAreBracketed) {
  struct Item : TCollectionItem {
    using TCollectionItem::TCollectionItem;
    void Touch() { Changed(false); }
  };
  TCollection c([](TCollection* col) { return new Item(col); });
  std::vector<TCollectionItem*> updates;
  c.OnUpdate = [&](TCollectionItem* i) { updates.push_back(i); };
  auto* a = static_cast<Item*>(c.Add());
  auto* b = static_cast<Item*>(c.Add());
  EXPECT_EQ(updates.size(), 2u);
  a->Touch();
  EXPECT_EQ(updates.back(), a);
  c.BeginUpdate();
  b->Touch();
  a->SetIndex(1);
  EXPECT_EQ(updates.size(), 3u);
  c.EndUpdate();
  EXPECT_EQ(updates.size(), 4u);
  EXPECT_EQ(c[1], a);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_NE(a->ID(), b->ID());
  c.Delete(0);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.FindItemID(a->ID()), a);
}

TEST(Sets, IncludeExcludeAndMasks) {
  enum class E { a, b, c, d };
  Set<E> s{E::a, E::c};
  EXPECT_EQ(s.ToMask(), 0b101u);
  EXPECT_TRUE(s.Contains(E::c));
  s += E::d;
  s -= E::a;
  EXPECT_EQ(s, (Set<E>{E::c, E::d}));
  EXPECT_EQ(s * (Set<E>{E::d, E::b}), Set<E>{E::d});
  EXPECT_EQ(s - Set<E>{E::c}, Set<E>{E::d});
  EXPECT_TRUE(Set<E>{E::c} <= s);
  EXPECT_FALSE(s <= Set<E>{E::c});
  EXPECT_EQ(Set<E>::FromMask(0b11), (Set<E>{E::a, E::b}));
}

TEST(Geometry, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(1, 3, 2), 2);
  EXPECT_EQ(MulDiv(-1, 3, 2), -2);
  EXPECT_EQ(MulDiv(10, 96, 72), 13);
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
  EXPECT_EQ(MulDiv(0x40000000, 4, 2), -1);  // overflow
  TRect r;
  EXPECT_TRUE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
  EXPECT_EQ(r, Rect(5, 5, 10, 10));
  EXPECT_FALSE(PtInRect(r, Point(10, 7)));
  EXPECT_FALSE(IntersectRect(r, Rect(0, 0, 5, 5), Rect(5, 5, 9, 9)));
}
