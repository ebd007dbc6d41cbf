// Toolbars at the two places they work on every event: the shortcut
// lookup that every key press of the form goes through (a key no item has,
// over a menu bar and three toolbars of the toolbars example's size, with
// 40 and 400 menu items), and laying a toolbar out again behind its
// chevron at each step of a dock resize (20 and 60 buttons).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "toolbars/BarDock.h"
#include "toolbars/BarToolbar.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

class SubmenuItem : public TBarCustomItem {
public:
  explicit SubmenuItem(TComponent* owner) : TBarCustomItem(owner) { SetItemStyle(ItemStyle() + isSubmenu); }
};

TBarCustomItem* Add(TComponent* owner, TBarCustomItem* parent, const std::u16string& caption, TShortCut key = 0) {
  auto* i = new TBarCustomItem(owner);
  i->SetCaption(caption);
  i->SetShortCut(key);
  parent->Add(i);
  return i;
}

void ShortcutLookup(benchmark::State& state) {
  const int menuItems = static_cast<int>(state.range(0));
  Application->Initialize();
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 500);
  auto* dock = new TBarDock(&form);
  dock->SetParent(&form);
  auto* menu = new TBarToolbar(&form);
  menu->SetMenuBar(true);
  menu->SetProcessShortCuts(true);
  // Four menus, one with a sub-menu, every item with a shortcut.
  int n = 0;
  for (int m = 0; m < 4; ++m) {
    auto* top = new SubmenuItem(&form);
    top->SetCaption(u"Menu");
    menu->Items()->Add(top);
    TBarCustomItem* parent = top;
    for (int i = 0; i < menuItems / 4; ++i, ++n) {
      if (i == menuItems / 8) {
        auto* sub = new SubmenuItem(&form);
        sub->SetCaption(u"More");
        top->Add(sub);
        parent = sub;
      }
      Add(&form, parent, u"Item", ShortCut(static_cast<Word>(VK_F1 + n % 12), {TShiftStateE::ssCtrl, TShiftStateE::ssAlt}));
    }
  }
  menu->SetParent(dock);
  for (int t = 0; t < 3; ++t) {
    auto* bar = new TBarToolbar(&form);
    bar->SetProcessShortCuts(true);
    for (int i = 0; i < 8; ++i) Add(&form, bar->Items(), u"Button", ShortCut(static_cast<Word>('0' + i), {TShiftStateE::ssCtrl}));
    bar->SetParent(dock);
  }
  Add(&form, menu->Items()->GetItem(3), u"Last", ShortCut('Z', TShiftState{}));
  Application->SetMainForm(&form);
  form.Show();
  form.SetFocus();
  // The lookup finds an item's key (its click is queued, not run here).
  if (SendMessage(Application->Handle(), CM_APPKEYDOWN, 'Z', 0) == 0) {
    state.SkipWithError("the shortcut lookup did not reach the toolbars");
    return;
  }
  // Q: no item has it, so every tree is searched.
  const WPARAM key = 'Q';
  const LPARAM data = 0;
  for (auto _ : state) {
    const LRESULT r = SendMessage(Application->Handle(), CM_APPKEYDOWN, key, data);
    benchmark::DoNotOptimize(r);
  }
  state.counters["menu items"] = menuItems;
  Application->SetMainForm(nullptr);
}
BENCHMARK(ShortcutLookup)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

void ChevronRelayout(benchmark::State& state) {
  const int buttons = static_cast<int>(state.range(0));
  Application->Initialize();
  TForm form(nullptr);
  form.SetBorderStyle(TFormBorderStyle::bsNone);
  form.SetBounds(0, 0, 800, 300);
  auto* dock = new TBarDock(&form);
  dock->SetParent(&form);
  auto* bar = new TBarToolbar(&form);
  bar->BeginUpdate();
  for (int i = 0; i < buttons; ++i) Add(&form, bar->Items(), u"Btn " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
  bar->EndUpdate();
  bar->SetParent(dock);
  form.Show();
  // The form narrows and widens step by step, as a user drags its edge:
  // every step shrinks the toolbar behind its chevron by another amount.
  int step = 0;
  for (auto _ : state) {
    const int width = 200 + (step++ * 7) % 500;
    form.SetBounds(0, 0, width, 300);
    benchmark::DoNotOptimize(bar->Width());
  }
  state.counters["buttons"] = buttons;
}
BENCHMARK(ChevronRelayout)->Arg(20)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
