// FTP handles against a real server on 127.0.0.1: the folder commands on
// one connection, QUIT on close, failures that leave the connection
// usable, odd names, the LIST fallback and the time-outs.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/net/WinInet.h"
#include "tests/platform/net/FtpTestServer.h"

namespace {

// Drives the FTP calls through session and connection handles and checks each step from two sides:
// the result with the error left in InternetLastError, and what the server holds on disk or wrote
// in its log. Apart from the path cases just below, tests share a fixture that starts a fresh
// server, opens a session and hangs one connection under it. Time-outs and a waiter are set on the
// session before connecting, so the login runs under them too. Files put under the server's root
// serve as plain content and, with certain names, make the server drop, stall or replace a
// listing, so they are laid down before the folder is listed.
TEST(FtpJoinPath, NamesFoldersAndParents) {
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/", "a", "/a"},       {"/a", "b", "/a/b"},  {"/a/", "b", "/a/b"}, {"/a/b", "..", "/a"},
      {"/a", "..", "/"},      {"/", "..", "/"},     {"/a", ".", "/a"},    {"/a", "/x/y", "/x/y"},
      {"", "a", "/a"},        {"/a b", "#c", "/a b/#c"},
  };
  // The parent of "/a/b" is "/a", while the root is its own parent. A name that starts with a
  // slash replaces the folder, so "/a" with "/x/y" gives "/x/y", and an empty folder counts as the
  // root.
  for (const auto& c : cases) EXPECT_EQ(FtpJoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

class WinInetTest : public testing::Test {
protected:
  // The body runs before the members are destroyed, so the handles are closed while the server
  // still lives. The connection goes before the session it was made from. A test that closes the
  // connection itself must set it to null, or it would be closed twice here.
  ~WinInetTest() override {
    if (connection) InternetCloseHandle(connection);
    if (session) InternetCloseHandle(session);
  }
  // Both time-outs are in milliseconds. Call it at most once in a test: the handle is overwritten,
  // and the destructor closes only the last one.
  HINTERNET Open(DWORD ConnectTimeout = 5000, DWORD ReceiveTimeout = 5000) {
    session = InternetOpen("Stelvane FTP", INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0);
    EXPECT_NE(session, nullptr);
    InternetSetOption(session, INTERNET_OPTION_CONNECT_TIMEOUT, ConnectTimeout);
    InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, ReceiveTimeout);
    return session;
  }
  // Opens a session with the default time-outs only when the test has not made its own. A failed
  // login leaves connection null, so a test may simply call this again on the same session.
  bool Connect(const char* password = "secret") {
    if (!session) Open();
    connection = InternetConnect(session, "127.0.0.1", server.Port(), "user", password, INTERNET_SERVICE_FTP, 0,
                                 nullptr);
    return connection != nullptr;
  }
  // The current folder's entries: name -> (folder bit, size).
  std::map<AnsiString, std::pair<bool, Int64>> List() {
    std::map<AnsiString, std::pair<bool, Int64>> out;
    TFtpFindData d;
    HINTERNET find = FtpFindFirstFile(connection, "*.*", &d, 0, nullptr);
    // A null handle is right only for an empty folder, which is told by ERROR_NO_MORE_FILES.
    // Another error fails the test instead of passing for an empty folder.
    if (!find) {
      EXPECT_EQ(InternetLastError(), ERROR_NO_MORE_FILES) << InternetLastResponseInfo();
      return out;
    }
    // The first call has already filled d, so the entry is stored before the next one is asked
    // for. Entries of the same name fall together in the map, so its size counts distinct names.
    do {
      out[d.cFileName] = {d.IsDirectory(), d.nFileSize};
      // An untold date is 0 and fails here, so this helper suits only listings that date every
      // file. Folders are let off.
      if (!d.IsDirectory()) {
        EXPECT_GT(d.ftLastWriteTime, 40000.0) << d.cFileName;  // after 2009
      }
    } while (InternetFindNextFile(find, &d));
    // The walk must stop at the end of the listing, not at an error halfway.
    EXPECT_EQ(InternetLastError(), ERROR_NO_MORE_FILES);
    InternetCloseHandle(find);
    return out;
  }
  AnsiString Current() {
    AnsiString dir;
    EXPECT_TRUE(FtpGetCurrentDirectory(connection, dir));
    return dir;
  }

  // Declared first and so destroyed last, after the destructor has closed both handles.
  FtpTestServer server;
  HINTERNET session = nullptr;
  HINTERNET connection = nullptr;
};

TEST_F(WinInetTest, FolderCommandsRunOnOneConnectionThatSaysGoodbyeOnClose) {
  server.MakeFolder("docs");
  server.MakeFile("docs/a.txt", "hello");
  server.MakeFile("b.php", "<?php");
  Open();
  EXPECT_EQ(InternetAgent(session), "Stelvane FTP");
  // The waiter runs on this thread and is woken once per command.
  std::atomic<int> waits{0}, wakes{0};
  // Set before connecting, so that the login is counted as well. The first function must not
  // return until Done() is true; the second only counts, since the loop polls every millisecond.
  InternetSetWaiter(session, {[&](const std::function<bool()>& Done) {
                                ++waits;
                                while (!Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                              },
                              [&] { ++wakes; }});
  ASSERT_TRUE(Connect()) << InternetLastResponseInfo();
  EXPECT_EQ(Current(), "/");
  auto top = List();
  // Stops the test on a wrong count, because top["docs"] below would quietly add a missing key.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_TRUE(top["docs"].first);
  EXPECT_FALSE(top["b.php"].first);
  EXPECT_EQ(top["b.php"].second, 5);

  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "docs")) << InternetLastResponseInfo();
  EXPECT_EQ(Current(), "/docs");
  EXPECT_EQ(List().count("a.txt"), 1u);
  ASSERT_TRUE(FtpCreateDirectory(connection, "new")) << InternetLastResponseInfo();
  EXPECT_TRUE(server.Exists("docs/new"));
  ASSERT_TRUE(FtpRenameFile(connection, "new", "renamed")) << InternetLastResponseInfo();
  EXPECT_FALSE(server.Exists("docs/new"));
  EXPECT_TRUE(server.Exists("docs/renamed"));
  ASSERT_TRUE(FtpDeleteFile(connection, "a.txt")) << InternetLastResponseInfo();
  ASSERT_TRUE(FtpRemoveDirectory(connection, "renamed")) << InternetLastResponseInfo();
  EXPECT_TRUE(List().empty());
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, ".."));
  EXPECT_EQ(Current(), "/");
  EXPECT_EQ(List().size(), 2u);
  EXPECT_EQ(waits.load(), wakes.load());
  // The login, four listings and six folder commands make eleven, so the bound holds whether or
  // not asking for the current folder needs a wait.
  EXPECT_GE(waits.load(), 10);

  EXPECT_EQ(server.Count("CONNECT"), 1) << server.Log();
  // No QUIT yet, so the one found below can only come from closing the handle.
  EXPECT_EQ(server.Count("QUIT"), 0);
  EXPECT_TRUE(InternetCloseHandle(connection));
  connection = nullptr;
  // The server is another process and may log the command a little after the close returns, hence
  // a wait of up to two seconds (100 tries of 20 ms).
  EXPECT_TRUE(server.WaitFor("QUIT")) << server.Log();
  // The address of a local variable stands for a handle that was never given out.
  EXPECT_FALSE(InternetCloseHandle(reinterpret_cast<HINTERNET>(&waits)));
  EXPECT_EQ(InternetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WinInetTest, RefusedPortUnknownHostAndWrongPasswordAreToldApart) {
  // A port nobody listens on: bound, then closed again.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, which lets the kernel pick a free one; getsockname then reads back
  // which.
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  Open(3000, 3000);
  EXPECT_EQ(InternetConnect(session, "127.0.0.1", ntohs(a.sin_port), "user", "secret", INTERNET_SERVICE_FTP, 0, nullptr),
            nullptr);
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  // The top-level name "invalid" is reserved and never resolves, so this does not hang on the
  // machine's network.
  EXPECT_EQ(InternetConnect(session, "no-such-host.invalid", 21, "", "", INTERNET_SERVICE_FTP, 0, nullptr), nullptr);
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_NAME_NOT_RESOLVED);
  EXPECT_FALSE(Connect("wrong"));
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_LOGIN_FAILURE);
  // The session still serves.
  EXPECT_TRUE(Connect()) << InternetLastResponseInfo();
}

TEST_F(WinInetTest, RefusedCommandsSayWhyAndLeaveTheConnectionUsable) {
  server.MakeFolder("full");
  server.MakeFile("full/inside.txt");
  server.MakeFile("a.txt", "a");
  server.MakeFile("b.txt", "bb");
  ASSERT_TRUE(Connect());
  // A name that is taken is not replaced.
  EXPECT_FALSE(FtpRenameFile(connection, "a.txt", "b.txt"));
  // This code means that the server itself answered with a refusal, whose text
  // InternetLastResponseInfo then holds.
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_NE(InternetLastResponseInfo().find("exists"), AnsiString::npos) << InternetLastResponseInfo();
  // The two files differ in length for this check: a size of 1 would mean that a.txt had taken the
  // place of b.txt.
  EXPECT_EQ(List()["b.txt"].second, 2);
  // A folder with something in it stays.
  EXPECT_FALSE(FtpRemoveDirectory(connection, "full"));
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_EXTENDED_ERROR);
  EXPECT_EQ(InternetLastResponseInfo().substr(0, 3), "550") << InternetLastResponseInfo();
  EXPECT_TRUE(server.Exists("full/inside.txt"));
  EXPECT_FALSE(FtpDeleteFile(connection, "missing"));
  EXPECT_FALSE(FtpRenameFile(connection, "missing", "x"));
  // A folder that is not there leaves the current one.
  EXPECT_FALSE(FtpSetCurrentDirectory(connection, "nowhere"));
  EXPECT_EQ(Current(), "/");
  // Names the protocol cannot carry.
  EXPECT_FALSE(FtpCreateDirectory(connection, "a\r\nDELE b.txt"));
  EXPECT_EQ(InternetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(FtpCreateDirectory(connection, ""));
  EXPECT_TRUE(server.Exists("b.txt"));
  // The folder "full", a.txt and b.txt: the refused commands neither added nor removed an entry.
  EXPECT_EQ(List().size(), 3u);
  EXPECT_EQ(server.Count("CONNECT"), 1) << server.Log();
}

TEST_F(WinInetTest, OddNamesRoundTrip) {
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt";  // UTF-8
  const std::string raw = "caf\xE9";  // not UTF-8
  const std::string names[] = {"a b.txt", "#hash", " lead", cyrillic, raw, std::string(200, 'n'), "100%"};
  for (const std::string& n : names) server.MakeFile(n);
  server.MakeFolder("with blank");
  ASSERT_TRUE(Connect());
  const auto listed = List();
  // One more than the names, for the folder "with blank".
  ASSERT_EQ(listed.size(), std::size(names) + 1);
  // Listed names come in the program's ANSI code page, so the UTF-8 name from the disk is expected
  // converted.
  EXPECT_EQ(listed.count(Utf8ToAnsi("Привет.txt")), 1u);
  // Each listed name, used again, reaches the same file.
  for (const auto& [name, info] : listed) {
    if (info.first) continue;
    ASSERT_TRUE(FtpRenameFile(connection, name, name + "~")) << name << ": " << InternetLastResponseInfo();
  }
  // Looked up by the original bytes: a name changed on its way through the listing and back would
  // have missed its file or made another.
  for (const std::string& n : names) EXPECT_TRUE(server.Exists(n + "~")) << n;
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "with blank")) << InternetLastResponseInfo();
  ASSERT_TRUE(FtpCreateDirectory(connection, "#1"));
  EXPECT_TRUE(server.Exists("with blank/#1"));
}

TEST_F(WinInetTest, AServerWithoutMachineListingsIsReadFromItsPlainListing) {
  server.MakeFolder("sub");
  // The marker is an ordinary file too and is listed with the others, which makes three entries.
  server.MakeFile("no-mlsd");
  server.MakeFile("two words.txt", "12345678");
  ASSERT_TRUE(Connect());
  auto l = List();
  ASSERT_EQ(l.size(), 3u) << server.Log();
  EXPECT_TRUE(l["sub"].first);
  EXPECT_EQ(l["two words.txt"], std::make_pair(false, Int64{8}));
  // Shows that the entries came through LIST and not from a machine listing.
  EXPECT_GE(server.Count("LIST"), 1);
}

TEST_F(WinInetTest, ADroppedListingAndASlowServerAreReportedAndTheConnectionServesAgain) {
  server.MakeFolder("drop");
  server.MakeFile("drop/drop-here");
  server.MakeFolder("slow");
  server.MakeFile("slow/slow-here");
  server.MakeFile("top.txt");
  // A short receive time-out of one second, so that the slow folder runs into it.
  Open(2000, 1000);
  ASSERT_TRUE(Connect());
  TFtpFindData d;
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "drop"));
  EXPECT_EQ(FtpFindFirstFile(connection, "*.*", &d, 0, nullptr), nullptr);
  // A listing cut off midway is an error, neither a short listing nor an empty folder.
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_CONNECTION_ABORTED) << InternetLastResponseInfo();
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "..")) << InternetLastResponseInfo();
  EXPECT_EQ(List().size(), 3u);

  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "/slow"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FtpFindFirstFile(connection, "*.*", &d, 0, nullptr), nullptr);
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_TIMEOUT) << InternetLastResponseInfo();
  // Far above the one-second time-out, to allow for a loaded machine, yet low enough to catch a
  // call that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Once the server is free again the next command reaches it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "/")) << InternetLastResponseInfo();
  EXPECT_EQ(List().size(), 3u);
}

// A server's own listing, however odd, is read on the connection's thread
// without ending the program: numbers past their bounds leave a size or a
// date untold, and every name reaches its own file again.
TEST_F(WinInetTest, AHostileListingIsReadAndItsNamesReachTheirFiles) {
  server.MakeFolder("odd");
  // The file's content is what the server sends as the listing of this folder. The first two lines
  // name files that do not exist; the last two differ only in a leading blank and in their sizes,
  // 5 and 7.
  server.MakeFile("odd/listing-here",
                  "01-31-24  12:00PM  99999999999999999999 name\r\n"
                  "-rw-r--r--    1 user     group           3 Dec 99999999999 12:00 day.txt\r\n"
                  "-rw-r--r--    1 user     group           5 Feb 29  2024  leading space.php\r\n"
                  "-rw-r--r--    1 user     group           7 Feb 29  2024 leading space.php\r\n");
  server.MakeFile("odd/ leading space.php");
  server.MakeFile("odd/leading space.php");
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "odd"));
  // Walked by hand because day.txt has a date past its bounds, which is read as 0 and would fail
  // the date check in List().
  std::map<AnsiString, std::pair<bool, Int64>> listed;
  TFtpFindData d;
  HINTERNET find = FtpFindFirstFile(connection, "*.*", &d, 0, nullptr);
  ASSERT_NE(find, nullptr) << InternetLastResponseInfo();
  do listed[d.cFileName] = {d.IsDirectory(), d.nFileSize};
  while (InternetFindNextFile(find, &d));
  InternetCloseHandle(find);
  EXPECT_EQ(listed.size(), 4u) << server.Log();
  EXPECT_EQ(listed.count("name"), 1u);
  EXPECT_EQ(listed.count("day.txt"), 1u);
  ASSERT_EQ(listed.count(" leading space.php"), 1u);
  // Size 5 belongs to the line with the two blanks, so the name with the leading blank was paired
  // with its own entry.
  EXPECT_EQ(listed.at(" leading space.php").second, 5);
  ASSERT_TRUE(FtpDeleteFile(connection, " leading space.php")) << InternetLastResponseInfo();
  EXPECT_FALSE(server.Exists("odd/ leading space.php"));
  EXPECT_TRUE(server.Exists("odd/leading space.php"));
}

// What a server lists is never a way to another file: "." and ".." (of any
// type) and paths are no entries, and a name no command carries whole (a
// NUL or a CR inside, an escaped one too) is refused by every command
// before anything is sent, so that none reaches the file named by its start.
TEST_F(WinInetTest, AListedNameNoCommandCarriesWholeReachesNoOtherFile) {
  server.MakeFolder("top/sub");
  server.MakeFile("top/sub/keep");
  server.MakeFile("top/up.txt");
  // An array and not a pointer, so that sizeof counts past the NUL inside; only the closing NUL is
  // taken off below. The files carry a modify fact because List() asks for a date.
  const char listing[] = "type=dir; ..\r\n"
                         "type=dir; .\r\n"
                         "type=cdir; .\r\n"
                         "type=file;size=1; ../up.txt\r\n"
                         "type=file;size=1;modify=20240101120000; keep\r\n"
                         "type=file;size=1;modify=20240101120000; keep\0evil.txt\r\n"
                         "type=dir; keep\revil\r\n";
  server.MakeFile("top/sub/mlsd-here", std::string(listing, sizeof listing - 1));
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "top/sub"));
  // The length is given because the NUL would otherwise end the name at "keep": 4 + 1 + 8 = 13
  // bytes.
  const AnsiString nul("keep\0evil.txt", 13), cr = "keep\revil";
  const auto listed = List();
  // Of the seven lines, the three with dots alone and the one with a path are dropped.
  EXPECT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed.count("keep"), 1u);
  EXPECT_EQ(listed.count(nul), 1u);
  EXPECT_EQ(listed.count(cr), 1u);
  // The folder change must stay last, since the loop below finds it by its position. Rename stands
  // here twice, with the name as source and as target; the source "keep" exists, so only the
  // target can be at fault.
  const std::function<bool(const AnsiString&)> commands[] = {
      [&](const AnsiString& n) { return FtpDeleteFile(connection, n); },
      [&](const AnsiString& n) { return FtpRemoveDirectory(connection, n); },
      [&](const AnsiString& n) { return FtpCreateDirectory(connection, n); },
      [&](const AnsiString& n) { return FtpRenameFile(connection, n, "renamed"); },
      [&](const AnsiString& n) { return FtpRenameFile(connection, "keep", n); },
      [&](const AnsiString& n) { return FtpSetCurrentDirectory(connection, n); },
  };
  // The literals are split after \x98 because a hex escape would swallow the hex digits that
  // follow it.
  const AnsiString refused[] = {nul, cr, "keep\x98" "000000evil.txt", "keep\x98" "00000D", ".", ".."};
  for (const AnsiString& name : refused) {
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      // The folder itself and its parent are folders to go to, nothing else.
      if ((name == "." || name == "..") && i + 1 == std::size(commands)) continue;
      EXPECT_FALSE(commands[i](name)) << AnsiToUtf8(name) << ", command " << i;
      EXPECT_EQ(InternetLastError(), ERROR_INVALID_PARAMETER) << AnsiToUtf8(name) << ", command " << i;
    }
  }
  EXPECT_EQ(Current(), "/top/sub");
  EXPECT_TRUE(server.Exists("top/sub/keep"));
  EXPECT_TRUE(server.Exists("top/up.txt"));
  // The server's log proves that the refusals were made on this side, before a command went out.
  for (const char* sent : {"DELE", "RMD", "MKD", "RNFR", "RNTO"}) EXPECT_EQ(server.Count(sent), 0) << sent;
  EXPECT_EQ(server.Count("CONNECT"), 1) << server.Log();
}

// A command that waits for a server that never answers is abandoned at
// once by a cancel from another thread, long before the time-out.
TEST_F(WinInetTest, ACancelEndsACommandTheServerNeverAnswers) {
  server.MakeFolder("stall");
  server.MakeFile("stall/stall-here");
  // A receive time-out of 60 seconds, so that an end within 30 can only come from the cancel.
  Open(5000, 60000);
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(FtpSetCurrentDirectory(connection, "stall"));
  std::atomic<bool> listed{false};
  // The log shows when the command has reached the server; the further 300 ms make sure that the
  // listing is truly waiting and does not end by itself.
  std::thread canceller([&] {
    while (server.Count("MLSD") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(listed.load());
    EXPECT_TRUE(InternetCancelConnection(connection));
  });
  const auto start = std::chrono::steady_clock::now();
  TFtpFindData d;
  // EXPECT and not ASSERT: an early return would destroy a thread not yet joined, which ends the
  // whole program.
  EXPECT_EQ(FtpFindFirstFile(connection, "*.*", &d, 0, nullptr), nullptr);
  listed = true;
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_OPERATION_CANCELLED) << InternetLastResponseInfo();
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // Every later command is abandoned too; closing is what is left.
  EXPECT_FALSE(FtpSetCurrentDirectory(connection, "/"));
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  EXPECT_TRUE(InternetCloseHandle(connection));
  connection = nullptr;
}

TEST_F(WinInetTest, AServerThatNeverGreetsTimesOut) {
  // The kernel completes the connection from its queue, so connecting succeeds and what runs out
  // is the wait for the greeting.
  SilentFtpServer silent;
  Open(800, 800);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InternetConnect(session, "127.0.0.1", silent.Port(), "user", "secret", INTERNET_SERVICE_FTP, 0, nullptr),
            nullptr);
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_TIMEOUT) << InternetLastResponseInfo();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A cancel of the session, from inside the wait, ends the login it waits
// for on a server that took the connection and never says a word, and
// every later connect on that session.
TEST_F(WinInetTest, ACancelOfTheSessionEndsALoginTheServerNeverAnswers) {
  SilentFtpServer silent;
  Open(3000, 3000);
  bool taken = false;
  // Once the server holds the connection: cancelled.
  InternetSetWaiter(session, {[&](const std::function<bool()>& Done) {
                                while (!Done()) {
                                  if (!taken && (taken = silent.Accept())) {
                                    EXPECT_TRUE(InternetCancelConnection(session));
                                  }
                                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                }
                              },
                              {}});
  EXPECT_EQ(InternetConnect(session, "127.0.0.1", silent.Port(), "user", "secret", INTERNET_SERVICE_FTP, 0, nullptr),
            nullptr);
  EXPECT_TRUE(taken);
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_OPERATION_CANCELLED) << InternetLastResponseInfo();
  // The session's next connect, to a server that answers, is abandoned too.
  EXPECT_FALSE(Connect());
  EXPECT_EQ(InternetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
  // The fixture's server was running all along, and the abandoned connect did not even reach it.
  EXPECT_EQ(server.Count("CONNECT"), 0) << server.Log();
}

}  // namespace
