#pragma once
// A component on a form that chooses the current theme and the theme
// manager's two switches, and tells its owner about theme changes.

#include "platform/core/Classes.h"
#include "platform/core/Message.h"

enum class TFlatMenuStyle { fmsAuto, fmsEnable, fmsDisable };

class TSkinSwitcher : public TComponent {
public:
  explicit TSkinSwitcher(TComponent* AOwner);
  ~TSkinSwitcher() override;

  // Not stored here: they read and write the global state.
  AnsiString Theme() const;
  void SetTheme(const AnsiString& Value);
  bool EnableXPStyles() const;
  void SetEnableXPStyles(bool Value);
  TFlatMenuStyle FlatMenuStyle() const;
  void SetFlatMenuStyle(TFlatMenuStyle Value);

  // Every SKM_THEMECHANGE: three for a switch, one for each desktop notice.
  TNotifyEvent OnThemeChange;

  void Dispatch(TMessage& Message) override;

  // Switchers alive.
  static int Count();
};
