#pragma once
// FTP through internet handles: a session (with its agent name and
// time-outs), one connection to an FTP server per InternetConnect, kept
// open and reused by every command on it until it is closed, and the
// folder commands: the current folder, listing, rename, delete, remove and
// create folder. Names are 1251 inside; on the wire they are the server's
// bytes, read and written as file names are (UTF-8, a byte that is not
// UTF-8 kept reversibly), so every listed name can be used again.
//
// Each command runs on the connection's own thread. The calling thread
// waits through the session's waiter: by default it simply blocks; the
// interface thread sets one that keeps its message loop running, so the
// window paints while the server answers. Connect and receive time-outs
// bound every wait.
//
// On failure a call answers false (or null) and InternetLastError() and
// InternetLastResponseInfo() tell why, on the calling thread.

#include <cstdint>
#include <functional>

#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

using DWORD = std::uint32_t;

struct TInternetHandle;
using HINTERNET = TInternetHandle*;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_SERVICE_FTP = 1;
constexpr int INTERNET_DEFAULT_FTP_PORT = 21;
// Options of InternetSetOption (milliseconds).
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
// The default time-outs.
constexpr DWORD kInternetConnectTimeout = 15000;
constexpr DWORD kInternetReceiveTimeout = 30000;

// Error codes (InternetLastError).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
// The server refused the command: its reply is in InternetLastResponseInfo.
constexpr DWORD ERROR_INTERNET_EXTENDED_ERROR = 12003;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
// The command was abandoned (InternetCancelConnection).
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_LOGIN_FAILURE = 12015;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;

// One entry of a listing.
struct TFtpFindData {
  // The attribute bits of a folder and of a plain file.
  static constexpr DWORD kDirectory = 0x10;
  static constexpr DWORD kNormal = 0x80;
  bool IsDirectory() const { return (dwFileAttributes & kDirectory) != 0; }
  DWORD dwFileAttributes = 0;
  Int64 nFileSize = 0;
  TDateTime ftLastWriteTime = 0;  // 0: the server did not tell
  AnsiString cFileName;
};

// How a caller waits for a command: Wait runs until Done answers true;
// Wake is called from the connection's thread once the command has ended
// (so a Wait that sleeps until something happens wakes up).
struct TInternetWaiter {
  std::function<void(const std::function<bool()>& Done)> Wait;
  std::function<void()> Wake;
};

HINTERNET InternetOpen(const AnsiString& Agent, DWORD AccessType, const AnsiString& Proxy,
                       const AnsiString& ProxyBypass, DWORD Flags);
// The session's agent name.
AnsiString InternetAgent(HINTERNET Session);
// Time-outs of a session (for connections made afterwards) or of a
// connection.
bool InternetSetOption(HINTERNET Handle, DWORD Option, DWORD Value);
// The session's waiter, used by every later command of its connections;
// empty parts give the blocking wait back.
bool InternetSetWaiter(HINTERNET Session, TInternetWaiter Waiter);

// Connects and logs in (an empty user name logs in as "anonymous"); the
// current folder is then the one the server puts the user in.
HINTERNET InternetConnect(HINTERNET Session, const AnsiString& ServerName, int ServerPort,
                          const AnsiString& UserName, const AnsiString& Password, DWORD Service, DWORD Flags,
                          void* Context);
// Changes the current folder (absolute, or relative to the current one,
// ".." included) once the server has accepted it.
bool FtpSetCurrentDirectory(HINTERNET Connect, const AnsiString& Directory);
bool FtpGetCurrentDirectory(HINTERNET Connect, AnsiString& Directory);
// Lists the current folder and answers a find handle holding the entries
// that match SearchFile ("*.*" or "*": all) with the first in FindData;
// null with ERROR_NO_MORE_FILES for an empty folder. "." and ".." are left
// out.
HINTERNET FtpFindFirstFile(HINTERNET Connect, const AnsiString& SearchFile, TFtpFindData* FindData, DWORD Flags,
                           void* Context);
bool InternetFindNextFile(HINTERNET Find, TFtpFindData* FindData);
// Names relative to the current folder, or absolute. A name with a NUL, a
// CR or an LF (which no command carries whole), and "." or ".." (no entry),
// are refused with ERROR_INVALID_PARAMETER before anything is sent; so is
// such a folder for FtpSetCurrentDirectory ("..", the parent, allowed).
bool FtpRenameFile(HINTERNET Connect, const AnsiString& Existing, const AnsiString& New);
bool FtpDeleteFile(HINTERNET Connect, const AnsiString& FileName);
bool FtpRemoveDirectory(HINTERNET Connect, const AnsiString& Directory);
bool FtpCreateDirectory(HINTERNET Connect, const AnsiString& Directory);
// Abandons the command the connection is running (within a fraction of a
// second, whatever the server does) and every later one: each answers
// false with ERROR_INTERNET_OPERATION_CANCELLED. What is left to do with
// the connection is to close it. Given a session, it abandons so every
// connection of the session, the one being made (logging in) and those
// made later included. Meant for a caller that is going away while its
// command waits, from inside the waiter.
bool InternetCancelConnection(HINTERNET Handle);
// Closes any handle: a connection says goodbye to the server first
// (waiting as its commands do); a session closes the connections still
// open on it.
bool InternetCloseHandle(HINTERNET Handle);

DWORD InternetLastError();
// The server's last reply line for ERROR_INTERNET_EXTENDED_ERROR, else the
// reason in words (as the transfer library reports it).
AnsiString InternetLastResponseInfo();

// A folder path joined with a name, or the parent for "..": "/a" + "b" is
// "/a/b", "/a/b" + ".." is "/a", "/" + ".." is "/"; an absolute name stands
// for itself.
AnsiString FtpJoinPath(const AnsiString& Folder, const AnsiString& Name);
