#pragma once
// The current theme and its selection: the nexus owns the current theme,
// switches it by name and tells every registered control, and passes the
// theme manager's desktop notices on to them.

#include <vector>

#include "platform/core/Classes.h"
#include "themes/SkinThemes.h"

// The theme every themed control paints with; null before StartSkin.
extern TSkinTheme* CurrentTheme;

class TSkinNexus : public TObject {
public:
  // Acquires the named theme as the current one and joins the manager's
  // notification list.
  explicit TSkinNexus(const AnsiString& AThemeName);
  // Leaves the manager's list and releases the current theme.
  ~TSkinNexus() override;
  TSkinNexus(const TSkinNexus&) = delete;
  TSkinNexus& operator=(const TSkinNexus&) = delete;

  // A registered name becomes the current theme (the new one acquired
  // before the old one is released, so the same name keeps its instance),
  // then SKM_THEMECHANGE 1, 2, 3 with lParam 1 go to every listed control.
  // An unknown name changes nothing.
  void SetTheme(const AnsiString& AName);
  // Sends the message to every listed object in list order. Objects may
  // leave or join meanwhile: the list as it was is walked, leaving out
  // those gone; an object that raises keeps no other one from the message,
  // and the first exception is raised again at the end.
  void Broadcast(UINT Msg, WPARAM WParam, LPARAM LParam);
  void AddNotification(TObject* AObject);
  void RemoveNotification(TObject* AObject);
  int NotificationCount() const { return static_cast<int>(list_.size()); }

  // The manager's notices arrive here (SKM_THEMECREATED) and go on as
  // SKM_THEMECHANGE with lParam 0.
  void Dispatch(TMessage& Message) override;

private:
  void Send(std::initializer_list<WPARAM> Notices, UINT Msg, LPARAM LParam);
  std::vector<TObject*> list_;
};

extern TSkinNexus* SkinNexus;

void SelectThemeByName(const AnsiString& AName);
AnsiString GetCurrentThemeName();
// Adds a control (once) to the nexus's list, and removes it.
void AddThemeNotification(TObject* AObject);
void RemoveThemeNotification(TObject* AObject);

// Start and end of the themed layer, called in this order after
// StartSkinThemes and before EndSkinThemes: the start registers "Default"
// and makes the nexus with it current; the end frees the nexus.
void StartSkin();
void EndSkin();
