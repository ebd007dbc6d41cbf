/*
 * Lets a form component read and set the theme layer's global choices and pass its change messages
 * on to an event handler. Each instance is registered for theme notifications during its lifetime,
 * and the calls on system parameters need a running theme manager.
 */
#include "themes/SkinSwitcher.h"

#include "themes/Skin.h"

namespace {
int g_count = 0;
}

TSkinSwitcher::TSkinSwitcher(TComponent* AOwner) : TComponent(AOwner) {
  AddThemeNotification(this);
  ++g_count;
}

TSkinSwitcher::~TSkinSwitcher() {
  // Lowered before the test below, so the last switcher sees 0.
  --g_count;
  RemoveThemeNotification(this);
  // The designer goes back to the plain theme with the last switcher gone.
  if (ComponentState().Contains(TComponentStateE::csDesigning) && g_count == 0) SelectThemeByName("Default");
}

int TSkinSwitcher::Count() { return g_count; }

AnsiString TSkinSwitcher::Theme() const { return GetCurrentThemeName(); }
void TSkinSwitcher::SetTheme(const AnsiString& Value) { SelectThemeByName(Value); }

bool TSkinSwitcher::EnableXPStyles() const { return GetSkinSysParam(2) == 0; }
// Parameter 2 is inverted: 0 means on, and 2 is what its getter reports for off.
void TSkinSwitcher::SetEnableXPStyles(bool Value) { SetSkinSysParam(2, Value ? 0 : 2); }

TFlatMenuStyle TSkinSwitcher::FlatMenuStyle() const {
  switch (GetSkinSysParam(1)) {
    case 2: return TFlatMenuStyle::fmsEnable;
    case 1: return TFlatMenuStyle::fmsDisable;
    default: return TFlatMenuStyle::fmsAuto;
  }
}

void TSkinSwitcher::SetFlatMenuStyle(TFlatMenuStyle Value) {
  const int v = Value == TFlatMenuStyle::fmsEnable ? 2 : (Value == TFlatMenuStyle::fmsDisable ? 1 : 0);
  SetSkinSysParam(1, v);
}

void TSkinSwitcher::Dispatch(TMessage& Message) {
  if (Message.Msg == SKM_THEMECHANGE && OnThemeChange) OnThemeChange(this);
}
