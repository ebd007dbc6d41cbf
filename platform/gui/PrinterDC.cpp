// A memory context attached to a paint device for printing.

#include "platform/gui/detail/PrinterDC.h"

#include "platform/gui/detail/Layer.h"

namespace printer_detail {

bool BeginDeviceDC(HDC dc, QPaintDevice* device, const QRect& page) {
  if (!dc || !device || dc->kind != HDC__::Memory) return false;
  // The layer begins a context's painter on its image only when the painter
  // is not active yet, so a painter begun here keeps drawing on the device.
  if (dc->painter.isActive()) dc->painter.end();
  if (!dc->painter.begin(device)) return false;
  dc->vis = QRegion(page);
  dc->clipDirty = true;
  return true;
}

void EndDeviceDC(HDC dc) {
  if (!dc) return;
  if (dc->painter.isActive()) dc->painter.end();
  TSize s = dc->s.bitmap ? GetBitmapSize(dc->s.bitmap) : TSize{1, 1};
  dc->vis = QRegion(0, 0, s.cx, s.cy);
  dc->clipDirty = true;
}

}  // namespace printer_detail
