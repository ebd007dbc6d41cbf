// The wide-string list: growth, index errors, case rules, update counting,
// assignment to and from 1251 lists and the "Strings" property.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Filer.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/SkinStrUtils.h"

namespace {

// A persistent holding a list and a number after it, as a form stores them.
struct Holder : TPersistent {
  // Declared as a plain member, so the list belongs to the holder and its strings go through the
  // holder's own DefineProperties.
  TStringListW list;
  Int64 after = 0;
  void DefineProperties(TFiler* Filer) override {
    list.DefineProperties(Filer);
    // Defined after the list and with HasData always true, so the number is written even when it
    // is 0. Reading it back correctly shows that the list before it left the reader at the right
    // place.
    Filer->DefineProperty(
        "After", [this](TReader& r) { after = r.ReadInteger(); }, [this](TWriter& w) { w.WriteInteger(after); },
        true);
  }
};

// Returns a copy of the bytes, because the stream's memory goes away with the stream on return.
AnsiString Store(Holder& h) {
  TMemoryStream ms;
  TWriter w(ms);
  w.WriteProperties(&h);
  return AnsiString(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

void Load(Holder& h, const AnsiString& data) {
  TMemoryStream ms;
  ms.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
  // Writing leaves the position at the end, so without the rewind the reader would find nothing.
  ms.SetPosition(0);
  TReader r(ms);
  r.ReadProperties(&h);
}

TEST(StringListWTest, CapacityGrowsByFourSixteenAndAQuarter) {
  TStringListW l;
  std::vector<int> steps;
  int last = l.Capacity();
  for (int i = 0; i < 95; ++i) {
    l.Add(u"x");
    // Records only the adds that changed the capacity, and moves last along in the same
    // expression.
    if (l.Capacity() != last) steps.push_back(last = l.Capacity());
  }
  // Steps of 4 up to 12, steps of 16 up to 76, then a quarter: 76 + 76 / 4 = 95. The 95 adds just
  // fill the last step.
  EXPECT_EQ(steps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  l.Clear();
  EXPECT_EQ(l.Capacity(), 0);
  EXPECT_EQ(l.Count(), 0);
}

TEST(StringListWTest, IndexErrorsNameTheIndex) {
  TStringListW l;
  l.Add(u"a");
  l.Insert(0, u"b");
  // An index equal to Count is valid for Insert and appends, whereas Get(3) on the same three
  // items raises.
  l.Insert(2, u"c");
  EXPECT_EQ(l[0], u"b");
  EXPECT_EQ(l[2], u"c");
  struct Case {
    std::function<void()> call;
    const char* text;
  };
  // The lambdas hold l by reference and run later, in the loop, so Count() + 1 is 3 + 1 = 4 there.
  const Case cases[] = {
      {[&] { l.Insert(l.Count() + 1, u"z"); }, "List index out of bounds (4)"},
      {[&] { l.Insert(-1, u"z"); }, "List index out of bounds (-1)"},
      {[&] { l.Get(3); }, "List index out of bounds (3)"},
      {[&] { l.Objects(-2); }, "List index out of bounds (-2)"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "nothing raised for " << c.text;
    } catch (const EStringListError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // The refused inserts must leave the list as it was.
  EXPECT_EQ(l.Count(), 3);
}

TEST(StringListWTest, FindingWithAndWithoutCase) {
  TStringListW l;
  l.Add(u"ABC");
  l.Add(u"Привет");
  EXPECT_EQ(l.IndexOf(u"abc"), 0);
  EXPECT_EQ(l.IndexOf(u"ПРИВЕТ"), 1);
  EXPECT_EQ(l.IndexOf(u"abd"), -1);
  // The whole string has to match; a prefix is not enough.
  EXPECT_EQ(l.IndexOf(u"AB"), -1);
  l.SetCaseSensitive(true);
  EXPECT_EQ(l.IndexOf(u"ABC"), 0);
  EXPECT_EQ(l.IndexOf(u"abc"), -1);
  EXPECT_EQ(l.IndexOf(u"привет"), -1);
}

TEST(StringListWTest, ChangeNoticesWaitForTheLastEndUpdate) {
  TStringListW l;
  int changes = 0;
  l.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &l);
    ++changes;
  };
  l.Add(u"a");
  EXPECT_EQ(changes, 1);
  // Updates nest: two BeginUpdate calls need two EndUpdate calls, and the Add and Clear between
  // them give a single notice.
  l.BeginUpdate();
  l.BeginUpdate();
  l.Add(u"b");
  l.Clear();
  l.EndUpdate();
  EXPECT_EQ(changes, 1);
  l.EndUpdate();
  EXPECT_EQ(changes, 2);
  l.EndUpdate();  // one too many: nothing
  EXPECT_EQ(changes, 2);
  // The surplus EndUpdate must not take the count below zero, or the next BeginUpdate would not
  // hold notices back.
  EXPECT_EQ(l.UpdateCount(), 0);
}

TEST(StringListWTest, AssignmentToAndFrom1251Lists) {
  TObject tag;
  TStringList ansi;
  ansi.AddObject(Utf8ToAnsi("Строка"), &tag);
  ansi.Add("two");
  TStringListW w;
  w.Add(u"old");
  int changes = 0;
  w.OnChange = [&](TObject*) { ++changes; };
  w.Assign(&ansi);
  // Dropping "old" and adding two strings counts as one change.
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(w.Count(), 2);
  EXPECT_EQ(w[0], u"Строка");
  EXPECT_EQ(w.Objects(0), &tag);

  TStringListW copy;
  copy.Assign(&w);
  EXPECT_EQ(copy[1], u"two");
  EXPECT_EQ(copy.Objects(0), &tag);
  // Clearing the target before copying would empty the source here, since they are the same
  // object.
  copy.Assign(&copy);  // itself: kept
  EXPECT_EQ(copy.Count(), 2);

  copy.Add(u"\u263A");  // not in 1251
  TStringList back;
  back.Add("gone");
  back.Assign(&copy);
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back[0], Utf8ToAnsi("Строка"));
  EXPECT_EQ(back.Objects(0), &tag);
  EXPECT_EQ(back[2], "?");

  // A bare TPersistent is not a string list, so there is no conversion to use.
  TPersistent other;
  EXPECT_THROW(w.Assign(&other), EConvertError);
  EXPECT_EQ(WideStringOfChar(u'ж', 3), u"жжж");
  EXPECT_EQ(WideStringOfChar(u'x', 0), u"");
  EXPECT_EQ(WideStringOfChar(u'x', -4), u"");
}

TEST(StringListWTest, StringsPropertyRoundTripAndAncestor) {
  Holder h;
  h.list.Add(u"один");
  h.list.Add(u"\u263A two");
  h.after = 77;
  const AnsiString data = Store(h);
  Holder r;
  // Reading has to replace what the list holds, not append to it.
  r.list.Add(u"stale");
  Load(r, data);
  ASSERT_EQ(r.list.Count(), 2);
  EXPECT_EQ(r.list[0], u"один");
  EXPECT_EQ(r.list[1], u"\u263A two");
  EXPECT_EQ(r.after, 77);

  // Not written when the ancestor has the same strings, nor when empty.
  TMemoryStream ms;
  TWriter w(ms);
  TStringListW same;
  same.Add(u"один");
  same.Add(u"\u263A two");
  w.SetAncestor(&same);
  bool asked = false;
  // Stands in for a writer: it streams nothing and only keeps the HasData flag that the list
  // passes.
  struct Probe : TFiler {
    using TFiler::TFiler;
    bool* has = nullptr;
    void DefineProperty(const AnsiString&, TReaderProc, TWriterProc, bool HasData) override { *has = HasData; }
    void DefineBinaryProperty(const AnsiString&, TStreamProc, TStreamProc, bool) override {}
  };
  Probe p(ms);
  // Must be set before the first DefineProperties, which writes through this pointer.
  p.has = &asked;
  p.SetAncestor(&same);
  h.list.DefineProperties(&p);
  EXPECT_FALSE(asked);
  same.Add(u"three");
  h.list.DefineProperties(&p);
  EXPECT_TRUE(asked);
  p.SetAncestor(nullptr);
  TStringListW empty;
  empty.DefineProperties(&p);
  // The flag was true from the step before, so false here means the empty list did report having
  // no data.
  EXPECT_FALSE(asked);
}

TEST(StringListWTest, A1251ListLoadsWidened) {
  TMemoryStream ms;
  TWriter w(ms);
  // Builds by hand what a 1251 list would store: the name, then the strings between list marks.
  w.WritePropName("Strings");
  w.WriteListBegin();
  w.WriteString(Utf8ToAnsi("Ёлка"));
  w.WriteString("plain");
  w.WriteListEnd();
  w.WriteListEnd();  // the end of the properties
  ms.SetPosition(0);
  TReader r(ms);
  TStringListW l;
  r.ReadProperties(&l);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], u"Ёлка");
}

TEST(StringListWTest, ADamagedListIsPassedOverAndThePropertiesAfterItRead) {
  Application->Initialize();
  TMemoryStream ms;
  TWriter w(ms);
  w.WritePropName("Strings");
  w.WriteListBegin();
  w.WriteString("first");
  w.WriteInteger(12345678);  // not a string
  w.WriteString("third");
  w.WriteListEnd();
  w.WritePropName("After");
  w.WriteInteger(5);
  w.WriteListEnd();
  const AnsiString data(static_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  Holder h;
  guitest::ShownBox seen;
  // Set up before Load, because the box appears while Load is running.
  guitest::AnswerBox(VK_RETURN, &seen);
  Load(h, data);
  EXPECT_EQ(seen.text, "could not read stringlistw property");
  // Strings read before the damage stay; "third", after it, is skipped with the rest of the list.
  ASSERT_EQ(h.list.Count(), 1);
  EXPECT_EQ(h.list[0], u"first");
  EXPECT_EQ(h.after, 5);
  // The update count has to be back at zero even though reading the list failed, or later changes
  // would give no notice.
  EXPECT_EQ(h.list.UpdateCount(), 0);

  // A list that cannot even be passed over: the reading stops with the
  // stream's error.
  TMemoryStream cut;
  // The first 20 bytes stop inside the list, so its end mark is never reached.
  cut.WriteBuffer(data.data(), 20);
  cut.SetPosition(0);
  TReader r(cut);
  Holder g;
  guitest::AnswerBox(VK_RETURN);
  EXPECT_THROW(r.ReadProperties(&g), EReadError);
  EXPECT_EQ(g.list.UpdateCount(), 0);
}

}  // namespace
