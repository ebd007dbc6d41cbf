// The clipboard over the desktop's, and dropped files.

#include "platform/gui/Clipbrd.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/detail/Layer.h"

// Keeps a process-wide clipboard state in front of Qt's clipboard and turns file drops into
// WM_DROPFILES messages. Between OpenClipboard and CloseClipboard, SetClipboardData gathers blocks
// in pending, and only the close converts them and hands them to the desktop together. Reading
// goes the other way: Read fetches the desktop's bytes, which GetClipboardData puts in a block the
// clipboard owns. TClipboard adds nested opening through a counter. Drops come in at
// HandleFileDrop, travel as an HDROP in a posted message and end with DragFinish.
struct HGLOBAL__ {
  std::string data;
  int locks = 0;
};

// The flags are ignored: a block is zero-filled and lockable whatever they say.
HGLOBAL GlobalAlloc(UINT, size_t bytes) {
  auto* g = new HGLOBAL__;
  g->data.assign(bytes, '\0');
  return g;
}
void* GlobalLock(HGLOBAL m) {
  if (!m) return nullptr;
  ++m->locks;
  return m->data.data();
}
// True means the block is still locked, so the last of balanced unlocks answers false; that is no
// error.
bool GlobalUnlock(HGLOBAL m) {
  if (!m || m->locks == 0) return false;
  return --m->locks > 0;
}
size_t GlobalSize(HGLOBAL m) { return m ? m->data.size() : 0; }
// Deletes whatever the lock count. A block accepted by SetClipboardData belongs to the clipboard
// and must not be passed here.
HGLOBAL GlobalFree(HGLOBAL m) {
  delete m;
  return nullptr;
}

namespace {

struct ClipState {
  std::map<UINT, AnsiString> names;  // private formats
  UINT next = 0xC000;
  bool open = false;
  bool emptied = false;
  std::map<UINT, std::unique_ptr<HGLOBAL__>> pending;  // set while open
  std::map<UINT, std::unique_ptr<HGLOBAL__>> read;     // handed out while open
};
// Created on first use and never deleted, so it stays usable while static objects are being
// destroyed.
ClipState& S() {
  static auto* s = new ClipState;
  return *s;
}

// A name that is a MIME type ("text/uri-list") is carried as that type, so
// other programs understand it.
bool IsMimeName(const AnsiString& name) {
  // The slash needs text on both sides: "text/html" passes, "/html" and "text/" do not. Spaces,
  // control characters and bytes from 0x7F up are refused too, so the name converts to Latin-1
  // unchanged.
  const auto slash = name.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == name.size()) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

// A name that is no MIME type is percent-encoded behind a prefix: "My Format" ends in
// "My%20Format". CF_TEXT and CF_UNICODETEXT are not in names and give an empty string, so callers
// treat them before coming here.
QString MimeOf(UINT format) {
  auto it = S().names.find(format);
  if (it == S().names.end()) return QString();
  if (IsMimeName(it->second)) return QString::fromLatin1(it->second.c_str());
  QByteArray enc = QUrl::toPercentEncoding(QString::fromStdU16String(AnsiToWide(it->second)));
  return QStringLiteral("application/x-vellumar-") + QString::fromLatin1(enc);
}

const QMimeData* Current() {
  layer::EnsureQt();
  QClipboard* c = QGuiApplication::clipboard();
  return c ? c->mimeData() : nullptr;
}

// Text for the desktop: every line break (CR LF, or CR alone) becomes the LF
// that the desktop's programs expect.
std::string ToLinuxBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
      continue;
    }
    out.push_back('\n');
    // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc" with no doubled break.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

// The same in place (the text only gets shorter).
void ToLinuxBreaksInPlace(std::string& text) {
  // The write position never passes the read position, so no unread byte is overwritten.
  std::size_t to = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      text[to++] = text[i];
      continue;
    }
    text[to++] = '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  text.resize(to);
}

// 1251 text as the UTF-8 the desktop's text is carried in, written once into
// the block the desktop keeps: a large copy costs its size once more, not
// the four times a detour through UTF-16 costs.
QByteArray AnsiToUtf8Block(std::string_view text) {
  // The first pass only measures: "A", a Cyrillic letter and the euro sign take 1 + 2 + 3 = 6
  // bytes. Its ranges must match those of the writing pass below, because the block is allocated
  // to exactly this size and left uninitialized.
  std::size_t size = 0;
  for (char c : text) {
    const char32_t u = cp1251::ToUnicode(static_cast<unsigned char>(c));
    size += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
  }
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  char* p = out.data();
  for (char c : text) {
    const char32_t u = cp1251::ToUnicode(static_cast<unsigned char>(c));
    if (u < 0x80) {
      *p++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *p++ = static_cast<char>(0xC0 | (u >> 6));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      *p++ = static_cast<char>(0xE0 | (u >> 12));
      *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The bytes of a format on the desktop clipboard, false when absent.
bool Read(UINT format, std::string& out) {
  const QMimeData* m = Current();
  if (!m) return false;
  if (format == CF_TEXT) {
    if (!m->hasText()) return false;
    out = WideToAnsi(m->text().toStdU16String());
    // Callers of the Windows interface expect the terminator inside the block; AsText cuts it off
    // again.
    out.push_back('\0');
    return true;
  }
  if (format == CF_UNICODETEXT) {
    if (!m->hasText()) return false;
    // The terminator counts as a character: "Hi" gives three units, 6 bytes.
    const std::u16string w = m->text().toStdU16String() + u'\0';
    out.assign(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(char16_t));
    return true;
  }
  QString mime = MimeOf(format);
  if (mime.isEmpty() || !m->hasFormat(mime)) return false;
  QByteArray b = m->data(mime);
  out.assign(b.constData(), static_cast<size_t>(b.size()));
  return true;
}

}  // namespace

namespace layer {
// The MIME type a format is carried under ("" for one not registered).
QString ClipboardMime(UINT format) { return MimeOf(format); }
}  // namespace layer

// The search ignores case, and the spelling registered first is kept; it is the one MimeOf builds
// the MIME type from. An empty name gives 0, which is never a registered number.
UINT RegisterClipboardFormat(const AnsiString& name) {
  if (name.empty()) return 0;
  for (auto& [id, n] : S().names)
    if (AnsiSameText(n, name)) return id;
  UINT id = S().next++;
  S().names[id] = name;
  return id;
}

AnsiString GetClipboardFormatName(UINT format) {
  auto it = S().names.find(format);
  return it == S().names.end() ? AnsiString() : it->second;
}

bool OpenClipboard(HWND) {
  layer::EnsureQt();
  auto& s = S();
  // Opening does not nest here; a second open fails until the close. TClipboard does the counting
  // for nested use.
  if (s.open) return false;
  s.open = true;
  s.emptied = false;
  s.pending.clear();
  s.read.clear();
  return true;
}

bool EmptyClipboard() {
  auto& s = S();
  if (!s.open) return false;
  // Only noted here: the desktop's clipboard is replaced when CloseClipboard runs.
  s.emptied = true;
  s.pending.clear();
  return true;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL mem) {
  auto& s = S();
  if (!s.open || !mem) return nullptr;
  // Other formats have no MIME type to be carried under. On a null answer the block still belongs
  // to the caller.
  if (format != CF_TEXT && format != CF_UNICODETEXT && !s.names.count(format)) return nullptr;
  s.pending[format].reset(mem);
  return mem;
}

HGLOBAL GetClipboardData(UINT format) {
  auto& s = S();
  if (!s.open) return nullptr;
  // Blocks set since the open come before the desktop's content, so a program reads back what it
  // has just put in.
  auto p = s.pending.find(format);
  if (p != s.pending.end()) return p->second.get();
  std::string bytes;
  if (!Read(format, bytes)) return nullptr;
  auto g = std::make_unique<HGLOBAL__>();
  g->data = std::move(bytes);
  HGLOBAL h = g.get();
  s.read[format] = std::move(g);
  return h;
}

bool IsClipboardFormatAvailable(UINT format) {
  auto& s = S();
  if (s.open && s.pending.count(format)) return true;
  std::string dummy;
  const QMimeData* m = Current();
  if (!m) return false;
  if (format == CF_TEXT || format == CF_UNICODETEXT) return m->hasText();
  QString mime = MimeOf(format);
  return !mime.isEmpty() && m->hasFormat(mime);
}

bool CloseClipboard() {
  auto& s = S();
  if (!s.open) return false;
  // An open that only read leaves the desktop's clipboard alone. Emptied with nothing set, it
  // publishes an empty QMimeData, which clears the clipboard; with blocks set, these replace the
  // whole content, even without EmptyClipboard.
  if (s.emptied || !s.pending.empty()) {
    auto* mime = new QMimeData;
    // Each block goes as soon as the desktop's copy of it is made, so that
    // a large text is held at most twice beside the other blocks.
    const bool unicode = s.pending.count(CF_UNICODETEXT) != 0;
    for (auto& [fmt, mem] : s.pending) {
      if (fmt == CF_TEXT) {
        // The Unicode text, when given too, is the text.
        if (unicode) continue;
        std::string bytes = std::move(mem->data);
        mem.reset();
        // The text ends at its first NUL; bytes after it in an oversized block are not published.
        size_t nul = bytes.find('\0');
        if (nul != std::string::npos) bytes.resize(nul);
        ToLinuxBreaksInPlace(bytes);
        mime->setData(QStringLiteral("text/plain"), AnsiToUtf8Block(bytes));
        continue;
      }
      std::string bytes = std::move(mem->data);
      mem.reset();
      if (fmt == CF_UNICODETEXT) {
        // Copied into real char16_t units, a stray odd byte at the end being left out. Six bytes
        // holding "Hi" and a terminator make three units, cut to two; without a terminator find
        // answers npos and min keeps the full length.
        std::u16string w(bytes.size() / sizeof(char16_t), u'\0');
        std::memcpy(w.data(), bytes.data(), w.size() * sizeof(char16_t));
        w.resize(std::min(w.size(), w.find(u'\0')));
        // The line breaks are changed in UTF-8, where CR and LF are single bytes that occur in no
        // longer sequence.
        mime->setText(QString::fromStdU16String(Utf8ToWide(ToLinuxBreaks(WideToUtf8(w)))));
      } else {
        mime->setData(MimeOf(fmt), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      }
    }
    // Qt's clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
  }
  s.open = false;
  s.emptied = false;
  s.pending.clear();
  s.read.clear();
  return true;
}

// ---------------------------------------------------------------------------
// TClipboard

TClipboard* Clipboard() {
  static auto* c = new TClipboard;
  return c;
}

void TClipboard::Open() {
  // Only the outermost Open touches the clipboard. When that fails the counter goes back to 0, so
  // a later Open tries again.
  if (openCount_++ == 0 && !OpenClipboard(nullptr)) {
    openCount_ = 0;
    throw Exception("Cannot open clipboard");
  }
}

void TClipboard::Close() {
  // A Close without an Open is ignored and cannot drive the counter below zero.
  if (openCount_ == 0) return;
  if (--openCount_ == 0) CloseClipboard();
}

// Inside an outer Open the inner Close only lowers the counter, and the clearing takes effect at
// the outer Close.
void TClipboard::Clear() {
  Open();
  EmptyClipboard();
  Close();
}

AnsiString TClipboard::AsText() const {
  std::string b = GetBuffer(CF_TEXT);
  size_t nul = b.find('\0');
  if (nul != std::string::npos) b.resize(nul);
  return b;
}

void TClipboard::SetAsText(const AnsiString& text) {
  std::string b = text;
  b.push_back('\0');
  SetBuffer(CF_TEXT, b);
}

WideString TClipboard::AsWideText() const {
  std::string b = GetBuffer(CF_UNICODETEXT);
  WideString w(b.size() / sizeof(char16_t), u'\0');
  std::memcpy(w.data(), b.data(), w.size() * sizeof(char16_t));
  w.resize(std::min(w.size(), w.find(u'\0')));
  return w;
}

void TClipboard::SetAsWideText(const WideString& text) {
  const WideString w = text + u'\0';
  SetBuffer(CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(char16_t)));
}

std::string TClipboard::GetBuffer(UINT format) const {
  // Opening changes the counter, though reading leaves the object the same to its caller.
  auto* self = const_cast<TClipboard*>(this);
  self->Open();
  std::string out;
  // Copied out before Close, which frees the clipboard's blocks.
  if (HGLOBAL g = GetClipboardData(format)) out = g->data;
  self->Close();
  return out;
}

void TClipboard::SetBuffer(UINT format, const std::string& bytes) {
  Open();
  // Balances the Open on every way out, the exceptions included.
  ScopeGuard close([this] { Close(); });
  // A count of 1 means this call did the opening and replaces the content. Within a caller's own
  // Open the formats add up: Open, SetAsText, SetBuffer, Close publishes both.
  if (openCount_ == 1) EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
  GlobalUnlock(g);
  if (!SetClipboardData(format, g)) {
    GlobalFree(g);
    throw Exception("Cannot set clipboard data");
  }
}

// ---------------------------------------------------------------------------
// Dropped files

struct HDROP__ {
  std::vector<AnsiString> files;
  TPoint pt;
  bool inClient = true;
};

// acceptFiles is what HandleFileDrop asks; the widget must accept drops as well, or Qt sends it no
// drag events.
void DragAcceptFiles(HWND hwnd, bool accept) {
  if (!IsWindow(hwnd)) return;
  hwnd->acceptFiles = accept;
  if (accept) hwnd->exStyle |= WS_EX_ACCEPTFILES;
  else hwnd->exStyle &= ~WS_EX_ACCEPTFILES;
  if (hwnd->widget) hwnd->widget->setAcceptDrops(accept);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size) {
  if (!drop) return 0;
  if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const AnsiString& f = drop->files[index];
  if (buf && size > 0) {
    // One byte is kept for the terminator: "report.txt" with size 5 copies "repo" and answers 4.
    // The test for size > 0 keeps size - 1 from wrapping round.
    size_t n = std::min<size_t>(f.size(), size - 1);
    std::memcpy(buf, f.data(), n);
    buf[n] = '\0';
    return static_cast<UINT>(n);
  }
  return static_cast<UINT>(f.size());
}

AnsiString DragQueryFileName(HDROP drop, UINT index) {
  if (!drop || index >= drop->files.size()) return {};
  return drop->files[index];
}

bool DragQueryPoint(HDROP drop, TPoint* pt) {
  if (!drop || !pt) return false;
  *pt = drop->pt;
  return drop->inClient;
}

// Whoever handles WM_DROPFILES calls this once; the handle is invalid afterwards.
void DragFinish(HDROP drop) { delete drop; }

namespace layer {

// Called by the input filter for drag events over a window that accepts
// files; true when the event was taken.
bool HandleOleDrop(HWND hwnd, QEvent* e);

void PostDropFiles(HWND hwnd, const std::vector<AnsiString>& files, TPoint clientPt) {
  auto* drop = new HDROP__;
  drop->files = files;
  drop->pt = clientPt;
  drop->inClient = clientPt.X >= 0 && clientPt.Y >= 0 && clientPt.X < hwnd->clientRect.Width() &&
                   clientPt.Y < hwnd->clientRect.Height();
  // From here the receiver of the message owns the HDROP. Posting lets the drop event finish
  // before the program handles the files.
  PostMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

bool HandleFileDrop(HWND hwnd, QEvent* e) {
  if (HandleOleDrop(hwnd, e)) return true;
  if (!hwnd->acceptFiles) return false;
  if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
    auto* d = static_cast<QDropEvent*>(e);
    bool local = false;
    // One local file among the URLs is enough to accept the drag; a drag of web links alone is
    // refused.
    if (d->mimeData() && d->mimeData()->hasUrls())
      for (const QUrl& u : d->mimeData()->urls()) local |= u.isLocalFile();
    if (local) d->acceptProposedAction();
    else d->ignore();
    return true;
  }
  if (e->type() == QEvent::Drop) {
    auto* d = static_cast<QDropEvent*>(e);
    // The list is read here, not through QUrl, which loses the bytes of
    // names that are not UTF-8.
    std::vector<AnsiString> files;
    if (d->mimeData() && d->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) {
      const QByteArray b = d->mimeData()->data(QStringLiteral("text/uri-list"));
      std::vector<std::string> paths;
      if (DecodeUriList(std::string(b.constData(), static_cast<size_t>(b.size())), &paths))
        for (const auto& p : paths) files.push_back(FromNativePath(p));
    }
    if (files.empty()) {
      d->ignore();
      // A refused drop still counts as handled, so the filter does not pass it on.
      return true;
    }
    // From the widget's coordinates to the client area's: a drop at (30, 50) with the client area
    // starting at (4, 24) gives (26, 26).
    QPoint p = d->position().toPoint() - QPoint(hwnd->clientRect.Left, hwnd->clientRect.Top);
    d->acceptProposedAction();
    PostDropFiles(hwnd, files, {p.x(), p.y()});
    return true;
  }
  return false;
}

}  // namespace layer
