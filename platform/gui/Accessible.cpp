// Accessible objects of windows shown to Qt's accessibility, which bridges
// them to the desktop (AT-SPI): a factory asks a layer window for its
// object (WM_GETOBJECT) and wraps it; children get interfaces of their own,
// registered with Qt by id and dropped when their object is disconnected.
// Default actions become Qt's actions; window events become Qt's events.

#include "platform/gui/Accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QWidget>
#include <QPointer>
#include <QWindow>

#include <map>
#include <utility>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/detail/Layer.h"

namespace {

using layer::LayerWidget;

// The length is passed along, so the text needs no closing null and a null inside it does not cut
// it short.
QString ToQ(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
WideString FromQ(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

// A role not listed here becomes Client, so the bridge still shows the object. A role that could
// not be read at all is handled in Adapter::role(), which answers NoRole.
QAccessible::Role QtRole(long role) {
  switch (role) {
    case ROLE_SYSTEM_MENUBAR: return QAccessible::MenuBar;
    case ROLE_SYSTEM_CLIENT: return QAccessible::Client;
    case ROLE_SYSTEM_MENUPOPUP: return QAccessible::PopupMenu;
    case ROLE_SYSTEM_MENUITEM: return QAccessible::MenuItem;
    case ROLE_SYSTEM_SEPARATOR: return QAccessible::Separator;
    case ROLE_SYSTEM_TOOLBAR: return QAccessible::ToolBar;
    case ROLE_SYSTEM_TEXT: return QAccessible::EditableText;
    case ROLE_SYSTEM_PUSHBUTTON: return QAccessible::PushButton;
    case ROLE_SYSTEM_BUTTONMENU: return QAccessible::ButtonMenu;
    default: return QAccessible::Client;
  }
}

// The names acctree::Node carries, as listed in the header; a role outside the list, NoRole among
// them, reads "Other".
const char* RoleName(QAccessible::Role r) {
  switch (r) {
    case QAccessible::MenuBar: return "MenuBar";
    case QAccessible::PopupMenu: return "PopupMenu";
    case QAccessible::MenuItem: return "MenuItem";
    case QAccessible::Separator: return "Separator";
    case QAccessible::ToolBar: return "ToolBar";
    case QAccessible::EditableText: return "EditableText";
    case QAccessible::PushButton: return "PushButton";
    case QAccessible::ButtonMenu: return "ButtonMenu";
    case QAccessible::Client: return "Client";
    default: return "Other";
  }
}

// A reference held on an object for as long as the holder lives.
struct ObjectRef {
  IAccessibleObject* p = nullptr;
  ObjectRef() = default;
  // Takes over the caller's reference without adding one, so the single Release in the destructor
  // balances it. Pass only a reference you own.
  explicit ObjectRef(IAccessibleObject* adopt) : p(adopt) {}
  // A copy would release the same reference twice.
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ~ObjectRef() {
    if (p) p->Release();
  }
};

class Adapter;

// The interfaces of objects that are no window's own, by object.
std::map<IAccessibleObject*, QAccessible::Id>& ChildIds() {
  // The keys hold no reference. An entry stays good because the Adapter registered under its id
  // holds one, and takes the entry out when it is destroyed.
  static std::map<IAccessibleObject*, QAccessible::Id> m;
  return m;
}

// The interface of a child object (the reference is taken over).
QAccessibleInterface* InterfaceFor(IAccessibleObject* object, QWidget* host);

class Adapter : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  // A window's own object (host is its widget) or a child's (widget null).
  Adapter(IAccessibleObject* object, QWidget* host, bool isWindow)
      : object_(object), host_(host), isWindow_(isWindow) {}
  ~Adapter() override {
    // This body runs before object_ is destroyed, so the entry goes while the object is still
    // referenced and its address cannot yet belong to another. When AccessibleObjectDisconnected
    // has already erased the key, this does nothing.
    if (!isWindow_) ChildIds().erase(object_.p);
  }

  IAccessibleObject* Object() const { return object_.p; }

  bool isValid() const override {
    // Disconnect() is final: nothing sets the flag back, so the interface stays invalid however
    // the object answers.
    if (disconnected_ || !object_.p) return false;
    if (isWindow_ && !host_) return false;
    long role = 0;
    // The role serves as a probe: an object whose subject is gone answers E_FAIL, which makes the
    // interface invalid.
    return object_.p->get_accRole(CHILDID_SELF, &role) == S_OK;
  }
  // Children have no QObject of their own; Qt reaches them by the id given in InterfaceFor.
  QObject* object() const override { return isWindow_ ? host_.data() : nullptr; }
  QWindow* window() const override {
    QWidget* w = host_.data();
    return w ? w->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override {
    if (isWindow_) {
      QWidget* w = host_.data();
      if (!w) return nullptr;
      // A window without a parent widget hangs under the application's own interface, which closes
      // the tree at the top.
      return QAccessible::queryAccessibleInterface(w->parentWidget() ? static_cast<QObject*>(w->parentWidget())
                                                                     : static_cast<QObject*>(qApp));
    }
    IAccessibleObject* p = nullptr;
    if (object_.p->get_accParent(&p) != S_OK || !p) return nullptr;
    // The parent may be a window's own object; InterfaceFor then finds it in WindowObjects and
    // answers the window's interface instead of making a second one.
    return Wrap(p);
  }
  int childCount() const override {
    long n = 0;
    if (!object_.p || object_.p->get_accChildCount(&n) != S_OK) return 0;
    return static_cast<int>(n);
  }
  QAccessibleInterface* child(int index) const override {
    IAccessibleObject* c = nullptr;
    // Qt counts children from 0 and the object from 1, so index 0 asks for child id 1. The answer
    // carries a reference, which Wrap takes over.
    if (!object_.p || object_.p->get_accChild(index + 1, &c) != S_OK || !c) return nullptr;
    return Wrap(c);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Comparing pointers works because InterfaceFor answers the same interface for the same object
    // as long as it is registered. Each step asks the object again, so the cost grows with the
    // number of children.
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    TAccVariant v;
    if (!object_.p || object_.p->accHitTest(x, y, &v) != S_OK) return nullptr;
    // Only an answer that is an object has an interface to give. A bare child id, such as
    // CHILDID_SELF for a point on the object itself, gives null.
    if (v.kind == TAccVariant::Kind::Object) return Wrap(v.object);
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    TAccVariant v;
    if (!object_.p || object_.p->get_accFocus(&v) != S_OK) return nullptr;
    if (v.kind == TAccVariant::Kind::Object) return Wrap(v.object);
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (!object_.p) return {};
    WideString s;
    // Starts as something other than S_OK, so a kind of text not asked for below comes out as a
    // null string, just like a failed call.
    HRESULT r = S_FALSE;
    switch (t) {
      case QAccessible::Name: r = object_.p->get_accName(CHILDID_SELF, &s); break;
      case QAccessible::Value: r = object_.p->get_accValue(CHILDID_SELF, &s); break;
      case QAccessible::Description: r = object_.p->get_accDescription(CHILDID_SELF, &s); break;
      case QAccessible::Help: r = object_.p->get_accHelp(CHILDID_SELF, &s); break;
      case QAccessible::Accelerator: r = object_.p->get_accKeyboardShortcut(CHILDID_SELF, &s); break;
      default: break;
    }
    return r == S_OK ? ToQ(s) : QString();
  }
  void setText(QAccessible::Text t, const QString& s) override {
    if (!object_.p) return;
    if (t == QAccessible::Name) object_.p->put_accName(CHILDID_SELF, FromQ(s));
    if (t == QAccessible::Value) object_.p->put_accValue(CHILDID_SELF, FromQ(s));
  }
  QRect rect() const override {
    long l = 0, t = 0, w = 0, h = 0;
    if (!object_.p || object_.p->accLocation(&l, &t, &w, &h, CHILDID_SELF) != S_OK) return {};
    return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(w), static_cast<int>(h));
  }
  QAccessible::Role role() const override {
    long r = 0;
    if (!object_.p || object_.p->get_accRole(CHILDID_SELF, &r) != S_OK) return QAccessible::NoRole;
    return QtRole(r);
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    long bits = 0;
    if (!isValid()) {
      // An invalid interface reports this one flag and leaves the object unasked about its state.
      s.invalid = true;
      return s;
    }
    // The result is not looked at: bits starts at 0, so an object that leaves it alone on failure
    // reports no states.
    object_.p->get_accState(CHILDID_SELF, &bits);
    s.disabled = (bits & STATE_SYSTEM_UNAVAILABLE) != 0;
    s.focused = (bits & STATE_SYSTEM_FOCUSED) != 0;
    s.focusable = (bits & STATE_SYSTEM_FOCUSABLE) != 0;
    s.checked = (bits & STATE_SYSTEM_CHECKED) != 0;
    s.checkable = s.checked;
    s.hotTracked = (bits & STATE_SYSTEM_HOTTRACKED) != 0;
    s.pressed = (bits & STATE_SYSTEM_PRESSED) != 0;
    s.hasPopup = (bits & STATE_SYSTEM_HASPOPUP) != 0;
    s.expanded = (bits & STATE_SYSTEM_EXPANDED) != 0;
    s.collapsed = (bits & STATE_SYSTEM_COLLAPSED) != 0;
    s.invisible = (bits & STATE_SYSTEM_INVISIBLE) != 0;
    s.offscreen = (bits & STATE_SYSTEM_OFFSCREEN) != 0;
    s.selected = (bits & STATE_SYSTEM_SELECTED) != 0;
    s.selectable = (bits & STATE_SYSTEM_SELECTABLE) != 0;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The cast matters: the action interface is the second base and lies at another address than
    // the Adapter, and the receiver gets a bare void pointer it cannot adjust.
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  // Actions: the default action under Qt's name.
  QStringList actionNames() const override {
    WideString a;
    if (!object_.p || object_.p->get_accDefaultAction(CHILDID_SELF, &a) != S_OK || a.empty()) return {};
    // The object's own word for its action picks Qt's name: "Open" or "Close" becomes the
    // show-menu action, any other text the press action. The words are compared exactly, case
    // included.
    if (a == u"Open" || a == u"Close") return {showMenuAction()};
    return {pressAction()};
  }
  void doAction(const QString& name) override {
    // The object has one default action, so the name only decides whether it runs. Asking
    // actionNames() afresh means an action the object no longer offers is ignored.
    if (actionNames().contains(name)) object_.p->accDoDefaultAction(CHILDID_SELF);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {text(QAccessible::Accelerator)}; }

  // Only marks the interface; the reference on the object is kept until the Adapter is destroyed.
  void Disconnect() { disconnected_ = true; }

  // An object handed back by a call (with a reference): a window's own
  // object is its window's interface, another one a child's.
  QAccessibleInterface* Wrap(IAccessibleObject* p) const { return InterfaceFor(p, host_.data()); }

private:
  ObjectRef object_;
  // Becomes null by itself when the widget is destroyed, so each use must check it; Qt may hold
  // the interface longer than the widget lives.
  QPointer<QWidget> host_;
  bool isWindow_;
  bool disconnected_ = false;
};

// Window objects by object, so that a child's parent that is a window's
// object finds the window's interface.
std::map<IAccessibleObject*, QPointer<QWidget>>& WindowObjects() {
  // Filled by Factory and emptied only by AccessibleObjectDisconnected. The keys hold no
  // reference, so an object has to be reported there before its address can be used again.
  static std::map<IAccessibleObject*, QPointer<QWidget>> m;
  return m;
}

// Uses up the caller's reference: it is released when an interface already exists, or handed to
// the new Adapter. Callers must not release the object afterwards.
QAccessibleInterface* InterfaceFor(IAccessibleObject* object, QWidget* host) {
  if (!object) return nullptr;
  auto w = WindowObjects().find(object);
  // An entry whose widget has been destroyed does not count, and the object is then treated as a
  // child.
  if (w != WindowObjects().end() && w->second) {
    object->Release();
    return QAccessible::queryAccessibleInterface(w->second.data());
  }
  auto it = ChildIds().find(object);
  if (it != ChildIds().end()) {
    object->Release();
    if (QAccessibleInterface* i = QAccessible::accessibleInterface(it->second)) return i;
    ChildIds().erase(it);
    object->AddRef();
  }
  // The new Adapter adopts the reference. Registering gives the interface to Qt, which deletes it
  // through deleteAccessibleInterface, and the id is kept so that the next call finds this one.
  auto* a = new Adapter(object, host, false);
  ChildIds()[object] = QAccessible::registerAccessibleInterface(a);
  return a;
}

// Objects handed out through WM_GETOBJECT and not yet taken by the bridge.
std::map<LRESULT, IAccessibleObject*>& Pending() {
  // Each entry owns the reference added in LresultFromObject until Factory takes it over.
  static std::map<LRESULT, IAccessibleObject*> m;
  return m;
}

// Null means "not mine" to Qt, which goes on to the next factory. That is the answer for anything
// but a live layer window, and for a window that answers 0 or a token not in Pending.
QAccessibleInterface* Factory(const QString&, QObject* o) {
  auto* w = layer::LayerWidgetOf(o);
  if (!w || !layer::Valid(w->hwnd)) return nullptr;
  const LRESULT r = SendMessage(w->hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  if (!r) return nullptr;
  auto it = Pending().find(r);
  if (it == Pending().end()) return nullptr;
  IAccessibleObject* object = it->second;
  // No Release here: the reference moves from the table to the Adapter made below.
  Pending().erase(it);
  // Recorded so that a child asking for its parent gets back to this window.
  WindowObjects()[object] = w;
  return new Adapter(object, w, true);
}

// Qt asks the factories installed last first, and the widgets' own one
// answers for every widget: ours goes after it once the application
// object is there (again when a reader turns up, for good measure).
void EnsureFactory() {
  static bool done = false;
  // Without an application object nothing is marked done, so a later call tries again.
  if (done || !qApp) return;
  done = true;
  QAccessible::removeFactory(&Factory);
  QAccessible::installFactory(&Factory);
}

void ResetTree(HWND h);

// A reader turned up: windows asked before (when no reader listened and
// they answered nothing) are asked again.
struct Observer : QAccessible::ActivationObserver {
  void accessibilityActiveChanged(bool active) override {
    if (!active) return;
    EnsureFactory();
    // Goes over a copy, so the list may change while the windows are asked; ResetTree passes over
    // a handle that is no longer valid.
    for (HWND h : std::vector<HWND>(layer::TopLevels_())) ResetTree(h);
  }
};

// Runs while static objects are set up, when there may be no application object yet. Only the
// observer is installed here; the factory waits for EnsureFactory.
struct FactoryInstaller {
  FactoryInstaller() {
    // Static because Qt keeps the pointer and calls it long after this constructor has returned.
    static Observer observer;
    QAccessible::installActivationObserver(&observer);
  }
} g_installer;

}  // namespace

void PrepareAccessibility() { EnsureFactory(); }

// Also puts the factory in place, so asking is enough to let windows answer for themselves from
// then on.
bool AccessibilityActive() {
  EnsureFactory();
  return QAccessible::isActive();
}

LRESULT LresultFromObject(IAccessibleObject* Object) {
  if (!Object) return 0;
  Object->AddRef();
  static LRESULT next = 0;
  // Tokens start at 1, which leaves 0 to mean "no object" in Factory. Every call makes a new token
  // with a reference of its own, even for an object handed out before.
  const LRESULT token = ++next;
  Pending()[token] = Object;
  return token;
}

HRESULT AccessibleObjectFromWindow(HWND, long, IAccessibleObject** Object) {
  if (Object) *Object = nullptr;
  // The bridge shows a window without an object of its own by itself;
  // there is no object of ours to hand out for it.
  return E_FAIL;
}

namespace {
void ResetTree(HWND h) {
  if (!layer::Valid(h)) return;
  ResetAccessibleWindow(h);
  // Parents go before their children, and the list is copied because asking a window may change
  // it.
  for (HWND c : std::vector<HWND>(h->children)) ResetTree(c);
}
}  // namespace

void ResetAccessibleWindow(HWND Wnd) {
  // The factory must be there first, or the query below could only bring back the stock interface.
  EnsureFactory();
  if (!QAccessible::isActive() || !layer::Valid(Wnd) || !Wnd->widget) return;
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(Wnd->widget);
  // A window already shown through an Adapter keeps it, and so keeps its id. Anything else is
  // deleted below, so that the next query goes through Factory again.
  if (!i || dynamic_cast<Adapter*>(i)) return;
  // The widget's stock interface, made while the window could not answer.
  QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

// The object may be a child's or a window's own, so both tables are searched. A child's interface
// is deleted; a window's is only marked invalid and stays with its widget.
void AccessibleObjectDisconnected(IAccessibleObject* Object) {
  auto it = ChildIds().find(Object);
  if (it != ChildIds().end()) {
    // The id is copied and the entry erased before the interface is deleted, because the Adapter's
    // destructor erases the same key and would leave the iterator dangling.
    const QAccessible::Id id = it->second;
    ChildIds().erase(it);
    if (QAccessibleInterface* i = QAccessible::accessibleInterface(id)) {
      // The cast needs no check: InterfaceFor alone fills ChildIds, and it registers nothing but
      // Adapters.
      static_cast<Adapter*>(i)->Disconnect();
      QAccessible::deleteAccessibleInterface(id);
    }
  }
  auto w = WindowObjects().find(Object);
  if (w != WindowObjects().end()) {
    if (QWidget* widget = w->second.data())
      if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(widget))
        if (auto* a = dynamic_cast<Adapter*>(i); a && a->Object() == Object) a->Disconnect();
    WindowObjects().erase(w);
  }
}

namespace {
struct EventRecord {
  bool on = false;
  std::vector<acctree::Event> events;
};
EventRecord& Recorded() {
  static EventRecord r;
  return r;
}
}  // namespace

void NotifyWinEvent(DWORD Event, HWND Wnd, long ObjectId, long ChildId) {
  // Recorded before the checks below, so tests see the events even when no reader listens or the
  // window has no widget.
  if (Recorded().on && ObjectId == OBJID_CLIENT) Recorded().events.push_back({Event, Wnd, ChildId});
  if (!QAccessible::isActive() || !layer::Valid(Wnd) || !Wnd->widget || ObjectId != OBJID_CLIENT) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Wnd->widget);
  if (!iface) return;
  // Child ids start at 1 and Qt's indexes at 0, so id 3 is child(2). CHILDID_SELF is 0 and leaves
  // the window's own interface.
  if (ChildId > 0) iface = iface->child(static_cast<int>(ChildId - 1));
  if (!iface) return;
  QAccessible::Event type;
  switch (Event) {
    case EVENT_SYSTEM_MENUSTART: type = QAccessible::MenuStart; break;
    case EVENT_SYSTEM_MENUEND: type = QAccessible::MenuCommand; break;
    case EVENT_SYSTEM_MENUPOPUPSTART: type = QAccessible::PopupMenuStart; break;
    case EVENT_SYSTEM_MENUPOPUPEND: type = QAccessible::PopupMenuEnd; break;
    case EVENT_OBJECT_FOCUS: type = QAccessible::Focus; break;
    case EVENT_OBJECT_STATECHANGE: {
      QAccessible::State changed;
      // The window event does not say which state changed, so every state it may stand for is
      // marked. This needs Qt's own event class, hence the return before the common path below.
      changed.focused = changed.checked = changed.pressed = changed.hotTracked = changed.expanded = true;
      changed.disabled = true;
      QAccessibleStateChangeEvent e(iface, changed);
      QAccessible::updateAccessibility(&e);
      return;
    }
    // Other events may have been recorded above but are not passed on to Qt.
    default: return;
  }
  QAccessibleEvent e(iface, type);
  QAccessible::updateAccessibility(&e);
}

// ---------------------------------------------------------------------------
// The tree for tests

namespace acctree {

namespace {

QAccessibleInterface* Resolve(HWND Wnd, const std::vector<int>& Path) {
  EnsureFactory();
  if (!layer::Valid(Wnd) || !Wnd->widget) return nullptr;
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(Wnd->widget);
  // An empty path is the window itself. An index the node does not have gives null and ends the
  // walk.
  for (int index : Path) {
    if (!i) return nullptr;
    i = i->child(index);
  }
  return i;
}

Node Describe(QAccessibleInterface* i) {
  Node n;
  if (!i) return n;
  n.found = true;
  n.valid = i->isValid();
  // An invalid node keeps the defaults in its other fields, so a test can tell "found but dead"
  // from "not found".
  if (!n.valid) return n;
  n.role = RoleName(i->role());
  const QAccessible::State s = i->state();
  auto add = [&](bool on, const char* name) {
    if (on) n.states.emplace_back(name);
  };
  add(s.disabled, "disabled");
  add(s.focused, "focused");
  add(s.checked, "checked");
  add(s.hotTracked, "hotTracked");
  add(s.pressed, "pressed");
  add(s.hasPopup, "hasPopup");
  add(s.expanded, "expanded");
  add(s.invisible, "invisible");
  n.name = FromQ(i->text(QAccessible::Name));
  n.value = FromQ(i->text(QAccessible::Value));
  n.accelerator = FromQ(i->text(QAccessible::Accelerator));
  const QRect r = i->rect();
  // Right and bottom lie one past the last pixel: x 10 with width 20 gives 30, where
  // QRect::right() would give 29.
  n.rect = TRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  n.childCount = i->childCount();
  if (QAccessibleActionInterface* a = i->actionInterface())
    for (const QString& name : a->actionNames()) {
      // Qt's names are turned into fixed words for the tests; DoAction turns them back.
      if (name == QAccessibleActionInterface::pressAction()) n.actions.emplace_back("Press");
      else if (name == QAccessibleActionInterface::showMenuAction()) n.actions.emplace_back("ShowMenu");
      else n.actions.push_back(name.toStdString());
    }
  n.id = QAccessible::uniqueId(i);
  return n;
}

}  // namespace

Node At(HWND Wnd, const std::vector<int>& Path) { return Describe(Resolve(Wnd, Path)); }

Node ById(unsigned Id) {
  // Only looks the id up and makes nothing, so a deleted interface shows as not found.
  QAccessibleInterface* i = QAccessible::accessibleInterface(Id);
  if (!i) return Node{};
  return Describe(i);
}

bool DoAction(HWND Wnd, const std::vector<int>& Path, const std::string& Action) {
  QAccessibleInterface* i = Resolve(Wnd, Path);
  QAccessibleActionInterface* a = i ? i->actionInterface() : nullptr;
  if (!a) return false;
  const QString name = Action == "Press"      ? QAccessibleActionInterface::pressAction()
                       : Action == "ShowMenu" ? QAccessibleActionInterface::showMenuAction()
                                              : QString::fromStdString(Action);
  // Checked here because doAction answers nothing and silently ignores a name it does not have.
  if (!a->actionNames().contains(name)) return false;
  a->doAction(name);
  return true;
}

int ChildAt(HWND Wnd, const std::vector<int>& Path, TPoint ScreenPoint) {
  QAccessibleInterface* i = Resolve(Wnd, Path);
  if (!i) return -1;
  QAccessibleInterface* c = i->childAt(ScreenPoint.X, ScreenPoint.Y);
  // Also -1 when the interface hit is not a direct child of the node.
  return c ? i->indexOfChild(c) : -1;
}

void RecordEvents(bool On) {
  Recorded().on = On;
  // Switching either way empties the record, so take the events before turning recording off.
  Recorded().events.clear();
}

// Leaves recording on or off as it was.
std::vector<Event> TakeEvents() { return std::exchange(Recorded().events, {}); }

}  // namespace acctree
