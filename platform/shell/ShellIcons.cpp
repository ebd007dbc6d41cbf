// The system image lists, file types from Qt's MIME database, and
// SHGetFileInfo.

#include <sys/stat.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <unordered_map>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/shell/ShellAPI.h"
#include "platform/shell/ShellTestSupport.h"
#include "platform/shell/detail/Shell.h"

namespace shellns {

// ---------------------------------------------------------------------------
// Types

namespace {

// Finds the type description and the icon of a file-system item. An item list becomes a native
// path, the path's place or extension becomes an icon name, and the name becomes an index that is
// the same in a 16-pixel and a 32-pixel image list. SHGetFileInfo drives this chain and hands out
// the list handle. Pictures come from the icon theme, or from built-in drawings when the theme has
// none. The MIME cache and the lists are function statics that grow on demand without a lock, so
// calls must not overlap between threads.
struct MimeInfo {
  AnsiString comment;
  std::string icon;
};

// The extension runs from the first dot: "/a/b.tar.gz" gives ".tar.gz". A leading dot does not
// count, so ".bashrc" has an empty key and shares its entry with other names without an extension.
// The returned reference stays valid, because unordered_map does not move its elements and nothing
// here erases them.
const MimeInfo& MimeOf(const std::string& path, bool folder) {
  // Keyed by what the lookup reads: the name's extension part.
  static std::unordered_map<std::string, MimeInfo> cache;
  std::string key;
  if (folder) {
    key = "/";
  } else {
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = name.find('.', name[0] == '.' ? 1 : 0);
    key = dot == std::string::npos ? std::string() : name.substr(dot);
  }
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  QMimeDatabase db;
  // The made-up name "x" plus the key suffices, as MatchExtension goes by the name and does not
  // open the file: ".txt" is looked up as "x.txt".
  QMimeType type = folder ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                          : db.mimeTypeForFile(QString::fromUtf8("x" + QByteArray::fromStdString(key)),
                                               QMimeDatabase::MatchExtension);
  MimeInfo info;
  info.comment = Utf8ToAnsi(type.comment().toStdString());
  QString icon = type.iconName();
  // Falls back to the broad icon of the type's family when the theme lacks the exact one. The
  // choice is cached with the entry, so a later theme change does not alter it.
  if (!folder && !QIcon::hasThemeIcon(icon)) icon = type.genericIconName();
  info.icon = icon.toStdString();
  return cache.emplace(key, std::move(info)).first->second;
}

}  // namespace

AnsiString MimeComment(const std::string& path, bool folder) { return MimeOf(path, folder).comment; }
std::string MimeIconName(const std::string& path) { return MimeOf(path, false).icon; }

// ---------------------------------------------------------------------------
// Pictures of our own, for desktops without an icon theme

namespace {

enum class Picture { Document, Folder, FolderOpen, Documents, Home, Desktop, Computer, Drive, Removable, Network, Shared, Link };

// Tests prefixes, so a longer name must come before the shorter one it begins with:
// "drive-removable-media" would end as a plain Drive if "drive" were tested first. Unknown names,
// among them MIME icons such as "text-x-generic", become a Document.
Picture PictureFor(const std::string& name) {
  auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
  if (starts("emblem-shared")) return Picture::Shared;
  if (starts("emblem-symbolic-link")) return Picture::Link;
  if (starts("folder-open")) return Picture::FolderOpen;
  if (starts("folder-documents")) return Picture::Documents;
  if (starts("folder-remote") || starts("network")) return Picture::Network;
  if (starts("folder") || starts("inode-directory")) return Picture::Folder;
  if (starts("user-home")) return Picture::Home;
  if (starts("user-desktop")) return Picture::Desktop;
  if (starts("computer")) return Picture::Computer;
  if (starts("drive-removable") || starts("media-")) return Picture::Removable;
  if (starts("drive")) return Picture::Drive;
  return Picture::Document;
}

// Draws on a 16-unit grid scaled to the size.
QImage Draw(Picture pic, int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, size > 16);
  p.scale(size / 16.0, size / 16.0);
  // The pen is scaled with the grid, so 16 / size units come out one pixel wide: at 32 pixels, 0.5
  // units times a scale of 2.
  QPen outline(QColor(0x40, 0x40, 0x40), 16.0 / size);
  p.setPen(outline);
  // Paints the tabbed back first and the front over it; an open folder gets a slanted flap in
  // place of the upright rectangle.
  auto folder = [&](QColor back, QColor front, bool open) {
    p.setBrush(back);
    QPainterPath tab;
    tab.moveTo(1, 3);
    tab.lineTo(6, 3);
    tab.lineTo(7, 4.5);
    tab.lineTo(15, 4.5);
    tab.lineTo(15, 14);
    tab.lineTo(1, 14);
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(front);
    if (open) {
      QPolygonF flap({QPointF(3, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 14), QPointF(1, 14)});
      p.drawPolygon(flap);
    } else {
      p.drawRect(QRectF(1, 6, 14, 8));
    }
  };
  switch (pic) {
    case Picture::Document: {
      p.setBrush(Qt::white);
      QPolygonF page({QPointF(3, 1), QPointF(10, 1), QPointF(13, 4), QPointF(13, 15), QPointF(3, 15)});
      p.drawPolygon(page);
      p.drawPolyline(QPolygonF({QPointF(10, 1), QPointF(10, 4), QPointF(13, 4)}));
      p.setPen(QPen(QColor(0x80, 0x80, 0xA0), 16.0 / size));
      for (int y = 7; y <= 12; y += 2) p.drawLine(QPointF(5, y), QPointF(11, y));
      break;
    }
    case Picture::Folder: folder(QColor(0xD8, 0xA8, 0x30), QColor(0xF4, 0xCC, 0x5C), false); break;
    case Picture::FolderOpen: folder(QColor(0xC8, 0x98, 0x28), QColor(0xFA, 0xDC, 0x80), true); break;
    case Picture::Documents:
      folder(QColor(0xD8, 0xA8, 0x30), QColor(0xF4, 0xCC, 0x5C), false);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5, 7.5, 6, 5));
      break;
    case Picture::Home:
      p.setBrush(QColor(0xF0, 0xE6, 0xD0));
      p.drawRect(QRectF(3, 7, 10, 8));
      p.setBrush(QColor(0xC0, 0x40, 0x30));
      p.drawPolygon(QPolygonF({QPointF(1, 8), QPointF(8, 1.5), QPointF(15, 8)}));
      p.setBrush(QColor(0x70, 0x48, 0x20));
      p.drawRect(QRectF(7, 10, 3, 5));
      break;
    case Picture::Desktop:
    case Picture::Computer:
      p.setBrush(QColor(0xC8, 0xC8, 0xC8));
      p.drawRect(QRectF(1, 2, 14, 10));
      p.setBrush(pic == Picture::Desktop ? QColor(0x30, 0x90, 0x60) : QColor(0x20, 0x60, 0xC0));
      p.drawRect(QRectF(2.5, 3.5, 11, 7));
      p.setBrush(QColor(0x90, 0x90, 0x90));
      p.drawRect(QRectF(4, 13, 8, 2));
      break;
    case Picture::Drive:
    case Picture::Removable:
      p.setBrush(pic == Picture::Drive ? QColor(0xB0, 0xB0, 0xB8) : QColor(0xE0, 0x98, 0x40));
      p.drawRoundedRect(QRectF(1, 5, 14, 7), 1.5, 1.5);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x20, 0xC0, 0x20));
      p.drawRect(QRectF(11, 9, 2, 1.5));
      break;
    case Picture::Network:
      p.setBrush(QColor(0x40, 0x90, 0xE0));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(5, 1.5, 6, 13));
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      break;
    case Picture::Shared:
    case Picture::Link: {
      // An emblem in the bottom-left corner, over the item's own icon.
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.5, 8.5, 7, 7));
      p.setPen(QPen(pic == Picture::Link ? QColor(0x10, 0x10, 0x10) : QColor(0x20, 0x60, 0xC0), 1.5));
      if (pic == Picture::Link) {
        p.drawLine(QPointF(2, 14), QPointF(6, 10));
        p.drawLine(QPointF(3.5, 10), QPointF(6, 10));
        p.drawLine(QPointF(6, 10), QPointF(6, 12.5));
      } else {
        p.drawEllipse(QRectF(2, 10, 4, 4));
      }
      break;
    }
  }
  return img;
}

bool& ThemeOn() {
  static bool on = true;
  return on;
}

// Desktops that name no icon theme (a bare X server, the offscreen
// platform) fall back to a common installed one.
void ChooseFallbackTheme() {
  static bool done = false;
  if (done) return;
  // Set before the search, so the directories are scanned at most once per process even when no
  // theme is found.
  done = true;
  if (!QIcon::fallbackThemeName().isEmpty() && QIcon::fallbackThemeName() != QLatin1String("hicolor")) return;
  // The outer loop makes the theme order decisive: Adwaita in the last search directory still wins
  // over breeze in the first.
  for (const char* theme : {"Adwaita", "breeze", "oxygen", "Tango", "gnome"})
    for (const QString& dir : QIcon::themeSearchPaths())
      if (QFileInfo::exists(dir + "/" + theme + "/index.theme")) {
        QIcon::setFallbackThemeName(QString::fromLatin1(theme));
        return;
      }
}

// Tries the icon theme first and the built-in drawing last. A theme emblem is made at half size
// and put in the bottom-left corner: for size 32 it is 16 pixels, drawn at y = 16. The built-in
// emblems already sit in that corner of the full grid, so Draw needs no flag.
QImage Render(const std::string& name, int size, bool emblem) {
  if (ThemeOn() && QGuiApplication::instance()) {
    ChooseFallbackTheme();
    QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
    if (!icon.isNull()) {
      int s = emblem ? size / 2 : size;
      QImage part = icon.pixmap(s, s).toImage().convertToFormat(QImage::Format_ARGB32);
      if (!part.isNull()) {
        // A theme may deliver another size than asked for. KeepAspectRatio can leave the part
        // shorter than s, for example 16 by 10, which the drawing below centres at y = 3.
        if (part.width() != s || part.height() != s) part = part.scaled(s, s, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.drawImage(0, emblem ? size - s : (size - part.height()) / 2, part);
        return img;
      }
    }
  }
  return Draw(PictureFor(name), size);
}

struct SystemLists {
  HIMAGELIST small = nullptr;
  HIMAGELIST large = nullptr;
  std::unordered_map<std::string, int> index;
};

// Keeps the index from the small list and relies on the large one giving the same, so images must
// be added to both in step. The pixels can be passed as one block, because 32-bit rows have no
// padding in a QImage: 16 pixels take exactly 64 bytes.
int AddIcon(SystemLists& s, const std::string& name, bool emblem) {
  QImage a = Render(name, 16, emblem), b = Render(name, 32, emblem);
  int i = ImageList_AddArgb(s.small, 16, 16, reinterpret_cast<const std::uint32_t*>(a.constBits()));
  ImageList_AddArgb(s.large, 32, 32, reinterpret_cast<const std::uint32_t*>(b.constBits()));
  s.index.emplace(name, i);
  return i;
}

// The lists are built on first use. The initialiser passes its local l to AddIcon; calling
// IconIndex here would enter Lists again while its static is still being initialised, which C++
// does not allow.
SystemLists& Lists() {
  static SystemLists s = [] {
    SystemLists l;
    l.small = ImageList_Create(16, 16);
    l.large = ImageList_Create(32, 32);
    int shared = AddIcon(l, "emblem-shared", true);
    int link = AddIcon(l, "emblem-symbolic-link", true);
    for (HIMAGELIST h : {l.small, l.large}) {
      ImageList_SetOverlayImage(h, shared, SHELL_OVERLAY_SHARED);
      ImageList_SetOverlayImage(h, link, SHELL_OVERLAY_LINK);
    }
    return l;
  }();
  return s;
}

}  // namespace

int IconIndex(const std::string& name) {
  SystemLists& s = Lists();
  auto it = s.index.find(name);
  return it != s.index.end() ? it->second : AddIcon(s, name, false);
}

// The icon name of an item of the namespace.
std::string IconNameOf(LPCITEMIDLIST pidl, bool open) {
  if (IsEmptyList(pidl)) return "user-desktop";
  LPCITEMIDLIST last = pidl;
  for (LPCITEMIDLIST p = pidl; !IsEmptyList(p); p += ItemSize(p)) last = p;
  Item it;
  if (!ReadItem(last, it)) return "text-x-generic";
  if (it.type == kVirtual) return it.data[0] == kComputer ? "computer" : "network-workgroup";
  AnsiString path1251;
  if (!SHGetPathFromIDList(pidl, path1251)) return "text-x-generic";
  std::string path = ToNativePath(path1251);
  if (it.type == kRooted) {
    if (path == HomeDir()) return "user-home";
    if (path == DesktopDir()) return "user-desktop";
    if (path == DocumentsDir()) return "folder-documents";
    const Mount* m = MountOf(path);
    // Just the mount point itself looks like a drive: with a mount at /media/usb, /media/usb/docs
    // goes on to the folder test.
    if (m && m->point == path) {
      if (IsNetworkFileSystem(m->fstype) || IsSlowFileSystem(m->fstype)) return "folder-remote";
      return IsRemovable(*m) ? "drive-removable-media" : "drive-harddisk";
    }
  }
  struct stat st;
  // stat follows symbolic links, so a link to a folder gets the folder icon. A path that cannot be
  // read is judged by its name alone.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return open ? "folder-open" : "folder";
  return MimeIconName(path);
}

}  // namespace shellns

// Answers the requests in uFlags one after another. The result is 0 on failure, 1 on success, or
// the image list handle when SHGFI_SYSICONINDEX is set. The attributes parameter is ignored, and a
// call without SHGFI_PIDL fails at once.
std::uintptr_t SHGetFileInfo(LPCITEMIDLIST pidl, DWORD, SHFILEINFO* psfi, UINT uFlags) {
  using namespace shellns;
  if (!(uFlags & SHGFI_PIDL) || !psfi) return 0;
  // Checks the whole list before any field is filled, so a malformed item leaves psfi untouched.
  for (LPCITEMIDLIST p = pidl; !IsEmptyList(p); p += ItemSize(p)) {
    Item it;
    if (!ReadItem(p, it)) return 0;
  }
  std::uintptr_t result = 1;
  if (uFlags & SHGFI_DISPLAYNAME) {
    std::shared_ptr<IShellFolder> desktop;
    SHGetDesktopFolder(&desktop);
    STRRET name;
    psfi->szDisplayName.clear();
    // The name in its folder, as the folder shows it.
    if (SUCCEEDED(desktop->GetDisplayNameOf(pidl, SHGDN_NORMAL, &name))) psfi->szDisplayName = name.cStr;
  }
  if (uFlags & SHGFI_TYPENAME) {
    AnsiString path;
    psfi->szTypeName.clear();
    struct stat st {};
    // An item without a path ends the call with 0 here; a display name may already be filled in,
    // but the icon is not looked up.
    if (!SHGetPathFromIDList(pidl, path)) return 0;
    const std::string native = ToNativePath(path);
    psfi->szTypeName = MimeComment(native, ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  }
  if (uFlags & SHGFI_SYSICONINDEX) {
    psfi->iIcon = IconIndex(IconNameOf(pidl, uFlags & SHGFI_OPENICON));
    // The same iIcon fits either list; without SHGFI_SMALLICON the caller gets the large one.
    SystemLists& s = Lists();
    result = reinterpret_cast<std::uintptr_t>((uFlags & SHGFI_SMALLICON) ? s.small : s.large);
  }
  return result;
}

namespace shelltest {
void UseIconTheme(bool on) { shellns::ThemeOn() = on; }
}  // namespace shelltest
