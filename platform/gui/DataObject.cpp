// Data objects over the desktop clipboard, and the CF_HDROP and uri-list
// codecs.

#include "platform/gui/DataObject.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/detail/Layer.h"

namespace layer {

QString ClipboardMime(UINT format);

// Turns each offered type into a registered format holding its raw bytes. Null gives an empty
// object, not a null pointer. Plain text is left out here; OleGetClipboard adds it as CF_TEXT.
std::unique_ptr<TDataObject> DataObjectFromMime(const QMimeData* m) {
  auto data = std::make_unique<TDataObject>();
  if (!m) return data;
  for (const QString& mime : m->formats()) {
    if (mime == QStringLiteral("text/plain")) continue;
    const UINT format = RegisterClipboardFormat(AnsiString(mime.toLatin1().constData()));
    // The format must map back to the very same type name, since MimeFromDataObject uses that
    // mapping to write it out again. The Latin-1 conversion above can already change a name.
    if (ClipboardMime(format) != mime) continue;  // a private name of another form
    const QByteArray b = m->data(mime);
    std::string bytes(b.constData(), static_cast<size_t>(b.size()));
    if (mime == QStringLiteral("text/uri-list")) {
      // Read here, not through QUrl, which loses bytes that are not UTF-8.
      std::vector<std::string> paths;
      // A list that fails to decode or names no files gives no CF_HDROP, but its raw bytes are
      // still stored below under their own format.
      if (DecodeUriList(bytes, &paths) && !paths.empty()) {
        std::vector<AnsiString> names;
        for (const auto& p : paths) names.push_back(FromNativePath(p));
        data->SetData(CF_HDROP, EncodeDropFiles(names));
      }
    }
    data->SetData(format, std::move(bytes));
  }
  return data;
}

// The caller owns the result. A format that can't be converted is left out and the others still go
// through.
QMimeData* MimeFromDataObject(const TDataObject& Data) {
  auto* mime = new QMimeData;
  for (UINT format : Data.Formats()) {
    std::string bytes;
    Data.GetData(format, &bytes);
    QString type;
    if (format == CF_HDROP) {
      std::vector<AnsiString> names;
      if (!DecodeDropFiles(bytes, &names)) continue;
      std::vector<std::string> paths;
      for (const auto& n : names) paths.push_back(ToNativePath(n));
      bytes = EncodeUriList(paths);
      type = QStringLiteral("text/uri-list");
    } else if (format == CF_TEXT) {
      // Text ends at the first zero byte; without one, find gives npos and substr takes all of it.
      mime->setText(QString::fromStdU16String(AnsiToWide(bytes.substr(0, bytes.find('\0')))));
      continue;
    } else {
      type = ClipboardMime(format);
    }
    // CF_HDROP and a stored uri-list both end up as text/uri-list, and whichever comes first is
    // kept.
    if (type.isEmpty() || (type == QStringLiteral("text/uri-list") && mime->hasFormat(type))) continue;
    mime->setData(type, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  return mime;
}

}  // namespace layer

namespace {

// Five 32-bit fields of 4 bytes each; also the lowest name offset DecodeDropFiles accepts.
constexpr std::uint32_t kDropFilesHeader = 20;

// Low byte first: 20 becomes 14 00 00 00 in hex.
void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The caller makes sure that four bytes exist from `at`. The cast through unsigned char keeps a
// byte such as 0x80 from being sign-extended over the higher bits.
std::uint32_t GetU32(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
  return v;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A null Bytes only asks whether the format is there; when it isn't, Bytes is left untouched.
bool TDataObject::GetData(UINT Format, std::string* Bytes) const {
  auto it = formats_.find(Format);
  if (it == formats_.end()) return false;
  if (Bytes) *Bytes = it->second;
  return true;
}

std::vector<UINT> TDataObject::Formats() const {
  std::vector<UINT> out;
  for (const auto& [format, bytes] : formats_) out.push_back(format);
  return out;
}

// Each name ends in a zero and one more zero closes the list, so a single 4-byte name gives 20 + 5
// + 1 = 26 bytes. Names must not be empty, as an empty one reads as the end of the list.
std::string EncodeDropFiles(const std::vector<AnsiString>& Names) {
  std::string block;
  PutU32(block, kDropFilesHeader);  // offset of the names
  PutU32(block, 0);                 // point x, y
  PutU32(block, 0);
  PutU32(block, 0);  // non-client
  PutU32(block, 0);  // not wide
  for (const auto& name : Names) {
    block += name;
    block.push_back('\0');
  }
  block.push_back('\0');
  return block;
}

// On false, Names may still hold the names read before the error. An empty list is valid and gives
// true.
bool DecodeDropFiles(const std::string& Block, std::vector<AnsiString>* Names) {
  Names->clear();
  if (Block.size() < kDropFilesHeader + 1) return false;
  const std::uint32_t offset = GetU32(Block, 0);
  if (offset < kDropFilesHeader || offset >= Block.size() || GetU32(Block, 16) != 0) return false;
  size_t at = offset;
  for (;;) {
    if (at >= Block.size()) return false;  // no final 0
    const size_t end = Block.find('\0', at);
    if (end == std::string::npos) return false;
    if (end == at) return true;
    Names->push_back(Block.substr(at, end - at));
    at = end + 1;
  }
}

std::string EncodeUriList(const std::vector<std::string>& NativePaths) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const auto& path : NativePaths) {
    out += "file://";
    for (unsigned char c : path) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
          c == '-' || c == '_' || c == '.' || c == '~') {
        out.push_back(static_cast<char>(c));
      } else {
        out.push_back('%');
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
      }
    }
    out += "\r\n";
  }
  return out;
}

// One bad line fails the whole list, though paths decoded before it stay in NativePaths. Lines may
// end in LF or CR LF, and the last may have no ending.
bool DecodeUriList(const std::string& Text, std::vector<std::string>* NativePaths) {
  NativePaths->clear();
  size_t at = 0;
  while (at < Text.size()) {
    size_t end = Text.find('\n', at);
    if (end == std::string::npos) end = Text.size();
    std::string line = Text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string rest;
    if (line.rfind("file:///", 0) == 0) rest = line.substr(7);
    else if (line.rfind("file://localhost/", 0) == 0) rest = line.substr(16);
    else return false;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] != '%') {
        path.push_back(rest[i]);
        continue;
      }
      // Both digits must be present, so a line ending in "%4" is refused.
      if (i + 2 >= rest.size()) return false;
      const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
      if (hi < 0 || lo < 0) return false;
      path.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
    // An escaped zero (%00) would end the name early in a CF_HDROP block.
    if (path.find('\0') != std::string::npos) return false;
    NativePaths->push_back(path);
  }
  return true;
}

// Null Data just empties the clipboard. A format that fails makes the result false, but the rest
// are still placed.
bool OleSetClipboard(const TDataObject* Data) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  bool ok = true;
  if (Data) {
    for (UINT format : Data->Formats()) {
      std::string bytes;
      Data->GetData(format, &bytes);
      if (format == CF_HDROP) {
        // The desktop's form: a uri-list under its registered name.
        std::vector<AnsiString> names;
        if (!DecodeDropFiles(bytes, &names)) {
          ok = false;
          continue;
        }
        std::vector<std::string> paths;
        for (const auto& n : names) paths.push_back(ToNativePath(n));
        bytes = EncodeUriList(paths);
        format = RegisterClipboardFormat("text/uri-list");
      }
      HGLOBAL mem = GlobalAlloc(GHND, bytes.size());
      std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
      GlobalUnlock(mem);
      // On success the clipboard owns the memory; only a refused block is freed here.
      if (!SetClipboardData(format, mem)) {
        GlobalFree(mem);
        ok = false;
      }
    }
  }
  CloseClipboard();
  return ok;
}

// Null when the clipboard can't be opened or yields no format at all.
std::unique_ptr<TDataObject> OleGetClipboard() {
  layer::EnsureQt();
  QClipboard* clip = QGuiApplication::clipboard();
  const QMimeData* m = clip ? clip->mimeData() : nullptr;
  if (!m) return nullptr;
  if (!OpenClipboard(nullptr)) return nullptr;
  auto data = layer::DataObjectFromMime(m);
  if (HGLOBAL text = m->hasText() ? GetClipboardData(CF_TEXT) : nullptr)
    data->SetData(CF_TEXT, std::string(static_cast<const char*>(GlobalLock(text)), GlobalSize(text)));
  CloseClipboard();
  if (data->Empty()) return nullptr;
  return data;
}
