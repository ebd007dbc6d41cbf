// Accessibility of toolbars and menus: the objects' answers, and the tree
// as the desktop's bridge sees it through Qt (roles, names, accelerators,
// states, actions), a press that runs after the call returned, and the
// objects of a freed toolbar.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Accessible.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarAcc.h"
#include "toolbars/BarExtItems.h"
#include "toolbars/BarToolbar.h"

namespace {

// An item that opens a popup. The style is set in the constructor because Add looks for it right
// after creation and leaves OnClick unset on such items.
class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isSubmenu); }
};

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Builds a form for each test: a dock with a menu bar (File with New and Quit, and an empty Edit)
// and a toolbar with three buttons and an edit box. The items and bars have the form as their
// owner, so TearDown deletes just the form.
class AccTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    // A reader listens.
    for (const char* f : {"LresultFromObject", "AccessibleObjectFromWindow", "NotifyWinEvent"})
      guitest::SetFunctionPresent(f, true);
    // Popups open without animation, so a test can look at one as soon as it is open.
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 600, 300);
    auto* dock = new TBarDock(form);
    dock->SetName("Dock");
    dock->SetParent(form);
    menu = new TBarToolbar(form);
    menu->SetName("Menu");
    menu->SetCaption(u"Menu bar");
    menu->SetMenuBar(true);
    file = Add<SubmenuItem>(menu->Items(), u"&File");
    fileNew = Add(file, u"&New");
    fileNew->SetShortCut(ShortCut('N', {TShiftStateE::ssCtrl}));
    Add(file, u"&Quit");
    Add<SubmenuItem>(menu->Items(), u"&Edit");
    menu->SetParent(dock);
    tools = new TBarToolbar(form);
    tools->SetName("Tools");
    // A Cyrillic caption makes the name check cover text outside ASCII.
    tools->SetCaption(u"\u0418\u043d\u0441\u0442\u0440\u0443\u043c\u0435\u043d\u0442\u044b");
    tools->SetDockRow(1);
    save = Add(tools->Items(), u"&Save");
    bold = Add(tools->Items(), u"&Bold");
    bold->SetChecked(true);
    off = Add(tools->Items(), u"&Off");
    off->SetEnabled(false);
    // Made by hand because Add would set a caption and the click recorder. Without a caption its
    // accessible name and accelerator are expected to be empty.
    edit = new TBarEditItem(form);
    edit->SetText(u"text");
    tools->Items()->Add(edit);
    tools->SetParent(dock);
    form->Show();
    form->SetFocus();
    // Lets the messages from showing and focusing the form run out, so that a test starts with an
    // idle queue.
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    // The form goes first, so its windows are torn down while the accessibility functions still
    // count as present.
    delete form;
    guitest::RunUntilIdle();
    for (const char* f : {"LresultFromObject", "AccessibleObjectFromWindow", "NotifyWinEvent"})
      guitest::ResetFunctionPresence(f);
    // This setting takes its flag in the pointer argument itself, hence the 1 cast to a pointer.
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  // Makes an item of type T owned by the form, appends it to parent and returns it, so that it can
  // serve as the parent of later calls.
  template <typename T = TBarCustomItem>
  T* Add(TBarCustomItem* parent, const char16_t* caption) {
    auto* i = new T(form);
    i->SetCaption(caption);
    if (!i->ItemStyle().Contains(isSubmenu)) i->OnClick = MakeMethod<&Recorder::Run>(&recorder);
    parent->Add(i);
    return i;
  }
  // Receives the clicks. The items keep a pointer to this member, so it has to outlive them, which
  // it does because TearDown deletes the form while the fixture still exists. Captions are
  // recorded with their ampersand, as in "&Save".
  struct Recorder {
    AccTest* t;
    void Run(TObject* Sender) { t->clicks.push_back(WideToAnsi(static_cast<TBarCustomItem*>(Sender)->Caption())); }
  } recorder{this};

  TForm* form = nullptr;
  TBarToolbar* menu = nullptr;
  TBarToolbar* tools = nullptr;
  TBarCustomItem *file = nullptr, *fileNew = nullptr, *save = nullptr, *bold = nullptr, *off = nullptr;
  TBarEditItem* edit = nullptr;
  std::vector<AnsiString> clicks;
};

}  // namespace

TEST_F(AccTest, TheBridgeSeesToolbarsTheirButtonsAndTheirStates) {
  // The path is a list of child indexes from 0: an empty one means the bar itself, {1} its second
  // child.
  const acctree::Node bar = acctree::At(tools->Handle(), {});
  ASSERT_TRUE(bar.found);
  EXPECT_EQ(bar.role, "ToolBar");
  EXPECT_EQ(bar.name, tools->Caption());
  EXPECT_EQ(bar.childCount, 4);

  struct Case {
    int index;
    const char* role;
    WideString name;
    WideString accelerator;
    std::vector<std::string> states;
    std::vector<std::string> actions;
  };
  // The ampersand leaves the name and turns into the accelerator: "&Bold" is named Bold and
  // answers to Alt+B. The disabled button lists Press as well; that pressing it does nothing is
  // checked in another test.
  const Case cases[] = {
      {0, "PushButton", u"Save", u"Alt+S", {}, {"Press"}},
      {1, "PushButton", u"Bold", u"Alt+B", {"checked"}, {"Press"}},
      {2, "PushButton", u"Off", u"Alt+O", {"disabled"}, {"Press"}},
      {3, "EditableText", u"", u"", {}, {"Press"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const acctree::Node n = acctree::At(tools->Handle(), {c.index});
    ASSERT_TRUE(n.found);
    EXPECT_EQ(n.role, c.role);
    EXPECT_EQ(n.name, c.name);
    EXPECT_EQ(n.accelerator, c.accelerator);
    EXPECT_EQ(n.states, c.states);
    EXPECT_EQ(n.actions, c.actions);
    // On the screen where the viewer is.
    TBarItemViewer* v = tools->View()->Viewers(c.index);
    // Viewer rectangles are relative to the toolbar window, so the corner is moved to screen
    // coordinates before comparing.
    const TPoint p = tools->ClientToScreen(v->BoundsRect.TopLeft());
    EXPECT_EQ(n.rect, Bounds(p.X, p.Y, v->BoundsRect.Width(), v->BoundsRect.Height()));
    EXPECT_EQ(acctree::ChildAt(tools->Handle(), {}, TPoint{p.X + 2, p.Y + 2}), c.index);
  }
  EXPECT_EQ(acctree::At(tools->Handle(), {3}).value, u"text");
}

TEST_F(AccTest, TheMenuBarItemsNameAltAndTheirLetterAPopupTheLetterAlone) {
  const acctree::Node bar = acctree::At(menu->Handle(), {});
  EXPECT_EQ(bar.role, "MenuBar");
  EXPECT_EQ(bar.accelerator, u"Alt");
  const acctree::Node f = acctree::At(menu->Handle(), {0});
  EXPECT_EQ(f.role, "MenuItem");
  EXPECT_EQ(f.name, u"File");
  EXPECT_EQ(f.accelerator, u"Alt+F");
  EXPECT_TRUE(Has(f.states, "hasPopup"));
  EXPECT_EQ(f.actions, std::vector<std::string>{"ShowMenu"});

  // File open: its popup's items name their letter alone, and menu items
  // add their shortcut to their name.
  acctree::Node item, popup, expanded;
  guitest::Key(form->Handle(), 'F', guitest::Alt);
  // The nodes are taken while the menu is open, since the Escape keys below follow before
  // RunUntilIdle returns. If no popup opened, the nodes keep their initial state and the
  // expectations after the loop fail.
  guitest::Then([&] {
    if (TBarView* v = menu->View()->OpenViewerView) {
      HWND w = v->Window()->Handle();
      popup = acctree::At(w, {});
      item = acctree::At(w, {0});
      expanded = acctree::At(menu->Handle(), {0});
    }
    guitest::Key(form->Handle(), VK_ESCAPE);
    // Queued from inside this step, so the second Escape follows the first in a step of its own.
    guitest::Then([this] { guitest::Key(form->Handle(), VK_ESCAPE); });
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(popup.role, "PopupMenu");
  EXPECT_EQ(popup.name, u"File");
  EXPECT_EQ(item.role, "MenuItem");
  EXPECT_EQ(item.name, u"New\tCtrl+N");
  EXPECT_EQ(item.accelerator, u"N");
  EXPECT_EQ(item.actions, std::vector<std::string>{"Press"});
  EXPECT_TRUE(Has(expanded.states, "expanded"));
  EXPECT_EQ(expanded.childCount, 1);
}

TEST_F(AccTest, APressRunsAfterTheCallReturned) {
  ASSERT_TRUE(acctree::DoAction(tools->Handle(), {0}, "Press"));
  // The reader's call is back before the menu loop runs the click.
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(tools->View()->State.Contains(vsModal));
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, std::vector<AnsiString>{"&Save"});
  // A disabled button does nothing.
  clicks.clear();
  // The call itself succeeds for a disabled button; it is the click that must not follow.
  ASSERT_TRUE(acctree::DoAction(tools->Handle(), {2}, "Press"));
  guitest::RunUntilIdle();
  EXPECT_TRUE(clicks.empty());
}

TEST_F(AccTest, ObjectsAnswerBadChildIdsAndFailOnceTheirToolbarIsGone) {
  IAccessibleObject* view = GetViewAccObject(tools->View());
  long count = 0;
  EXPECT_EQ(view->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 4);
  IAccessibleObject* child = nullptr;
  // Child ids count from 1, and 0 stands for the object itself, so with four children both 0 and 5
  // are refused.
  EXPECT_EQ(view->get_accChild(0, &child), E_INVALIDARG);
  EXPECT_EQ(view->get_accChild(5, &child), E_INVALIDARG);
  EXPECT_EQ(child, nullptr);
  ASSERT_EQ(view->get_accChild(1, &child), S_OK);
  WideString name;
  // A button has no children of its own, so an id other than CHILDID_SELF is refused.
  EXPECT_EQ(child->get_accName(1, &name), E_INVALIDARG);
  TAccVariant next;
  ASSERT_EQ(child->accNavigate(NAVDIR_NEXT, CHILDID_SELF, &next), S_OK);
  ASSERT_EQ(next.kind, TAccVariant::Kind::Object);
  EXPECT_EQ(next.object->get_accName(CHILDID_SELF, &name), S_OK);
  EXPECT_EQ(name, u"Bold");
  // An object returned by accNavigate carries a reference of its own that the caller gives back.
  next.object->Release();
  TAccVariant first;
  ASSERT_EQ(view->accNavigate(NAVDIR_FIRSTCHILD, CHILDID_SELF, &first), S_OK);
  // Navigation must give the very object that get_accChild gave, not a second one for the same
  // button.
  EXPECT_EQ(first.object, child);
  first.object->Release();

  // The bridge's id is a plain number, so it can still be looked up after the button is gone.
  const unsigned buttonId = acctree::At(tools->Handle(), {0}).id;
  ASSERT_NE(buttonId, 0u);
  EXPECT_TRUE(acctree::ById(buttonId).valid);
  delete tools;
  tools = nullptr;
  guitest::RunUntilIdle();
  // The reader's references live on; every call fails now.
  long role = 0;
  EXPECT_EQ(view->get_accRole(CHILDID_SELF, &role), E_FAIL);
  EXPECT_EQ(view->get_accChildCount(&count), E_FAIL);
  EXPECT_EQ(child->get_accName(CHILDID_SELF, &name), E_FAIL);
  EXPECT_EQ(child->accDoDefaultAction(CHILDID_SELF), E_FAIL);
  EXPECT_FALSE(acctree::ById(buttonId).valid);
  child->Release();
  view->Release();
}

TEST_F(AccTest, DisconnectingCutsEveryLiveObjectOff) {
  IAccessibleObject* view = GetViewAccObject(menu->View());
  IAccessibleObject* child = nullptr;
  ASSERT_EQ(view->get_accChild(1, &child), S_OK);
  // At least the two objects held here; others may be alive as well, so the count is not exact.
  EXPECT_GE(LiveAccObjectCount(), 2);
  DisconnectAccObjects();
  long role = 0;
  EXPECT_EQ(view->get_accRole(CHILDID_SELF, &role), E_FAIL);
  EXPECT_EQ(child->get_accRole(CHILDID_SELF, &role), E_FAIL);
  // Objects that were cut off still have to be released by whoever holds them.
  child->Release();
  view->Release();
  // New questions get new objects.
  IAccessibleObject* again = GetViewAccObject(menu->View());
  EXPECT_EQ(again->get_accRole(CHILDID_SELF, &role), S_OK);
  EXPECT_EQ(role, ROLE_SYSTEM_MENUBAR);
  again->Release();
}

TEST_F(AccTest, WithoutAReaderViewsAnswerNoObject) {
  // SetUp marked three functions as present; taking this one away is enough to make
  // InitializeOleAcc fail.
  guitest::SetFunctionPresent("LresultFromObject", false);
  EXPECT_FALSE(InitializeOleAcc());
  // Zero is the answer to WM_GETOBJECT that means no object is offered.
  EXPECT_EQ(SendMessage(tools->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);
}
