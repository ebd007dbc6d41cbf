#pragma once
// Data objects: a set of clipboard formats, each a block of bytes, put on
// and taken from the desktop clipboard whole (OleSetClipboard,
// OleGetClipboard). On the desktop CF_TEXT is text, CF_HDROP is a
// text/uri-list (each path's raw bytes percent-encoded, CR LF after each
// line), and a registered format whose name is a MIME type is that type.
// Also the CF_HDROP block: a 20-byte header (offset of the names, point,
// non-client flag, wide flag) and the names, each ended by a 0, with a 0
// after the last.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/gui/Clipbrd.h"

class TDataObject {
public:
  void SetData(UINT Format, std::string Bytes) { formats_[Format] = std::move(Bytes); }
  // False when the object has no such format.
  bool GetData(UINT Format, std::string* Bytes) const;
  bool HasFormat(UINT Format) const { return formats_.count(Format) != 0; }
  std::vector<UINT> Formats() const;
  bool Empty() const { return formats_.empty(); }

private:
  std::map<UINT, std::string> formats_;
};

// Puts every format of the object on the clipboard at once (null empties
// it); false when the clipboard could not be opened or a format is
// unknown to it.
bool OleSetClipboard(const TDataObject* Data);
// The formats on the clipboard that the layer knows (CF_TEXT, CF_HDROP and
// the registered formats); null when the clipboard holds none of them.
std::unique_ptr<TDataObject> OleGetClipboard();

// The CF_HDROP block of names (1251 form) and back; decoding checks every
// offset against the block's size and fails on a block that is cut short.
std::string EncodeDropFiles(const std::vector<AnsiString>& Names);
bool DecodeDropFiles(const std::string& Block, std::vector<AnsiString>* Names);

// The text/uri-list of native paths ("file://" and the percent-encoded bytes,
// CR LF after each) and back: only file URLs of this machine count;
// comments and empty lines are passed over, a malformed line fails the
// whole list.
std::string EncodeUriList(const std::vector<std::string>& NativePaths);
bool DecodeUriList(const std::string& Text, std::vector<std::string>* NativePaths);
