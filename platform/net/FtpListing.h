#pragma once
// Reading an FTP server's listings: the machine listing (MLSD) and the
// plain one (LIST) in its two common styles, Unix ("drwxr-xr-x 2 user group
// 4096 Jan 01 12:00 name") and DOS ("01-31-24  12:00PM  <DIR>  name").
// Whatever a server sends, a line is read or refused; numbers are read with
// bounds (a size past 18 digits, a day or a time out of range leave the
// size or the date untold), and nothing throws.
//
// A name is kept byte for byte: the server's bytes as file names are read
// (FromNativePath), so that using the name again sends the same bytes.

#include <string>
#include <vector>

#include "platform/net/WinInet.h"

// The listing's lines (CR LF or LF), without empty lines.
std::vector<std::string> FtpListingLines(const std::string& Body);
// One line of a machine listing: "type=dir;size=0;modify=20240101120000; name".
// False for the folder itself and its parent (by their type or by the names
// "." and ".."), for a name with a "/" (a path, no entry of the folder), and
// for a line without facts.
bool ParseFtpMlsdLine(const std::string& Line, TFtpFindData& Data);
// One line of a plain listing. False for a line that is neither style, and,
// as above, for "." and ".." and a name with a "/".
bool ParseFtpListLine(const std::string& Line, TFtpFindData& Data);
