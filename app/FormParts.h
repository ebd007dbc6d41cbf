#pragma once
// Placing the controls of a dialog built in code.

#include "platform/gui/Controls.h"

// A control made with its owner, put on Parent at the given bounds.
template <typename T>
T* PutControl(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H) {
  T* c = new T(Owner);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}
