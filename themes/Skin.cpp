/*
 * Keeps one theme current in a global pointer and relays theme changes to registered objects.
 * StartSkin registers the themes and creates the nexus, which acquires "Default"; the free
 * functions forward to that nexus. Switching swaps the pointer before sending, so receivers
 * already find the new theme. EndSkin deletes the nexus, which releases the theme.
 */
#include "themes/Skin.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinStripesTheme.h"

TSkinTheme* CurrentTheme = nullptr;
TSkinNexus* SkinNexus = nullptr;

TSkinNexus::TSkinNexus(const AnsiString& AThemeName) {
  CurrentTheme = AcquireTheme(AThemeName);
  AddSkinSysChangeNotification(this);
}

TSkinNexus::~TSkinNexus() {
  RemoveSkinSysChangeNotification(this);
  if (CurrentTheme) ReleaseTheme(CurrentTheme);
  CurrentTheme = nullptr;
}

void TSkinNexus::SetTheme(const AnsiString& AName) {
  if (!IsThemeRegistered(AName)) return;
  // The new theme first: the same name keeps its instance, and a theme
  // that cannot be made leaves the current one in place.
  TSkinTheme* next = AcquireTheme(AName);
  TSkinTheme* old = CurrentTheme;
  CurrentTheme = next;
  if (old) ReleaseTheme(old);
  Send({1, 2, 3}, SKM_THEMECHANGE, 1);
}

void TSkinNexus::Send(std::initializer_list<WPARAM> Notices, UINT Msg, LPARAM LParam) {
  DispatchToEach(list_, Msg, Notices, LParam);
}

void TSkinNexus::Broadcast(UINT Msg, WPARAM WParam, LPARAM LParam) { Send({WParam}, Msg, LParam); }

void TSkinNexus::AddNotification(TObject* AObject) {
  // The list holds plain pointers and deletes none of them, so an object must be removed before it
  // is destroyed.
  if (std::find(list_.begin(), list_.end(), AObject) == list_.end()) list_.push_back(AObject);
}

void TSkinNexus::RemoveNotification(TObject* AObject) {
  auto it = std::find(list_.begin(), list_.end(), AObject);
  if (it != list_.end()) list_.erase(it);
}

void TSkinNexus::Dispatch(TMessage& Message) {
  if (Message.Msg == SKM_THEMECREATED) Broadcast(SKM_THEMECHANGE, Message.WParam, 0);
}

void SelectThemeByName(const AnsiString& AName) {
  if (SkinNexus) SkinNexus->SetTheme(AName);
}

AnsiString GetCurrentThemeName() { return CurrentTheme ? CurrentTheme->Name() : AnsiString(); }

// Without a nexus the request is dropped, not queued, so an object added before StartSkin gets no
// notices.
void AddThemeNotification(TObject* AObject) {
  if (SkinNexus) SkinNexus->AddNotification(AObject);
}

void RemoveThemeNotification(TObject* AObject) {
  if (SkinNexus) SkinNexus->RemoveNotification(AObject);
}

void StartSkin() {
  VASSERT(SkinThemesStarted());
  if (SkinNexus) return;
  CurrentTheme = nullptr;
  StartSkinDefaultTheme();
  // The name must be registered before the nexus is made, because its constructor acquires
  // "Default" by name.
  if (!IsThemeRegistered("Default")) RegisterTheme("Default", CreateSkinTheme<TSkinDefaultTheme>);
  RegisterStripesTheme();
  SkinNexus = new TSkinNexus("Default");
}

void EndSkin() {
  // Goes first, so the current theme is released before EndSkinDefaultTheme runs.
  delete SkinNexus;
  SkinNexus = nullptr;
  EndSkinDefaultTheme();
}
