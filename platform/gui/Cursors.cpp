// Cursor pictures registered by name, and the screen's cursor table.

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/detail/CursorRecord.h"
#include "platform/gui/detail/Layer.h"

namespace {

struct Registered {
  QImage image;
  int hotX = 0, hotY = 0;
  std::unique_ptr<HCURSOR__> loaded;  // made on the first load
};

// Kept until the process ends: a control may show a cursor at any time, and
// a replaced picture's cursor stays valid for whoever loaded it.
struct CursorStore {
  std::map<AnsiString, Registered> byName;  // names in upper case
  std::vector<std::unique_ptr<HCURSOR__>> replaced;
  std::map<TCursor, HCURSOR> screen;
};

CursorStore& Store() {
  static auto* s = new CursorStore;
  return *s;
}

}  // namespace

struct HINSTANCE__ {};
namespace {
HINSTANCE__ programModule;
}
HINSTANCE HInstance = &programModule;

bool RegisterCursorResource(const AnsiString& name, HBITMAP image, COLORREF transparentColor, int hotX, int hotY) {
  if (name.empty() || !image || image->image.isNull()) return false;
  QImage img = image->image.convertToFormat(QImage::Format_ARGB32);
  QRgb key = qRgb(static_cast<int>(transparentColor & 0xFF), static_cast<int>((transparentColor >> 8) & 0xFF),
                  static_cast<int>((transparentColor >> 16) & 0xFF));
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
  }
  auto& s = Store();
  Registered& r = s.byName[AnsiUpperCase(name)];
  if (r.loaded) s.replaced.push_back(std::move(r.loaded));
  r.image = std::move(img);
  r.hotX = std::clamp(hotX, 0, r.image.width() - 1);
  r.hotY = std::clamp(hotY, 0, r.image.height() - 1);
  return true;
}

HCURSOR LoadCursor(HINSTANCE module, const char* name) {
  if (module != HInstance || !name) return nullptr;
  auto& s = Store();
  auto it = s.byName.find(AnsiUpperCase(name));
  if (it == s.byName.end()) return nullptr;
  Registered& r = it->second;
  if (!r.loaded) {
    layer::EnsureQt();
    r.loaded = std::make_unique<HCURSOR__>();
    r.loaded->picture = r.image;
    r.loaded->hotX = r.hotX;
    r.loaded->hotY = r.hotY;
  }
  return r.loaded.get();
}

bool DestroyCursor(HCURSOR cursor) {
  // Stock shapes and registered pictures are shared and stay.
  return cursor != nullptr;
}

namespace layer {

HCURSOR ScreenCursor(TCursor c) {
  auto& m = Store().screen;
  auto it = m.find(c);
  return it == m.end() ? nullptr : it->second;
}

}  // namespace layer

void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  auto& m = Store().screen;
  if (Handle) m[Index] = Handle;
  else m.erase(Index);
}
