// Files on the desktop clipboard.

#include "platform/shell/ShellClipboard.h"

#include "platform/gui/DataObject.h"

namespace shellops {

namespace {

// SetFileClipboard offers the same files in all three formats. GetFileClipboard tries this one
// first because it holds the cut mark and the list together; kUris holds only the list, with kKde
// giving its mark separately.
constexpr const char* kGnome = "x-special/gnome-copied-files";
constexpr const char* kKde = "application/x-kde-cutselection";
constexpr const char* kUris = "text/uri-list";

}  // namespace

bool SetFileClipboard(const std::vector<std::string>& NativePaths, bool Cut) {
  if (NativePaths.empty()) return false;
  std::string uris = EncodeUriList(NativePaths);
  // The desktop's own mark: the word, then one URL a line.
  std::string gnome = Cut ? "cut" : "copy";
  size_t at = 0;
  // Each URL must end in CRLF, since the step skips two bytes past it: "A\r\nB\r\n" gives
  // "copy\nA\nB", with no newline at the end.
  while (at < uris.size()) {
    const size_t end = uris.find("\r\n", at);
    gnome += "\n" + uris.substr(at, end - at);
    at = end + 2;
  }
  TDataObject data;
  data.SetData(RegisterClipboardFormat(kUris), uris);
  data.SetData(RegisterClipboardFormat(kGnome), gnome);
  data.SetData(RegisterClipboardFormat(kKde), Cut ? "1" : "0");
  return OleSetClipboard(&data);
}

bool GetFileClipboard(std::vector<std::string>* NativePaths, bool* Cut) {
  NativePaths->clear();
  *Cut = false;
  const auto data = OleGetClipboard();
  if (!data) return false;
  std::string bytes;
  if (data->GetData(RegisterClipboardFormat(kGnome), &bytes)) {
    // "copy" or "cut", then the URLs.
    const size_t nl = bytes.find('\n');
    const std::string word = bytes.substr(0, nl);
    // The npos test must precede the decoding: nl + 1 would wrap to 0 and the word itself would be
    // read as a URL.
    if ((word == "copy" || word == "cut") && nl != std::string::npos &&
        DecodeUriList(bytes.substr(nl + 1), NativePaths) && !NativePaths->empty()) {
      *Cut = word == "cut";
      return true;
    }
    // Drops whatever a rejected list left before the plain URI list is tried.
    NativePaths->clear();
  }
  if (!data->GetData(RegisterClipboardFormat(kUris), &bytes) || !DecodeUriList(bytes, NativePaths) ||
      NativePaths->empty()) {
    NativePaths->clear();
    return false;
  }
  // Only the first byte counts, so "1" with trailing bytes still means cut; without this format
  // the files are copied.
  if (data->GetData(RegisterClipboardFormat(kKde), &bytes)) *Cut = bytes.rfind('1', 0) == 0;
  return true;
}

bool PasteFiles(const std::string& TargetDir, const std::function<TConflictAnswer(const TConflict&)>& OnConflict,
                std::string* error) {
  std::vector<std::string> paths;
  bool cut = false;
  if (!GetFileClipboard(&paths, &cut)) {
    if (error) *error = "В буфере обмена нет файлов";
    return false;
  }
  TFileOperation op(cut ? TOpKind::Move : TOpKind::Copy);
  op.OnConflict = OnConflict;
  const bool ok = op.Execute(paths, TargetDir);
  if (!ok && error) *error = op.Cancelled() && op.ErrorText().empty() ? std::string() : op.ErrorText();
  // A failed or cancelled move keeps the clipboard, and so does a copy, so either can be pasted
  // again.
  if (ok && cut) OleSetClipboard(nullptr);  // the files are gone from where they were cut
  return ok;
}

}  // namespace shellops
