#pragma once
// Placing the controls of a dialog built in code.

#include "platform/gui/Controls.h"
#include "toolbars/BarToolbar.h"

// A control made with its owner, put on Parent at the given bounds.
template <typename T>
T* PutControl(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H) {
  T* c = new T(Owner);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// While it lives, items added to a toolbar built in code enter its priority
// list behind the ones before, as a form's stored toolbar loads them: when
// the toolbar is too short the last items go behind the chevron first.
class TToolbarBuildOrder {
public:
  explicit TToolbarBuildOrder(TBarCustomToolbar* Bar) : bar_(Bar), kept_(Bar->ChevronPriorityForNewItems()) {
    bar_->SetChevronPriorityForNewItems(bcpLowest);
  }
  ~TToolbarBuildOrder() { bar_->SetChevronPriorityForNewItems(kept_); }
  TToolbarBuildOrder(const TToolbarBuildOrder&) = delete;
  TToolbarBuildOrder& operator=(const TToolbarBuildOrder&) = delete;

private:
  TBarCustomToolbar* bar_;
  TBarChevronPriorityForNewItems kept_;
};
