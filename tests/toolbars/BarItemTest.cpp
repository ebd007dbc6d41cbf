// The item tree: insertion rules, change notices and their relays, options,
// properties, actions, clicks, shortcuts and streaming.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "toolbars/BarItem.h"

namespace {

// Records the notices one handler receives.
struct Notice {
  AnsiString who;
  TBarCustomItem* sender;
  bool relayed;
  TBarItemChangeCode code;
  int index;
  TBarCustomItem* item;
  bool operator==(const Notice&) const = default;
};

struct Recorder {
  AnsiString name;
  std::vector<Notice>* log;
  TBarCustomItem* watched = nullptr;
  bool removeSelf = false;
  void Handle(TBarCustomItem* sender, bool relayed, TBarItemChangeCode code, int index, TBarCustomItem* item) {
    log->push_back({name, sender, relayed, code, index, item});
    if (removeSelf) watched->UnregisterNotification(Method());
  }
  TBarItemChangeEvent Method() { return MakeMethod<&Recorder::Handle>(this); }
  void Watch(TBarCustomItem* item) {
    watched = item;
    item->RegisterNotification(Method());
  }
};

// An item class that marks itself an embedded group.
class GroupItem : public TBarCustomItem {
public:
  explicit GroupItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isEmbeddedGroup); }
};

class BarItemTest : public ::testing::Test {
protected:
  TComponent owner{nullptr};
  std::vector<Notice> log;
  TBarCustomItem* New() { return new TBarCustomItem(&owner); }
  TBarCustomItem* NewIn(TBarCustomItem* parent) {
    TBarCustomItem* i = New();
    parent->Add(i);
    return i;
  }
};

struct Clicks {
  int n = 0;
  void Run(TObject*) { ++n; }
};

}  // namespace

TEST_F(BarItemTest, InsertDeleteAndMoveKeepTheirRules) {
  TBarCustomItem* root = New();
  TBarCustomItem* a = NewIn(root);
  TBarCustomItem* b = New();
  root->Insert(0, b);  // Insert at 0 and at Count are valid
  EXPECT_EQ(root->GetItem(0), b);
  EXPECT_EQ(a->Parent(), root);
  auto text = [](auto f) {
    try {
      f();
    } catch (const EBarItemError& e) {
      return AnsiString(e.what());
    }
    return AnsiString("none");
  };
  EXPECT_EQ(text([&] { root->GetItem(2); }), "Toolbar item index out of range");
  EXPECT_EQ(text([&] { root->GetItem(-1); }), "Toolbar item index out of range");
  EXPECT_EQ(text([&] { root->Insert(0, a); }), "Toolbar item already inserted");
  TBarCustomItem* c = New();
  EXPECT_EQ(text([&] { root->Insert(3, c); }), "Toolbar item index out of range");
  EXPECT_EQ(text([&] { root->Move(0, 2); }), "Toolbar item index out of range");
  // An item never goes inside itself: every walk and the destructor would
  // loop.
  EXPECT_EQ(text([&] { c->Add(c); }), "Toolbar item cannot be its own sub-item");
  TBarCustomItem* d = NewIn(a);
  root->Remove(a);
  EXPECT_EQ(text([&] { d->Add(a); }), "Toolbar item cannot be its own sub-item");
  root->Add(a);
  root->Add(c);
  root->Move(0, 2);  // b a c -> a c b
  EXPECT_EQ(root->GetItem(0), a);
  EXPECT_EQ(root->GetItem(2), b);
  // Delete never frees.
  root->Delete(2);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(root->Count(), 2);
  delete b;
  // Freeing a parent frees its sub-items.
  delete root;
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(BarItemTest, InsertAndDeleteAreAnnouncedInOrder) {
  TBarCustomItem* root = New();
  Recorder r{"root", &log};
  r.Watch(root);
  TBarCustomItem* a = New();
  root->Add(a);
  root->Delete(0);
  const std::vector<Notice> expected = {
      {"root", root, false, chBeginUpdate, -1, nullptr}, {"root", root, false, chInserted, 0, a},
      {"root", root, false, chEndUpdate, -1, nullptr},   {"root", root, false, chDeleting, 0, a}};
  EXPECT_EQ(log, expected);
  delete a;
}

TEST_F(BarItemTest, ChangesClimbThroughEmbeddedGroupsAndLinkParentsBeforeTheOwnHandlers) {
  // top > outer (group) > inner (group) > leaf; and a group `linker` under
  // `other` whose LinkSubitems is inner.
  TBarCustomItem* top = New();
  GroupItem* outer = new GroupItem(&owner);
  top->Add(outer);
  GroupItem* inner = new GroupItem(&owner);
  outer->Add(inner);
  TBarCustomItem* leaf = NewIn(inner);
  TBarCustomItem* other = New();
  GroupItem* linker = new GroupItem(&owner);
  other->Add(linker);
  linker->SetLinkSubitems(inner);
  Recorder rTop{"top", &log}, rOuter{"outer", &log}, rInner{"inner", &log}, rOther{"other", &log};
  rTop.Watch(top);
  rOuter.Watch(outer);
  rInner.Watch(inner);
  rOther.Watch(other);

  leaf->SetCaption(u"x");
  const std::vector<Notice> expected = {
      {"top", inner, true, chInvalidateAndResize, -1, leaf},
      {"outer", inner, true, chInvalidateAndResize, -1, leaf},
      {"other", inner, true, chInvalidateAndResize, -1, leaf},
      {"inner", inner, false, chInvalidateAndResize, -1, leaf},
  };
  EXPECT_EQ(log, expected);
  delete top;
  delete other;
}

TEST_F(BarItemTest, RelaysStopAfterElevenGroupsButLocalHandlersRun) {
  TBarCustomItem* top = New();
  TBarCustomItem* parent = top;
  std::vector<GroupItem*> groups;
  for (int i = 0; i < 12; ++i) {
    groups.push_back(new GroupItem(&owner));
    parent->Add(groups.back());
    parent = groups.back();
  }
  Recorder rTop{"top", &log}, rFirst{"first", &log}, rLast{"last", &log};
  rTop.Watch(top);
  rFirst.Watch(groups[0]);
  rLast.Watch(groups.back());
  TBarCustomItem* leaf = NewIn(groups.back());
  log.clear();
  leaf->Invalidate();
  ASSERT_EQ(log.size(), 2u);  // 11 relays reach groups[0], not top
  EXPECT_EQ(log[0].who, "first");
  EXPECT_EQ(log[1].who, "last");
  delete top;
}

TEST_F(BarItemTest, HandlersAreCountedAndMayRemoveThemselvesDuringTheWalk) {
  TBarCustomItem* root = New();
  TBarCustomItem* x = NewIn(root);
  TBarCustomItem* y = NewIn(root);
  Recorder a{"a", &log}, b{"b", &log}, c{"c", &log};
  a.Watch(root);
  a.Watch(root);  // counted: one record
  b.Watch(root);
  c.Watch(root);
  b.removeSelf = true;
  x->Invalidate();
  y->Invalidate();
  std::vector<AnsiString> who;
  for (auto& n : log) who.push_back(n.who);
  EXPECT_EQ(who, (std::vector<AnsiString>{"a", "b", "c", "a", "c"}));
  // Unknown handlers change nothing; a twice-registered one needs two.
  Recorder stranger{"x", &log};
  root->UnregisterNotification(stranger.Method());
  root->UnregisterNotification(a.Method());
  log.clear();
  x->Invalidate();
  EXPECT_EQ(log.size(), 2u);
  root->UnregisterNotification(a.Method());
  root->UnregisterNotification(c.Method());
  delete root;
}

TEST_F(BarItemTest, TheLastHandlerRemovingItselfLeavesTheWalkSafe) {
  TBarCustomItem* root = New();
  TBarCustomItem* x = NewIn(root);
  Recorder only{"only", &log};
  only.Watch(root);
  only.removeSelf = true;
  x->Invalidate();  // under the sanitizers a list freed under the walk would show
  x->Invalidate();
  EXPECT_EQ(log.size(), 1u);
  only.Watch(root);  // a new list
  x->Invalidate();
  EXPECT_EQ(log.size(), 2u);
  delete root;
}

TEST_F(BarItemTest, EffectiveOptionsFollowTheParentTheMaskAndTheOwnOptions) {
  struct Case {
    TBarItemOptions parent, mask, own;
    bool inherit;
    TBarItemOptions effective;
  } cases[] = {
      {{boShowHint, boDefault}, {}, {}, true, {boShowHint}},
      {{boShowHint}, {boShowHint}, {}, true, {}},
      {{boShowHint}, {}, {boNoRotation}, false, {boNoRotation}},
      {{boToolbarStyle, boToolbarSize}, {}, {}, true, {boToolbarStyle, boToolbarSize}},
      {{boToolbarStyle, boToolbarSize}, {boToolbarStyle}, {}, true, {}},
      {{}, {}, {boToolbarSize}, true, {}},
  };
  for (const Case& c : cases) {
    TBarCustomItem* p = New();
    TBarCustomItem* i = NewIn(p);
    i->SetInheritOptions(c.inherit);
    i->SetMaskOptions(c.mask);
    i->SetOptions(c.own);
    p->SetOptions(c.parent);
    EXPECT_EQ(i->EffectiveOptions(), c.effective) << c.parent.ToMask() << " " << c.mask.ToMask();
    delete p;
  }
  TBarCustomItem* i = New();
  i->SetOptions({boToolbarSize});
  EXPECT_TRUE(i->Options().Empty());
}

TEST_F(BarItemTest, OptionChangesResizeOnlyWhenTheyTouchTheSize) {
  TBarCustomItem* p = New();
  TBarCustomItem* i = NewIn(p);
  Recorder r{"p", &log};
  r.Watch(p);
  i->SetOptions({boShowHint});
  i->SetOptions({boShowHint, boSameWidth});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].code, chInvalidateAndResize);
  delete p;
}

TEST_F(BarItemTest, SetterReactions) {
  TBarCustomItem* p = New();
  TBarCustomItem* i = NewIn(p);
  Recorder r{"p", &log};
  r.Watch(p);
  auto last = [&] { return log.empty() ? chRecreateViewers : log.back().code; };
  i->SetImageIndex(2);
  EXPECT_EQ(last(), chInvalidateAndResize);  // -1 -> 2
  i->SetImageIndex(5);
  EXPECT_EQ(last(), chInvalidate);  // 2 -> 5
  i->SetImageIndex(-1);
  EXPECT_EQ(last(), chInvalidateAndResize);
  log.clear();
  i->SetImageIndex(-1);
  EXPECT_TRUE(log.empty());  // no change, no notice
  i->SetEnabled(false);
  EXPECT_EQ(last(), chInvalidate);
  i->SetCaption(u"A");
  EXPECT_EQ(last(), chInvalidateAndResize);
  i->SetVisible(false);
  EXPECT_EQ(last(), chInvalidateAndResize);
  i->SetRadioItem(true);
  EXPECT_EQ(last(), chInvalidate);
  delete p;
}

TEST_F(BarItemTest, CheckingUnchecksTheGroupButGroupZeroUnchecksNobody) {
  TBarCustomItem* p = New();
  TBarCustomItem* a = NewIn(p);
  TBarCustomItem* b = NewIn(p);
  TBarCustomItem* c = NewIn(p);
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_TRUE(a->Checked());  // group 0
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  c->SetGroupIndex(1);
  c->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(b->Checked());
  a->SetChecked(true);
  EXPECT_FALSE(c->Checked());
  c->SetChecked(true);
  c->SetGroupIndex(2);  // c leaves group 1 checked; group 2 has nobody else
  a->SetChecked(true);  // group 1: c is no longer in it
  EXPECT_TRUE(c->Checked());
  a->SetGroupIndex(2);  // checked a joins group 2: c is unchecked
  EXPECT_FALSE(c->Checked());
  EXPECT_TRUE(a->Checked());
  delete p;
}

TEST_F(BarItemTest, ImageListsResizeOnlyWhenTheSizeDiffers) {
  TBarCustomItem* p = New();
  TBarCustomItem* i = NewIn(p);
  Recorder r{"p", &log}, self{"i", &log};
  r.Watch(p);
  self.Watch(i);
  TImageList small(nullptr), same(nullptr), big(nullptr);
  big.SetSize(24, 24);
  i->SetImages(&small);
  EXPECT_EQ(log.back().code, chInvalidateAndResize);  // there was none
  i->SetImages(&same);
  EXPECT_EQ(log.back().code, chInvalidate);
  i->SetImages(&big);
  EXPECT_EQ(log.back().code, chInvalidateAndResize);
  log.clear();
  big.SetSize(24, 24);  // a change that keeps the size
  TBitmap bmp;
  bmp.SetWidth(24);
  bmp.SetHeight(24);
  big.Add(&bmp, nullptr);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().code, chInvalidate);
  big.SetSize(16, 16);
  EXPECT_EQ(log.back().code, chInvalidateAndResize);
  i->SetSubMenuImages(&small);
  EXPECT_EQ(log.back().who, "i");
  EXPECT_EQ(log.back().code, chSubMenuImagesChanged);
  // A freed list is forgotten.
  {
    TImageList gone(nullptr);
    i->SetImages(&gone);
  }
  EXPECT_EQ(i->Images(), nullptr);
  delete p;
}

TEST_F(BarItemTest, LinkSubitemsKeepsTheLinkParentsAndIgnoresItself) {
  TBarCustomItem* a = New();
  TBarCustomItem* b = New();
  Recorder r{"a", &log};
  r.Watch(a);
  a->SetLinkSubitems(a);
  EXPECT_EQ(a->LinkSubitems(), nullptr);
  EXPECT_TRUE(log.empty());
  a->SetLinkSubitems(b);
  EXPECT_EQ(a->SubitemSource(), b);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].code, chRelinked);
  delete b;  // the link goes with it, and a's handlers hear of it
  EXPECT_EQ(a->LinkSubitems(), nullptr);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].code, chRelinked);
  EXPECT_EQ(log[1].sender, a);
  delete a;
}

TEST_F(BarItemTest, ActionsCopyTheirValuesWithAndWithoutCheckDefaults) {
  TActionList list(nullptr);
  auto* action = new TAction(&list);
  action->SetActionList(&list);
  action->SetCaption("Save");
  action->SetHint("Save|Saves the file");
  action->SetShortCut(::ShortCut('S', {TShiftStateE::ssCtrl}));
  action->SetImageIndex(3);
  Clicks clicks;
  action->SetOnExecute(MakeMethod<&Clicks::Run>(&clicks));

  TBarCustomItem* own = New();
  own->SetCaption(u"Mine");
  own->BeginLoading();  // loading: only defaults are replaced
  own->SetAction(action);
  EXPECT_EQ(own->Caption(), u"Mine");
  EXPECT_EQ(own->ImageIndex(), 3);
  EXPECT_EQ(own->Hint(), u"Save|Saves the file");
  own->Loaded();  // loaded: every value is the action's
  EXPECT_EQ(own->Caption(), u"Save");

  TBarCustomItem* plain = New();
  plain->SetCaption(u"Other");
  plain->SetAction(action);
  EXPECT_EQ(plain->Caption(), u"Save");
  EXPECT_EQ(plain->ShortCut(), action->ShortCut());
  EXPECT_FALSE(plain->IsCaptionStored());
  // Linked values follow the action; a value set on the item is stored
  // until the action changes again and is applied anew.
  action->SetCaption("Save all");
  EXPECT_EQ(plain->Caption(), u"Save all");
  plain->SetCaption(u"Different");
  EXPECT_TRUE(plain->IsCaptionStored());
  action->SetCaption("Again");
  EXPECT_EQ(plain->Caption(), u"Again");
  EXPECT_FALSE(plain->IsCaptionStored());

  // Clicks run the action.
  plain->Click();
  EXPECT_EQ(clicks.n, 1);
  // Freeing the action leaves the items without one.
  delete action;
  EXPECT_EQ(plain->Action(), nullptr);
  EXPECT_TRUE(plain->IsCaptionStored());
  delete own;
  delete plain;
}

TEST_F(BarItemTest, ClickTogglesAndRunsOnClickOrTheAction) {
  Clicks own, act;
  TBarCustomItem* i = New();
  i->SetAutoCheck(true);
  i->OnClick = MakeMethod<&Clicks::Run>(&own);
  i->Click();
  EXPECT_TRUE(i->Checked());
  EXPECT_EQ(own.n, 1);
  i->SetEnabled(false);
  i->Click();
  EXPECT_TRUE(i->Checked());
  EXPECT_EQ(own.n, 1);
  i->SetEnabled(true);

  TActionList list(nullptr);
  auto* action = new TAction(&list);
  action->SetActionList(&list);
  action->SetOnExecute(MakeMethod<&Clicks::Run>(&act));
  action->SetAutoCheck(true);
  TBarCustomItem* j = New();
  j->SetAction(action);
  j->Click();  // the action toggles its Checked, which the item shows
  EXPECT_EQ(act.n, 1);
  EXPECT_TRUE(action->Checked());
  EXPECT_TRUE(j->Checked());
  // An OnClick of its own wins over the action.
  j->OnClick = MakeMethod<&Clicks::Run>(&own);
  j->Click();
  EXPECT_EQ(own.n, 2);
  EXPECT_EQ(act.n, 1);
  delete i;
  delete j;
}

TEST_F(BarItemTest, ShortCutTextNamesTheKeys) {
  struct Case {
    TShortCut sc;
    const char16_t* caption;
    const char16_t* text;
  } cases[] = {
      {static_cast<TShortCut>(scCtrl | scShift | VK_F5), u"", u"Shift+Ctrl+F5"},
      {static_cast<TShortCut>(scCtrl | scAlt | 'K'), u"", u"Ctrl+Alt+K"},
      {static_cast<TShortCut>(scCtrl | (VK_NUMPAD0 + 5)), u"", u"Ctrl+5"},
      {static_cast<TShortCut>(scAlt | VK_BACK), u"", u"Alt+BkSp"},
      {static_cast<TShortCut>(VK_DELETE), u"", u"Del"},
      {static_cast<TShortCut>(scCtrl | VK_OEM_4), u"", u"Ctrl+["},
      {static_cast<TShortCut>(scCtrl | VK_ADD), u"", u"Ctrl+Num +"},
      {static_cast<TShortCut>(scCtrl | 'S'), u"&Save\tCtrl+Shift+S", u"Ctrl+Shift+S"},
      {0, u"Open", u""},
      // A key without a name of its own: the class library's text (here F13
      // has one; 0xE5 has none at all).
      {static_cast<TShortCut>(scCtrl | 0xE5), u"", u""},
  };
  for (const Case& c : cases) {
    TBarCustomItem* i = New();
    i->SetShortCut(c.sc);
    i->SetCaption(c.caption);
    EXPECT_EQ(i->GetShortCutText(), WideString(c.text)) << c.sc;
    delete i;
  }
}

TEST_F(BarItemTest, FindItemWithShortCutSearchesDepthFirstThroughLinks) {
  const TShortCut sc = ::ShortCut('N', {TShiftStateE::ssCtrl});
  TBarCustomItem* root = New();
  TBarCustomItem* menu = NewIn(root);
  TBarCustomItem* source = New();
  menu->SetLinkSubitems(source);
  TBarCustomItem* target = NewIn(source);
  target->SetShortCut(sc);
  TBarCustomItem* parent = nullptr;
  EXPECT_EQ(root->FindItemWithShortCut(sc, parent), target);
  EXPECT_EQ(parent, source);
  // A link that leads back to itself: the search gives up after 25 links.
  TBarCustomItem* loop = New();
  TBarCustomItem* hop = NewIn(loop);
  hop->SetLinkSubitems(loop);
  EXPECT_EQ(loop->FindItemWithShortCut(sc, parent), nullptr);
  delete root;
  delete source;
  delete loop;
}

namespace {

// A sub-menu whose OnPopup builds its items anew each time it opens.
struct Rebuilder {
  TComponent* owner;
  TBarCustomItem* source;
  TShortCut sc;
  bool keepShortCut = true;
  int popups = 0;
  Clicks clicks;
  void Rebuild(TBarCustomItem*, bool fromLink) {
    if (!fromLink) return;
    ++popups;
    while (source->Count() > 0) delete source->GetItem(0);
    auto* item = new TBarCustomItem(owner);
    if (keepShortCut) item->SetShortCut(sc);
    item->OnClick = MakeMethod<&Clicks::Run>(&clicks);
    source->Add(item);
  }
};

TMessage KeyMessage(Word key, bool ctrl) {
  TMessage m;
  m.Msg = WM_KEYDOWN;
  m.WParam = key;
  m.LParam = ctrl ? 0 : 0;
  return m;
}

}  // namespace

TEST_F(BarItemTest, IsShortCutOpensEachLevelAndClicksTheRebuiltItem) {
  const TShortCut sc = ::ShortCut(VK_F7, {});
  TBarCustomItem* root = New();
  TBarCustomItem* menu = NewIn(root);
  TBarCustomItem* source = New();
  menu->SetLinkSubitems(source);
  Rebuilder r{&owner, source, sc, true, 0, {}};
  source->OnPopup = [&](TBarCustomItem* s, bool fromLink) { r.Rebuild(s, fromLink); };
  r.Rebuild(menu, true);
  r.popups = 0;
  TMessage m = KeyMessage(VK_F7, false);
  EXPECT_TRUE(root->IsShortCut(m));
  EXPECT_EQ(r.popups, 1);
  EXPECT_EQ(r.clicks.n, 1);

  // A popup that rebuilds without the shortcut: one restart, then no.
  r.keepShortCut = false;
  source->GetItem(0)->SetShortCut(sc);  // found at first, gone once opened
  r.popups = 0;
  EXPECT_FALSE(root->IsShortCut(m));
  EXPECT_EQ(r.popups, 1);

  // A disabled level refuses.
  r.keepShortCut = true;
  r.Rebuild(menu, true);
  menu->SetEnabled(false);
  EXPECT_FALSE(root->IsShortCut(m));
  delete root;
  delete source;
}

TEST_F(BarItemTest, CaptionAndHintStreamAsWideStrings) {
  TBarCustomItem* a = New();
  a->SetCaption(u"\u041f\u0440\u0430\u0432\u043a\u0430 \u03a9");  // Cyrillic and omega
  a->SetHint(u"short|long");
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteSignature();
    w.WriteProperties(a);
  }
  TBarCustomItem* b = New();
  {
    TStringStream s{AnsiString(m.Bytes())};
    TReader r(s);
    r.ReadSignature();
    r.ReadProperties(b);
  }
  EXPECT_EQ(b->Caption(), a->Caption());
  EXPECT_EQ(b->Hint(), u"short|long");

  // An older stream holds the caption as a 1251 string.
  TMemoryStream old;
  {
    TWriter w(old);
    w.WriteSignature();
    w.WritePropName("Caption");
    w.WriteString("\xd4\xe0\xe9\xeb");  // "Файл"
    w.WriteListEnd();
  }
  {
    TStringStream s{AnsiString(old.Bytes())};
    TReader r(s);
    r.ReadSignature();
    r.ReadProperties(b);
  }
  EXPECT_EQ(b->Caption(), AnsiToWide("\xd4\xe0\xe9\xeb"));

  // Another kind of value is refused and the caption stays.
  TMemoryStream bad;
  {
    TWriter w(bad);
    w.WriteSignature();
    w.WritePropName("Caption");
    w.WriteInteger(12);
    w.WriteListEnd();
  }
  TStringStream s{AnsiString(bad.Bytes())};
  TReader r(s);
  r.ReadSignature();
  EXPECT_THROW(r.ReadProperties(b), EReadError);
  EXPECT_EQ(b->Caption(), AnsiToWide("\xd4\xe0\xe9\xeb"));
  delete a;
  delete b;
}

namespace {
class Provider : public TComponent, public IBarItems {
public:
  using TComponent::TComponent;
  TBarCustomItem* root = nullptr;
  TBarCustomItem* GetItems() override { return root; }
};
}  // namespace

TEST_F(BarItemTest, StreamingParentsAndChildOrder) {
  TBarCustomItem* root = New();
  Provider bar(nullptr);
  bar.root = root;
  TBarCustomItem* a = New();
  a->SetParentComponent(&bar);  // handed out: the toolbar's root item
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(a->GetParentComponent(), &bar);
  TBarCustomItem* b = New();
  b->SetParentComponent(root);
  std::vector<TComponent*> children;
  root->GetChildren([&](TComponent* c) { children.push_back(c); }, nullptr);
  EXPECT_EQ(children, (std::vector<TComponent*>{a, b}));
  root->SetChildOrder(b, 0);
  EXPECT_EQ(root->GetItem(0), b);
  Recorder r{"root", &log};
  r.Watch(root);
  b->SetName("SaveItem");
  EXPECT_EQ(log.back().code, chNameChanged);
  // Moved on, an item reports the parent it has now, not the stand-in it
  // was streamed with; a stand-in that is freed is forgotten.
  TBarCustomItem* other = New();
  root->Remove(a);
  other->Add(a);
  EXPECT_EQ(a->GetParentComponent(), other);
  auto* gone = new Provider(nullptr);
  gone->root = root;
  TBarCustomItem* c = New();
  c->SetParentComponent(gone);
  EXPECT_EQ(c->GetParentComponent(), gone);
  delete gone;
  EXPECT_EQ(c->GetParentComponent(), root);
  delete other;
  delete root;
}

TEST_F(BarItemTest, ControlItemsFreeTheirControlUnlessAskedNot) {
  auto* c1 = new TControl(&owner);
  auto* item = new TBarControlItem(&owner, c1);
  EXPECT_EQ(item->Control(), c1);
  EXPECT_FALSE(item->ItemStyle().Contains(isSelectable));
  delete item;
  EXPECT_EQ(owner.ComponentCount(), 0);  // the control went with it

  TControl keep(nullptr);
  auto* item2 = new TBarControlItem(&owner, &keep);
  item2->SetDontFreeControl(true);
  delete item2;
  // A control freed first is forgotten.
  auto* c3 = new TControl(&owner);
  auto* item3 = new TBarControlItem(&owner, c3);
  delete c3;
  EXPECT_EQ(item3->Control(), nullptr);
  delete item3;

  TBarSeparatorItem sep(nullptr);
  EXPECT_TRUE(sep.ItemStyle().Contains(isSeparator));
  EXPECT_FALSE(sep.ItemStyle().Contains(isSelectable));
}

TEST_F(BarItemTest, IsShortCutPreparesEachLevelLikeOpeningItsSubMenu) {
  // root > menu (LinkSubitems: source) ; source > sub > target (Ctrl+T)
  const TShortCut sc = ::ShortCut('T', {TShiftStateE::ssCtrl});
  TBarCustomItem* root = New();
  TBarCustomItem* menu = NewIn(root);
  TBarCustomItem* source = New();
  menu->SetLinkSubitems(source);
  TBarCustomItem* sub = NewIn(source);
  TBarCustomItem* target = NewIn(sub);
  target->SetShortCut(sc);
  std::vector<std::string> calls;
  auto popup = [&](const char* name) {
    return [&calls, name](TBarCustomItem*, bool fromLink) { calls.push_back(std::string(name) + (fromLink ? "+link" : "")); };
  };
  menu->OnPopup = popup("menu");
  source->OnPopup = popup("source");
  sub->OnPopup = popup("sub");
  // The sub-items of each opened level are asked to update their actions.
  TActionList list(nullptr);
  auto* action = new TAction(&list);
  action->SetActionList(&list);
  int updates = 0;
  action->OnUpdate = [&](TObject*) { ++updates; };
  Clicks opened;  // opening a level clicks it: here, runs its action
  action->SetOnExecute(MakeMethod<&Clicks::Run>(&opened));
  sub->SetAction(action);
  Clicks clicks;
  target->OnClick = MakeMethod<&Clicks::Run>(&clicks);

  TMessage m;
  m.WParam = 'T';
  // Ctrl comes from the keyboard state of the last message; none here.
  EXPECT_FALSE(root->IsShortCut(m));
  target->SetShortCut(::ShortCut('T', {}));
  EXPECT_TRUE(root->IsShortCut(m));
  EXPECT_EQ(calls, (std::vector<std::string>{"source+link", "menu", "sub"}));
  EXPECT_GE(updates, 1);  // sub, a sub-item of menu's source, when menu opened
  EXPECT_EQ(opened.n, 1);
  EXPECT_EQ(clicks.n, 1);
  // An action without a handler disables its item when asked to update: the
  // level refuses the shortcut.
  action->SetOnExecute(nullptr);
  EXPECT_FALSE(root->IsShortCut(m));
  EXPECT_FALSE(sub->Enabled());
  delete root;
  delete source;
}
