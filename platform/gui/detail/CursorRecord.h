#pragma once
// A cursor: a stock shape or a picture the program registered.

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include "platform/core/Cursors.h"
#include "platform/gui/Windows.h"

struct HCURSOR__ {
  int id = 0;  // the stock identifier; 0 for a picture
  QCursor cursor;
  // A picture's cursor is made from these the first time it is shown (most
  // cursors a program loads are never shown at all).
  QImage picture{};
  int hotX = 0, hotY = 0;

  const QCursor& Shape() {
    if (!picture.isNull()) {
      cursor = QCursor(QPixmap::fromImage(picture), hotX, hotY);
      picture = QImage();
    }
    return cursor;
  }
};

namespace layer {
// The cursor the screen's table holds for an index; null when none was set.
HCURSOR ScreenCursor(TCursor c);
}  // namespace layer
