// Menu items and the popup menu over a desktop menu, run in our own loop.

#include "platform/gui/Menus.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <map>

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "platform/gui/detail/Layer.h"

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  Clear();
  if (parent_) parent_->Remove(this);
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item->parent_) throw EInvalidOperation("Menu inserted twice");
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  items_[static_cast<size_t>(index)]->parent_ = nullptr;
  items_.erase(items_.begin() + index);
}

void TMenuItem::Remove(TMenuItem* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* it = items_.back();
    it->parent_ = nullptr;
    items_.pop_back();
    delete it;
  }
}

int TMenuItem::IndexOf(TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
  auto strip = [](AnsiString s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
  };
  for (TMenuItem* i : items_)
    if (AnsiSameText(strip(i->caption_), strip(caption))) return i;
  return nullptr;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {}

TMenu::~TMenu() { delete items_; }

TMenuItem* TMenu::FindItemByShortCut(TShortCut sc) const {
  std::function<TMenuItem*(TMenuItem*)> walk = [&](TMenuItem* m) -> TMenuItem* {
    for (int i = 0; i < m->Count(); ++i) {
      TMenuItem* it = m->Items(i);
      if (!it->Visible() || !it->Enabled()) continue;
      if (it->ShortCut() == sc && sc != 0) return it;
      if (TMenuItem* f = walk(it)) return f;
    }
    return nullptr;
  };
  return walk(items_);
}

bool TMenu::IsShortCut(TMessage& Message) {
  if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return false;
  const TShortCut sc = ShortCut(static_cast<Word>(Message.WParam), KeyDataToShiftState(Message.LParam));
  TMenuItem* item = FindItemByShortCut(sc);
  if (!item) return false;
  item->Click();
  return true;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == popupComponent_) popupComponent_ = nullptr;
}

namespace {
QString Q(const AnsiString& s) { return QString::fromStdU16String(AnsiToWide(s)); }

void Build(QMenu* menu, TMenuItem* parent, std::map<QAction*, TMenuItem*>& map) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* it = parent->Items(i);
    if (!it->Visible()) continue;
    if (it->IsLine()) {
      menu->addSeparator();
      continue;
    }
    AnsiString text = it->Caption();
    if (it->ShortCut()) text += "\t" + ShortCutToText(it->ShortCut());
    if (it->Count() > 0) {
      QMenu* sub = menu->addMenu(Q(it->Caption()));
      sub->setEnabled(it->Enabled());
      Build(sub, it, map);
      continue;
    }
    QAction* a = menu->addAction(Q(text));
    a->setEnabled(it->Enabled());
    if (it->Checked()) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    if (it->Default()) {
      QFont f = a->font();
      f.setBold(true);
      a->setFont(f);
    }
    map[a] = it;
  }
}
}  // namespace

void TPopupMenu::Popup(int X, int Y) {
  layer::EnsureQt();
  if (showing_) return;
  if (OnPopup) OnPopup(this);
  QMenu menu;
  std::map<QAction*, TMenuItem*> map;
  Build(&menu, Items(), map);
  if (menu.isEmpty()) return;
  TMenuItem* chosen = nullptr;
  bool done = false;
  QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) {
    auto it = map.find(a);
    if (it != map.end()) chosen = it->second;
    done = true;
    layer::MarkNewWork();
  });
  QObject::connect(&menu, &QMenu::aboutToHide, [&] {
    // The triggered action, if any, follows in the same event; the loop
    // ends after it.
    QMetaObject::invokeMethod(&menu, [&] {
      done = true;
      layer::MarkNewWork();
    }, Qt::QueuedConnection);
  });
  QPoint at(X, Y);
  if (alignment_ == paRight) at.rx() -= menu.sizeHint().width();
  else if (alignment_ == paCenter) at.rx() -= menu.sizeHint().width() / 2;
  if (HWND c = GetCapture()) SendMessage(c, WM_CANCELMODE);
  if (GetCapture()) ReleaseCapture();
  showing_ = true;
  menu.popup(at);
  bool quit = false;
  int quitCode = 0;
  MSG m;
  while (!done) {
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(m.wParam);
        menu.close();
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    } else if (!done) {
      WaitMessage();
    }
  }
  showing_ = false;
  menu.hide();
  if (OnClose) OnClose(this);
  if (quit) PostQuitMessage(quitCode);
  if (chosen) chosen->Click();
}
