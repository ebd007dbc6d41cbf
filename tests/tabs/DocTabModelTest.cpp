// The tab bar's model: tabs, the display lists, selection, closing, hiding,
// freeing, moving and their events. No window is needed for these.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Filer.h"
#include "platform/core/SysUtils.h"
#include "tabs/DocTabSet.h"

namespace {

class DocTabModel : public ::testing::Test {
protected:
  TDocTabSet* bar = nullptr;
  std::vector<std::string> log;
  bool allow = true;
  bool canClose = true;

  void SetUp() override {
    bar = new TDocTabSet(nullptr);
    bar->OnChange = [this](TObject*, int NewTab, bool& AllowChange) {
      std::string s = "change " + std::to_string(NewTab);
      // The host looks the tab up the moment it hears of it.
      if (NewTab >= 0) s += " " + bar->DocTabs()->Items(NewTab)->Caption();
      log.push_back(s);
      AllowChange = allow;
    };
    bar->OnClick = [this](TObject*) { log.push_back("click " + std::to_string(bar->TabIndex())); };
    bar->OnCanClose = [this](TObject*, int Index, bool& CanClose) {
      log.push_back("canclose " + std::to_string(Index));
      CanClose = canClose;
    };
    bar->OnTabClose = [this](TObject*, int Index) { log.push_back("tabclose " + std::to_string(Index)); };
  }
  void TearDown() override { delete bar; }

  // Tabs named A, B, C ... with the log cleared afterwards.
  void AddTabs(int n) {
    for (int i = 0; i < n; ++i) bar->DocTabs()->Add()->SetCaption(std::string(1, static_cast<char>('A' + i)));
    log.clear();
  }
  // The shown tabs' captions in display order.
  std::string Shown() {
    std::string s;
    for (int i = 0; i < bar->Tabs()->Count(); ++i) s += Trim(bar->Tabs()->Strings(i));
    return s;
  }
  // Every shown tab's index-list entry names its own item.
  void ExpectListsConsistent() {
    int visible = 0;
    for (int i = 0; i < bar->DocTabs()->Count(); ++i) visible += bar->DocTabs()->Items(i)->Visible() ? 1 : 0;
    ASSERT_EQ(bar->Tabs()->Count(), visible);
    for (int p = 0; p < bar->Tabs()->Count(); ++p) {
      int c = bar->CollectionIndexAt(p);
      ASSERT_GE(c, 0);
      TTabCollectionItem* item = bar->DocTabs()->Items(c);
      EXPECT_TRUE(item->Visible());
      EXPECT_EQ(item->DisplayPosition(), p);
      EXPECT_EQ(Trim(bar->Tabs()->Strings(p)), item->Caption());
    }
  }
  static std::string Message(const std::function<void()>& f) {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "";
  }
};

TEST_F(DocTabModel, Defaults) {
  EXPECT_EQ(bar->Width(), 185);
  EXPECT_EQ(bar->Height(), 21);
  EXPECT_EQ(bar->TabIndex(), -1);
  EXPECT_EQ(bar->TabStyle(), tsClassic);
  EXPECT_EQ(bar->TabPosition(), pTop);
  EXPECT_EQ(bar->CloseButtonAt(), cbTabs);
  EXPECT_EQ(bar->ShowScroller(), ssAlways);
  EXPECT_TRUE(bar->AutoScroll());
  EXPECT_EQ(bar->StartMargin(), 5);
  EXPECT_EQ(bar->EndMargin(), 5);
  EXPECT_EQ(bar->TabHeight(), 20);
  EXPECT_EQ(bar->TabMargin()->LeftMargin(), 2);
  EXPECT_EQ(bar->TabMargin()->TopMargin(), 2);
  EXPECT_EQ(bar->TabMargin()->RightMargin(), 0);
  EXPECT_EQ(bar->LowerSelected(), 2);
  EXPECT_EQ(bar->TabBorderColor(), 0x808080);
  EXPECT_EQ(bar->Font()->Name(), "Tahoma");
  EXPECT_EQ(bar->ActiveFont()->Name(), "Tahoma");
  EXPECT_EQ(bar->Version(), "1.5.0.0");
  bar->SetVersion("9");
  EXPECT_EQ(bar->Version(), "1.5.0.0");
  EXPECT_FALSE(bar->Scroller()->Visible());
}

TEST_F(DocTabModel, NewTabsAreNumberedAndTheFirstIsSelected) {
  bar->SetTextColor(clRed);
  bar->SetUnselectedColor(clYellow);
  TTabCollectionItem* a = bar->DocTabs()->Add();
  EXPECT_EQ(a->Caption(), "TabSheet1");
  EXPECT_EQ(a->TextColor(), clRed);
  EXPECT_EQ(a->TabColor(), clYellow);
  EXPECT_EQ(a->ImageIndex(), 0);
  EXPECT_EQ(bar->TabIndex(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"change 0 TabSheet1", "click 0"}));
  log.clear();
  TTabCollectionItem* b = bar->DocTabs()->Add();
  EXPECT_EQ(b->Caption(), "TabSheet2");
  EXPECT_EQ(b->DisplayName(), "Tab 1 : TabSheet2");
  EXPECT_TRUE(log.empty());
  // Adding while another tab is selected selects the first one again.
  bar->SetTabIndex(1);
  log.clear();
  bar->DocTabs()->Add();
  EXPECT_EQ(bar->TabIndex(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"change 0 TabSheet1", "click 0"}));
}

TEST_F(DocTabModel, IndexWriter) {
  AddTabs(3);
  bar->SetTabIndex(2);
  EXPECT_EQ(log, (std::vector<std::string>{"change 2 C", "click 2"}));
  log.clear();
  bar->SetTabIndex(2);  // unchanged: nothing
  allow = false;
  bar->SetTabIndex(1);  // refused
  EXPECT_EQ(bar->TabIndex(), 2);
  allow = true;
  bar->DocTabs()->Items(0)->SetEnable(false);
  log.clear();
  bar->SetTabIndex(0);  // disabled: silently ignored
  EXPECT_EQ(bar->TabIndex(), 2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Message([&] { bar->SetTabIndex(3); }), "Tab index out of bounds");
  EXPECT_EQ(Message([&] { bar->SetTabIndex(-2); }), "Tab index out of bounds");
}

TEST_F(DocTabModel, SelectNextWrapsAndStopsAtADisabledTab) {
  AddTabs(3);
  bar->SelectNext(false);
  EXPECT_EQ(bar->TabIndex(), 2);
  bar->SelectNext(true);
  EXPECT_EQ(bar->TabIndex(), 0);
  bar->DocTabs()->Items(1)->SetEnable(false);
  bar->SelectNext(true);
  EXPECT_EQ(bar->TabIndex(), 0) << "it does not skip on";
}

TEST_F(DocTabModel, EnableWriter) {
  AddTabs(2);
  EXPECT_EQ(Message([&] { bar->DocTabs()->Items(0)->SetEnable(false); }), "Can not disable active tab");
  EXPECT_TRUE(bar->DocTabs()->Items(0)->Enable());
  bar->DocTabs()->Items(1)->SetVisible(false);
  bar->SetTabIndex(0);
  TTabCollectionItem* hidden = bar->DocTabs()->Items(1);
  // A hidden tab's display position may equal TabIndex; it can still be disabled.
  EXPECT_EQ(Message([&] { hidden->SetEnable(false); }), "");
  EXPECT_FALSE(hidden->Enable());
}

struct CloseCase {
  const char* name;
  int tabs;
  int selected;
  bool freeOnClose;
  int disabled;  // a tab to disable first, -1 for none
  std::vector<std::string> events;
  std::string shownAfter;
  int indexAfter;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class DocTabClose : public DocTabModel, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DocTabClose, Closes) {
  const CloseCase& c = GetParam();
  AddTabs(c.tabs);
  bar->SetFreeOnClose(c.freeOnClose);
  bar->SetTabIndex(c.selected);
  if (c.disabled >= 0) bar->DocTabs()->Items(c.disabled)->SetEnable(false);
  log.clear();
  bar->CloseActiveTab();
  EXPECT_EQ(log, c.events);
  EXPECT_EQ(Shown(), c.shownAfter);
  EXPECT_EQ(bar->TabIndex(), c.indexAfter);
  EXPECT_EQ(bar->DocTabs()->Count(), c.freeOnClose ? c.tabs - 1 : c.tabs);
  ExpectListsConsistent();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocTabClose,
    ::testing::Values(
        // The only tab: it goes, nothing is selected, OnClick tells.
        CloseCase{"Only", 1, 0, true, -1, {"canclose 0", "tabclose 0", "click -1"}, "", -1},
        // The first of several: the last is selected first and stays selected.
        CloseCase{"First", 3, 0, true, -1, {"canclose 0", "change 2 C", "click 2", "tabclose 0"}, "BC", 1},
        CloseCase{"Middle", 3, 1, true, -1, {"canclose 1", "change 0 A", "click 0", "tabclose 1"}, "AC", 0},
        CloseCase{"Hidden", 3, 1, false, -1, {"canclose 1", "change 0 A", "click 0", "tabclose 1"}, "AC", 0},
        // The previous tab is disabled, so the selection cannot move before
        // the close; the following tab takes it and the host hears of it.
        CloseCase{"NeighbourDisabled", 3, 1, true, 0, {"canclose 1", "tabclose 1", "change 1 C", "click 1"}, "AC", 1},
        CloseCase{"NeighbourDisabledHidden", 3, 1, false, 0,
                  {"canclose 1", "tabclose 1", "change 2 C", "click 1"}, "AC", 1}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

TEST_F(DocTabModel, RefusedCloseChangesNothing) {
  AddTabs(2);
  canClose = false;
  bar->CloseActiveTab();
  EXPECT_EQ(log, (std::vector<std::string>{"canclose 0"}));
  EXPECT_EQ(Shown(), "AB");
  EXPECT_EQ(bar->TabIndex(), 0);
}

TEST_F(DocTabModel, ATabFreedWhileACloseIsAskedMovesTheIndexTheCloseNames) {
  // The host may close another tab while it asks (a save over that tab's
  // file): it hears of the close at the index the tab has now.
  AddTabs(3);
  bar->SetTabIndex(2);  // C
  bar->OnCanClose = [this](TObject*, int Index, bool&) {
    log.push_back("canclose " + std::to_string(Index));
    delete bar->DocTabs()->Items(0);
  };
  log.clear();
  bar->CloseActiveTab();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "canclose 2");
  EXPECT_NE(std::find(log.begin(), log.end(), "tabclose 1"), log.end()) << ::testing::PrintToString(log);
  EXPECT_EQ(Shown(), "B");
  ExpectListsConsistent();
}

TEST_F(DocTabModel, CloseWithNothingSelectedDoesNothing) {
  AddTabs(2);
  bar->SetTabIndex(-1);
  log.clear();
  bar->CloseActiveTab();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Shown(), "AB");
}

TEST_F(DocTabModel, HidingAndShowing) {
  AddTabs(4);
  bar->SetTabIndex(2);  // C
  log.clear();
  // Hiding a tab before the selected one keeps the number, so the selection
  // moves on to the following tab, and the host hears of it.
  bar->DocTabs()->Items(0)->SetVisible(false);
  EXPECT_EQ(Shown(), "BCD");
  EXPECT_EQ(bar->TabIndex(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"change 3 D", "click 2"}));
  // Shown again, it comes last.
  bar->DocTabs()->Items(0)->SetVisible(true);
  EXPECT_EQ(Shown(), "BCDA");
  EXPECT_EQ(bar->TabIndex(), 2);
  ExpectListsConsistent();
  // Hiding a tab after the selected one changes nothing for the selection.
  log.clear();
  bar->DocTabs()->Items(0)->SetVisible(false);
  EXPECT_TRUE(log.empty());
}

TEST_F(DocTabModel, FreeingAMiddleItemKeepsTheIndexList) {
  AddTabs(5);
  bar->DocTabs()->Items(1)->SetVisible(false);
  bar->DocTabs()->Items(1)->SetVisible(true);  // B now last: A C D E B
  bar->SetTabIndex(4);
  delete bar->DocTabs()->Items(2);  // C
  EXPECT_EQ(Shown(), "ADEB");
  ExpectListsConsistent();
  EXPECT_EQ(bar->CollectionIndexAt(3), 1);
  EXPECT_EQ(bar->DocTabs()->Items(bar->CollectionIndexAt(bar->TabIndex()))->Caption(), "B");
}

TEST_F(DocTabModel, MoveTo) {
  AddTabs(4);
  bar->SetTabIndex(2);  // C
  log.clear();
  TTabCollectionItem* a = bar->DocTabs()->Items(0);
  EXPECT_FALSE(a->MoveTo(0));
  EXPECT_EQ(Message([&] { a->MoveTo(4); }), "Invalid Index");
  EXPECT_TRUE(a->MoveTo(3));
  EXPECT_EQ(Shown(), "BCDA");
  ExpectListsConsistent();
  // The selected tab stays selected, so there is nothing to report.
  EXPECT_EQ(bar->TabIndex(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(bar->DocTabs()->Items(2)->MoveTo(0));  // the selected tab itself
  EXPECT_EQ(Shown(), "CBDA");
  EXPECT_EQ(bar->TabIndex(), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(DocTabModel, CloseRoomInTheTabList) {
  AddTabs(2);
  bar->DocTabs()->Items(0)->SetShowClose(true);
  EXPECT_EQ(bar->Tabs()->Strings(0), "A      ");
  EXPECT_EQ(bar->Tabs()->Strings(1), "B");
  // Switching to the bar's button alone does not refresh the texts ...
  bar->SetCloseButtonAt(cbTabSet);
  EXPECT_EQ(bar->Tabs()->Strings(0), "A      ");
  // ... the next caption change does.
  bar->DocTabs()->Items(1)->SetCaption(" B2 ");
  EXPECT_EQ(bar->Tabs()->Strings(0), "A");
  EXPECT_EQ(bar->Tabs()->Strings(1), "B2");
  EXPECT_EQ(bar->DocTabs()->Items(1)->Caption(), " B2 ");
}

TEST_F(DocTabModel, AssignCopiesTheFieldsAndKeepsTheListsRight) {
  AddTabs(3);
  TTabCollectionItem* a = bar->DocTabs()->Items(0);
  TTabCollectionItem* c = bar->DocTabs()->Items(2);
  a->SetTag(7);
  a->SetTabColor(clLime);
  a->SetImageIndex(3);
  a->SetEnable(true);
  c->SetVisible(false);
  c->SetEnable(false);
  bar->SetTabIndex(1);
  a->SetVisible(false);
  c->Assign(a);
  EXPECT_EQ(c->Caption(), "A");
  EXPECT_EQ(c->Tag(), 7);
  EXPECT_EQ(c->TabColor(), clLime);
  EXPECT_EQ(c->ImageIndex(), 3);
  EXPECT_FALSE(c->Visible());
  EXPECT_FALSE(c->Enable()) << "Enable is not copied";
  ExpectListsConsistent();
}

TEST_F(DocTabModel, StyleAndPositionWriters) {
  bar->TabMargin()->SetTopMargin(0);
  bar->SetTabStyle(tsDotNet);
  EXPECT_EQ(bar->TabMargin()->TopMargin(), 0);
  bar->SetTabPosition(pLeft);
  EXPECT_EQ(bar->TabMargin()->TopMargin(), 2);
  EXPECT_EQ(bar->Scroller()->ScrollPosition(), spVertical);
  EXPECT_EQ(bar->Scroller()->Width(), 13);
  EXPECT_EQ(bar->Scroller()->Height(), 23);
  bar->SetTabPosition(pBottom);
  EXPECT_EQ(bar->Scroller()->ScrollPosition(), spHorizontal);
  // A whole margin is copied as it is; nil is ignored.
  TTabMargin m;
  m.SetLeftMargin(-3);
  m.SetRightMargin(4);
  bar->SetTabMargin(&m);
  bar->SetTabMargin(nullptr);
  EXPECT_EQ(bar->TabMargin()->LeftMargin(), -3);
  EXPECT_EQ(bar->TabMargin()->TopMargin(), 0);
  EXPECT_EQ(bar->TabMargin()->RightMargin(), 4);
  bar->SetTabOverlap(40);
  EXPECT_EQ(bar->TabOverlap(), 15);
}

TEST_F(DocTabModel, AcceleratorSelectsItsTab) {
  AddTabs(3);
  bar->DocTabs()->Items(2)->SetCaption("Sa&ve && &Go");
  EXPECT_EQ(bar->Perform(CM_DIALOGCHAR, 'v'), 1);
  EXPECT_EQ(bar->TabIndex(), 2);
  bar->SetTabIndex(0);
  EXPECT_EQ(bar->Perform(CM_DIALOGCHAR, 'g'), 0);  // only the first accelerator counts
  EXPECT_EQ(bar->TabIndex(), 0);
  EXPECT_EQ(bar->Perform(WM_GETDLGCODE), DLGC_WANTALLKEYS);
}

TEST_F(DocTabModel, ScrollerRange) {
  TScroller* s = bar->Scroller();
  s->SetMin(0);  // Max is 0: not taken (only values below Max are)
  EXPECT_EQ(s->Min(), 0);
  s->SetMin(-1);
  EXPECT_EQ(s->Min(), -1);
  s->SetMax(-2);  // below Min: not taken
  EXPECT_EQ(s->Max(), 0);
  s->SetMax(5);
  int clicks = 0;
  s->OnClick = [&](TObject*) { ++clicks; };
  s->SetPosition(9);
  EXPECT_EQ(s->Position(), 5);
  s->SetPosition(5);
  s->SetPosition(-7);
  EXPECT_EQ(s->Position(), -1);
  EXPECT_EQ(clicks, 2);
}

}  // namespace

namespace {

AnsiString Store(TPersistent* p) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteSignature();
  w.WriteProperties(p);
  return AnsiString(m.Bytes());
}

void Load(const AnsiString& data, TDocTabSet* bar) {
  TStringStream s(data);
  TReader r(s);
  bar->BeginLoading();
  r.ReadSignature();
  r.ReadProperties(bar);
  bar->Loaded();
}

TEST(DocTabStore, RoundTrip) {
  TDocTabSet a(nullptr);
  for (const char* c : {"one.php", "two.css", "three.js"}) a.DocTabs()->Add()->SetCaption(c);
  a.DocTabs()->Items(1)->SetShowClose(true);
  a.DocTabs()->Items(1)->SetTabColor(clAqua);
  a.DocTabs()->Items(2)->SetImageIndex(-1);
  a.DocTabs()->Items(2)->SetTag(42);
  a.SetTabIndex(1);
  a.DocTabs()->Items(0)->SetEnable(false);
  a.SetTabStyle(tsDotNet);
  a.SetTabPosition(pBottom);
  a.SetCloseButtonAt(cbTabSet);
  a.SetStartMargin(-8);
  a.SetSelectedColorTo(RGB(1, 2, 3));
  a.TabMargin()->SetRightMargin(3);
  a.SetLowerSelected(1);
  a.ActiveFont()->SetStyle({fsBold});
  TBitmap glyph;
  glyph.SetSize(3, 2);
  glyph.Canvas()->SetPixels(2, 1, clRed);
  a.SetCloseGlyph(&glyph);
  AnsiString data = Store(&a);

  TDocTabSet b(nullptr);
  Load(data, &b);
  ASSERT_EQ(b.DocTabs()->Count(), 3);
  EXPECT_EQ(b.DocTabs()->Items(1)->Caption(), "two.css");
  EXPECT_TRUE(b.DocTabs()->Items(1)->ShowClose());
  EXPECT_EQ(b.DocTabs()->Items(1)->TabColor(), clAqua);
  EXPECT_EQ(b.DocTabs()->Items(2)->ImageIndex(), -1);
  EXPECT_EQ(b.DocTabs()->Items(2)->Tag(), 42);
  EXPECT_FALSE(b.DocTabs()->Items(0)->Enable());
  EXPECT_EQ(b.TabIndex(), 1);
  EXPECT_EQ(b.TabStyle(), tsDotNet);
  EXPECT_EQ(b.TabPosition(), pBottom);
  EXPECT_EQ(b.CloseButtonAt(), cbTabSet);
  EXPECT_EQ(b.StartMargin(), -8);
  EXPECT_EQ(b.SelectedColorTo(), RGB(1, 2, 3));
  EXPECT_EQ(b.SelectedColor(), clBtnFace);
  EXPECT_EQ(b.TabMargin()->LeftMargin(), 2);
  EXPECT_EQ(b.TabMargin()->RightMargin(), 3);
  EXPECT_EQ(b.LowerSelected(), 1);
  EXPECT_TRUE(b.ActiveFont()->Style().Contains(fsBold));
  EXPECT_EQ(b.ActiveFont()->Name(), "Tahoma");
  EXPECT_EQ(b.CloseGlyph()->Width(), 3);
  EXPECT_EQ(b.CloseGlyph()->Canvas()->Pixels(2, 1), clRed);
  // Under the bar's button the tab list holds plain captions.
  EXPECT_EQ(b.Tabs()->Strings(1), "two.css");
  // The same again: nothing is lost or added on the second trip.
  EXPECT_EQ(Store(&b), data);
}

TEST(DocTabStore, OldTabOrderAndTabStopAreReadAndDropped) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteSignature();
  w.WritePropName("TabOrder");
  w.WriteInteger(3);
  w.WritePropName("TabStop");
  w.WriteBoolean(true);
  w.WritePropName("TabHeight");
  w.WriteInteger(24);
  w.WriteListEnd();
  TDocTabSet bar(nullptr);
  Load(AnsiString(m.Bytes()), &bar);
  EXPECT_EQ(bar.TabHeight(), 24);
  AnsiString out = Store(&bar);
  EXPECT_EQ(out.find("TabOrder"), AnsiString::npos);
  EXPECT_EQ(out.find("TabStop"), AnsiString::npos);
  // A default bar writes no more than its fonts and the always-stored margin.
  TDocTabSet plain(nullptr);
  AnsiString s = Store(&plain);
  EXPECT_EQ(s.find("TabIndex"), AnsiString::npos);
  EXPECT_EQ(s.find("TabStyle"), AnsiString::npos);
  EXPECT_NE(s.find("TabMargin.RightMargin"), AnsiString::npos);
}

}  // namespace
