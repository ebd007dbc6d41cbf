#pragma once
// Private to platform/gui: a memory device context painting on a paint
// device (a printer or a PDF writer) instead of its selected image.
//
// The context keeps its own 1x1 image selected (reads of pixels answer from
// it); its painter is begun on the device and the visible region is the
// device's page, so every drawing call of the layer goes to the device with
// the context's GDI state. Nothing may select another image into the context
// while the device is attached.

#include <QPaintDevice>
#include <QRect>

#include "platform/gui/Gdi.h"

namespace printer_detail {

// Attaches the device; answers false when painting on it cannot start.
bool BeginDeviceDC(HDC dc, QPaintDevice* device, const QRect& page);
// Ends painting on the device (finishing the document of a PDF writer or
// printer) and detaches it.
void EndDeviceDC(HDC dc);

}  // namespace printer_detail
