#pragma once
// A cursor: a stock shape or a picture the program registered.

#include <QCursor>

#include "platform/core/Cursors.h"
#include "platform/gui/Windows.h"

struct HCURSOR__ {
  int id = 0;  // the stock identifier; 0 for a picture
  QCursor cursor;
};

namespace layer {
// The cursor the screen's table holds for an index; null when none was set.
HCURSOR ScreenCursor(TCursor c);
}  // namespace layer
