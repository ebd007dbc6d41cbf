// Frames and data modules.

#include "platform/gui/Forms.h"

TCustomFrame::TCustomFrame(TComponent* AOwner) : TCustomControl(AOwner) {
  // Replaces the style set left by the base constructor rather than adding to it.
  ControlStyle() = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 320, 240);
}

TDataModule::~TDataModule() { Destroying(); }

void TDataModule::AfterConstruction() {
  if (created_) return;
  // Set before the handler runs, so a nested call cannot fire OnCreate twice.
  created_ = true;
  if (OnCreate) OnCreate(this);
}
