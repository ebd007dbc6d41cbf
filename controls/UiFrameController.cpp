// The frame controller, the settings link and the process-wide blinking
// list.

#include <algorithm>

#include "controls/UiCommon.h"
#include "platform/core/Filer.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/ExtCtrls.h"

using enum TFrameChangeKind;

// ---------------------------------------------------------------------------
// TUiRegIniFile

TUiRegIniFile::TUiRegIniFile(TComponent* AOwner) : TComponent(AOwner) {}

TUiRegIniFile::~TUiRegIniFile() = default;

// Like the other three setters of this class, it opens nothing itself: a real change only raises
// reopen_, and setting the same value again leaves the flag alone.
void TUiRegIniFile::SetPath(const AnsiString& v) {
  if (v == path_) return;
  path_ = v;
  reopen_ = true;
}

void TUiRegIniFile::SetPathType(TUiPathType v) {
  if (v == pathType_) return;
  pathType_ = v;
  reopen_ = true;
}

void TUiRegIniFile::SetRegKey(TUiRegKey v) {
  if (v == regKey_) return;
  regKey_ = v;
  reopen_ = true;
}

void TUiRegIniFile::SetRegAccess(TUiRegAccess v) {
  if (v == regAccess_) return;
  regAccess_ = v;
  reopen_ = true;
}

// ---------------------------------------------------------------------------
// TUiFrameController

TUiFrameController::TUiFrameController(TComponent* AOwner) : TComponent(AOwner) {}

// With the list gone before the base destructor runs, a RemoveControl call arriving during
// destruction finds nothing to do.
TUiFrameController::~TUiFrameController() {
  // The controls hear of it through their free notification.
  controls_.reset();
}

void TUiFrameController::SetColor(TColor v) {
  if (v == color_) return;
  // The focus colour follows for as long as it equals the normal one, so the comparison must come
  // before color_ is overwritten. If both are white, setting yellow makes both yellow; a different
  // focus colour stays.
  if (focusColor_ == color_) focusColor_ = v;
  color_ = v;
  parentColor_ = false;
  UpdateControls(fcColor);
}

void TUiFrameController::SetParentColor(bool v) {
  if (v == parentColor_) return;
  parentColor_ = v;
  UpdateControls(fcParentColor);
  // The controls may be showing their parent's colour, so the controller's own is pushed again
  // once that ends.
  if (!v) UpdateControls(fcColor);
}

// Each generated setter ignores an unchanged value, stores a new one and pushes just that one kind
// to the controls.
#define UI_FRAME_SETTER(Name, Type, field, kind) \
  void TUiFrameController::Set##Name(Type v) {   \
    if (v == field) return;                      \
    field = v;                                   \
    UpdateControls(kind);                        \
  }

UI_FRAME_SETTER(DisabledColor, TColor, disabledColor_, fcDisabledColor)
UI_FRAME_SETTER(FlatButtonColor, TColor, flatButtonColor_, fcFlatButtonColor)
UI_FRAME_SETTER(FlatButtons, bool, flatButtons_, fcFlatButtons)
UI_FRAME_SETTER(FocusColor, TColor, focusColor_, fcFocusColor)
UI_FRAME_SETTER(FrameColor, TColor, frameColor_, fcFrameColor)
UI_FRAME_SETTER(FrameHotColor, TColor, frameHotColor_, fcFrameHotColor)
UI_FRAME_SETTER(FrameHotStyle, TFrameStyle, frameHotStyle_, fcFrameHotStyle)
UI_FRAME_SETTER(FrameSides, TSides, frameSides_, fcFrameSides)
UI_FRAME_SETTER(FrameStyle, TFrameStyle, frameStyle_, fcFrameStyle)
UI_FRAME_SETTER(FrameVisible, bool, frameVisible_, fcFrameVisible)
UI_FRAME_SETTER(FramingPreference, TFramingPreference, framingPreference_, fcFramingPreference)
#undef UI_FRAME_SETTER

void TUiFrameController::SetFrameHotTrack(bool v) {
  if (v == frameHotTrack_) return;
  // A hot frame needs a visible frame, so turning tracking on also shows it. Turning tracking off
  // leaves visibility and sides as they are.
  if (v) {
    SetFrameVisible(true);
    // While loading, the sides are left alone so that a value already read is not overwritten.
    if (!ComponentState().Contains(TComponentStateE::csLoading)) SetFrameSides(AllSides);
  }
  frameHotTrack_ = v;
  UpdateControls(fcFrameHotTrack);
}

void TUiFrameController::SetRegIniFile(TUiRegIniFile* v) {
  if (v == regIniFile_) return;
  // Free notification moves from the old link to the new one, so that Notification can clear the
  // pointer when the linked component is destroyed.
  if (regIniFile_) regIniFile_->RemoveFreeNotification(this);
  regIniFile_ = v;
  if (v) v->FreeNotification(this);
}

// A control already on the list is not added twice but still receives every setting again. The
// push goes straight to the control, so it happens even between BeginUpdate and EndUpdate.
void TUiFrameController::AddControl(TControl* Control) {
  if (!Control) return;
  if (!controls_) controls_ = std::make_unique<std::vector<TControl*>>();
  if (std::find(controls_->begin(), controls_->end(), Control) == controls_->end()) {
    controls_->push_back(Control);
    // A control destroyed without leaving is taken off the list.
    Control->FreeNotification(this);
  }
  UpdateControlFrame(Control, fcAll);
}

// Unknown controls are ignored, and a removed one keeps the look it was last given. The list is
// freed with its last entry, which is why callers must test controls_ again after anything that
// may remove a control.
void TUiFrameController::RemoveControl(TControl* Control) {
  if (!controls_) return;
  auto it = std::find(controls_->begin(), controls_->end(), Control);
  if (it == controls_->end()) return;
  controls_->erase(it);
  if (controls_->empty()) controls_.reset();
}

// Nested calls push only at the outermost end: after two BeginUpdate calls, the first EndUpdate
// leaves the count at 1 and does nothing. Everything is pushed, because the changes held back were
// not recorded one by one. A surplus call resets the count to 0.
void TUiFrameController::EndUpdate() {
  --updateCount_;
  if (updateCount_ < 1) {
    updateCount_ = 0;
    UpdateControls(fcAll);
  }
}

void TUiFrameController::UpdateControls(TFrameChangeKind Kind) {
  // A push during an update is dropped, not queued; EndUpdate makes up for it.
  if (updateCount_ > 0 || !controls_) return;
  // A push may make a control leave: walk a copy.
  std::vector<TControl*> list = *controls_;
  // An entry in the copy may have been destroyed by an earlier push, so it is compared by address
  // only and used only if it is still listed.
  for (TControl* c : list)
    if (controls_ && std::find(controls_->begin(), controls_->end(), c) != controls_->end())
      UpdateControlFrame(c, Kind);
}

void TUiFrameController::UpdateControlFrame(TComponent* Control, TFrameChangeKind Kind) {
  auto* control = dynamic_cast<TControl*>(Control);
  if (!control) return;
  // A control that wants to handle changes itself takes precedence and gets the kind unexpanded,
  // fcAll included. One with neither interface is ignored.
  if (auto* n = dynamic_cast<IFrameControllerNotification*>(control)) {
    n->FrameControllerChanged(this, Kind);
    return;
  }
  auto* target = dynamic_cast<IFrameControllerProperties*>(control);
  if (!target) return;
  if (Kind != fcAll) {
    Push(target, Kind);
    return;
  }
  Push(target, fcParentColor);
  // An explicit colour is held back while the parent's colour is wanted, as it would stand in its
  // way.
  if (!parentColor_) Push(target, fcColor);
  // The order matters. In a framed control, setting the colour can carry the focus colour along,
  // and turning hot tracking on shows the frame and selects all sides. Focus colour, sides and
  // visibility therefore come later, so that the controller's own values win.
  for (TFrameChangeKind k : {fcDisabledColor, fcFocusColor, fcFlatButtonColor, fcFlatButtons, fcFrameColor,
                             fcFrameHotColor, fcFrameHotTrack, fcFrameHotStyle, fcFrameSides, fcFrameStyle,
                             fcFrameVisible, fcFramingPreference})
    Push(target, k);
}

void TUiFrameController::Push(IFrameControllerProperties* t, TFrameChangeKind kind) {
  switch (kind) {
    // Nothing to do for fcAll here: UpdateControlFrame splits it into single kinds.
    case fcAll: break;
    case fcColor: t->PushColor(color_); break;
    case fcFocusColor: t->PushFocusColor(focusColor_); break;
    case fcDisabledColor: t->PushDisabledColor(disabledColor_); break;
    case fcParentColor: t->PushParentColor(parentColor_); break;
    case fcFlatButtonColor: t->PushFlatButtonColor(flatButtonColor_); break;
    case fcFlatButtons: t->PushFlatButtons(flatButtons_); break;
    case fcFrameColor: t->PushFrameColor(frameColor_); break;
    case fcFrameHotColor: t->PushFrameHotColor(frameHotColor_); break;
    case fcFrameHotTrack: t->PushFrameHotTrack(frameHotTrack_); break;
    case fcFrameHotStyle: t->PushFrameHotStyle(frameHotStyle_); break;
    case fcFrameSides: t->PushFrameSides(frameSides_); break;
    case fcFrameStyle: t->PushFrameStyle(frameStyle_); break;
    case fcFrameVisible: t->PushFrameVisible(frameVisible_); break;
    case fcFramingPreference: t->PushFramingPreference(framingPreference_); break;
  }
}

void TUiFrameController::Loaded() {
  TComponent::Loaded();
  // Controls linked during loading may have been given settings that were not all read yet, so
  // they get the full set now.
  UpdateControls(fcAll);
}

void TUiFrameController::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TUiFrameController*>(Source);
  if (!src) {
    TComponent::Assign(Source);
    return;
  }
  BeginUpdate();
  // All the setters below end in one full push, which also happens when one of them throws.
  ScopeGuard end([&] { EndUpdate(); });
  // The colour first (setting it clears ParentColor), then whether the
  // parent's colour stands in for it: a copy keeps both.
  SetColor(src->Color());
  SetParentColor(src->ParentColor());
  SetDisabledColor(src->DisabledColor());
  // After the colour, since SetColor may have carried the focus colour along.
  SetFocusColor(src->FocusColor());
  SetFlatButtonColor(src->FlatButtonColor());
  SetFlatButtons(src->FlatButtons());
  SetFrameColor(src->FrameColor());
  SetFrameHotColor(src->FrameHotColor());
  // Before sides and visibility: turning tracking on forces both, and the source's own values must
  // have the last word.
  SetFrameHotTrack(src->FrameHotTrack());
  SetFrameHotStyle(src->FrameHotStyle());
  SetFrameSides(src->FrameSides());
  SetFrameStyle(src->FrameStyle());
  SetFrameVisible(src->FrameVisible());
  SetFramingPreference(src->FramingPreference());
  // The settings component is shared with the source, not copied.
  SetRegIniFile(src->RegIniFile());
}

void TUiFrameController::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // The three names defined here have no writer, so they are accepted on reading and not written
  // back. A true "FrameFlat" becomes hot tracking with fsStatus at rest and fsLowered when hot.
  Filer->DefineProperty(
      "FrameFlat",
      [this](TReader& r) {
        if (ReadBooleanValue(r)) {
          SetFrameHotTrack(true);
          SetFrameStyle(fsStatus);
          SetFrameHotStyle(fsLowered);
        } else {
          SetFrameHotTrack(false);
        }
      },
      nullptr, false);
  Filer->DefineProperty(
      "FrameFocusStyle",
      [this](TReader& r) {
        TFrameStyle s;
        // An unknown name leaves the hot style unchanged.
        if (IdentToFrameStyle(r.ReadIdent(), s)) SetFrameHotStyle(s);
      },
      nullptr, false);
  // The value is unused but must still be read, or the reader would take it for the next property.
  Filer->DefineProperty("FrameFlatStyle", [](TReader& r) { ReadAndDiscardIdent(r); }, nullptr, false);
}

void TUiFrameController::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == regIniFile_) regIniFile_ = nullptr;
  // A control being destroyed is a TControl no longer: find it by address.
  if (controls_)
    for (TControl* c : *controls_)
      if (static_cast<TComponent*>(c) == AComponent) {
        // RemoveControl erases from the vector being walked and may free it, so the loop must stop
        // here.
        RemoveControl(c);
        break;
      }
}

// Link is the control's own pointer, passed by reference. Each side asks to be notified of the
// other's destruction, the control here and the controller in AddControl. A null NewController
// just detaches.
void LinkFrameController(TControl* Control, TUiFrameController*& Link, TUiFrameController* NewController) {
  if (NewController == Link) return;
  if (Link) {
    Link->RemoveControl(Control);
    Link->RemoveFreeNotification(Control);
  }
  // Set before AddControl, which pushes settings into the control at once; by then the control
  // already knows its new controller.
  Link = NewController;
  if (NewController) {
    NewController->FreeNotification(Control);
    NewController->AddControl(Control);
  }
}

// ---------------------------------------------------------------------------
// Blinking

namespace {

// One timer drives every blinking control, so they all change phase together. The object is made
// for the first control and ends with the last. The timer has no owner and lives as a member, so
// destroying the list destroys it too.
struct BlinkingList {
  bool state = true;
  Word offPhase = 500;
  Word onPhase = 500;
  TTimer timer{nullptr};
  std::vector<TControl*> controls;

  BlinkingList() {
    timer.SetInterval(offPhase);
    timer.OnTimer = [this](TObject*) { Tick(); };
    timer.SetEnabled(true);
  }

  // Tells RemoveBlinkingControl that the timer is calling right now and the list must not be
  // deleted under it.
  bool ticking = false;

  void Tick() {
    ticking = true;
    ScopeGuard done([this] { ticking = false; });
    state = !state;
    // The interval is chosen for the phase just entered, so a changed blink interval takes effect
    // when its phase next begins.
    timer.SetInterval(state ? onPhase : offPhase);
    // A control may leave (or the list end) while it is told.
    std::vector<TControl*> list = controls;
    for (TControl* c : list) {
      // The copy may name a control already gone, so it is looked up by address before use.
      // Emptying the list makes the rest of the loop skip through.
      if (std::find(controls.begin(), controls.end(), c) == controls.end()) continue;
      // Each control is asked at every tick and told the new phase only if it answers 1, so it can
      // pause without leaving the list.
      if (c->Perform(CM_QUERYBLINKING) == 1) c->Perform(CM_BLINK, state ? 1 : 0);
    }
  }
};

// Null while no control is blinking.
std::unique_ptr<BlinkingList>& TheList() {
  static std::unique_ptr<BlinkingList> list;
  return list;
}

// A list emptied while its tick runs stays here, stopped, until that tick
// is over: its timer is the one calling.
std::unique_ptr<BlinkingList>& Finished() {
  static std::unique_ptr<BlinkingList> list;
  return list;
}

}  // namespace

void AddBlinkingControl(TControl* Control) {
  auto& list = TheList();
  // A retired list cannot delete itself from inside its own tick, so it is cleared here once that
  // tick is over. If the tick is still running, it stays and a new list is started beside it.
  if (Finished() && !Finished()->ticking) Finished().reset();
  if (!list) list = std::make_unique<BlinkingList>();
  if (std::find(list->controls.begin(), list->controls.end(), Control) == list->controls.end())
    list->controls.push_back(Control);
}

void RemoveBlinkingControl(TControl* Control) {
  auto& list = TheList();
  if (!list) return;
  auto it = std::find(list->controls.begin(), list->controls.end(), Control);
  if (it != list->controls.end()) list->controls.erase(it);
  if (!list->controls.empty()) return;
  // Moving the pointer leaves the object at its address, so the running Tick can finish and its
  // guard can still write to ticking. The timer is stopped first so it does not fire again, and
  // from here on no list exists for the outside.
  if (list->ticking) {
    list->timer.SetEnabled(false);
    Finished() = std::move(list);
  } else {
    list.reset();
  }
}

bool BlinkingListExists() { return TheList() != nullptr; }

// With nothing blinking the state counts as on.
bool BlinkState() { return TheList() ? TheList()->state : true; }

// The fallback equals the phase length a new list starts with.
Word BlinkIntervalOff() { return TheList() ? TheList()->offPhase : 500; }

Word BlinkIntervalOn() { return TheList() ? TheList()->onPhase : 500; }

// Without a list the value is dropped, and a list made later starts at 500 again.
void SetBlinkIntervalOff(Word ms) {
  if (TheList()) TheList()->offPhase = ms;
}

void SetBlinkIntervalOn(Word ms) {
  if (TheList()) TheList()->onPhase = ms;
}
