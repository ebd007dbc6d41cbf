// The window link between two processes of the program: a local stream
// socket, one request per connection.
//
// Every frame is a 32-bit length followed by that many bytes. A request is
// one byte naming the operation and its fields; numbers are little-endian
// 64-bit, strings a 32-bit length and their bytes:
//   'F' names                                         -> window
//   'E' parent after names                            -> window
// where names is has-class(1) class has-title(1) title (a name that is not
// there matches any window, as in FindWindow)
//   'S' window message wparam lparam text             -> result
// The answer is one 64-bit value. Windows travel as the serving process's
// handle values, which it checks before use.

#include "platform/gui/InstanceLink.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/core/InstanceLock.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"
#include "platform/gui/detail/Layer.h"

namespace {

constexpr std::uint32_t kMaxFrame = 16u << 20;  // far above any path list
constexpr int kReplyTimeoutMs = 10000;          // the receiver may ask the user something
constexpr int kRequestTimeoutMs = 2000;
// Connections served at once: starts of the program come one by one, and a
// process that opens many only takes descriptors the program needs.
constexpr std::size_t kMaxConnections = 16;
constexpr UINT kSweepMs = 250;

// ---------------------------------------------------------------------------
// Frames

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutStr(std::string& out, const std::string& s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out += s;
}

class Reader {
public:
  explicit Reader(const std::string& s) : s_(s) {}
  bool U64(std::uint64_t& v) {
    if (s_.size() - pos_ < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(static_cast<unsigned char>(s_[pos_ + i])) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (s_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(s_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Byte8(unsigned char& v) {
    if (pos_ >= s_.size()) return false;
    v = static_cast<unsigned char>(s_[pos_++]);
    return true;
  }
  bool Str(std::string& v) {
    std::uint32_t n = 0;
    if (!U32(n) || s_.size() - pos_ < n) return false;
    v.assign(s_, pos_, n);
    pos_ += n;
    return true;
  }

private:
  const std::string& s_;
  std::size_t pos_ = 0;
};

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The socket file's path for a link name: its name in the runtime folder,
// or, when that path is too long for a socket address, a short name made
// from it in the user's private temporary folder. Empty when neither fits.
std::string SocketPath(const AnsiString& name) {
  constexpr std::size_t kRoom = sizeof(sockaddr_un::sun_path);
  const std::string path = ToNativePath(WindowLinkSocketName(name));
  if (path.size() < kRoom) return path;
  // FNV-1a: the same short name in every process for the same link.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : path) hash = (hash ^ c) * 1099511628211ull;
  char shortName[40];
  std::snprintf(shortName, sizeof shortName, "link-%016llx.sock", static_cast<unsigned long long>(hash));
  const AnsiString temp = UserTempDir();
  const std::string alt = temp.empty() ? std::string() : ToNativePath(temp) + shortName;
  return !alt.empty() && alt.size() < kRoom ? alt : std::string();
}

// Fills a socket address with the path; false when there is none.
bool SocketAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The user of the process at the other end of a connected socket is this
// process's user.
bool PeerIsOwnUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
         cred.uid == ::getuid();
}

// Waits until fd is ready; false at the deadline.
bool WaitFd(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
}

// ---------------------------------------------------------------------------
// The using side

AnsiString& LinkName() {
  static AnsiString name;
  return name;
}

// Remote windows stand as addresses inside this array, which no window
// record of the layer can ever have.
constexpr std::size_t kMaxLinked = 256;
std::array<char, kMaxLinked> linkedSlots;
std::array<std::uint64_t, kMaxLinked> linkedIds{};
std::size_t linkedCount = 0;

HWND LinkedHandle(std::uint64_t remote) {
  if (remote == 0) return nullptr;
  for (std::size_t i = 0; i < linkedCount; ++i)
    if (linkedIds[i] == remote) return reinterpret_cast<HWND>(&linkedSlots[i]);
  if (linkedCount == kMaxLinked) return nullptr;
  linkedIds[linkedCount] = remote;
  return reinterpret_cast<HWND>(&linkedSlots[linkedCount++]);
}

std::uint64_t RemoteId(HWND hwnd) {
  if (!IsLinkedWindow(hwnd)) return 0;
  return linkedIds[static_cast<std::size_t>(reinterpret_cast<char*>(hwnd) - linkedSlots.data())];
}

// One request and its answer; false when nobody serves or the exchange fails.
bool Exchange(const std::string& request, std::uint64_t& answer) {
  if (LinkName().empty()) return false;
  sockaddr_un addr{};
  if (!SocketAddress(SocketPath(LinkName()), addr)) return false;
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.fd < 0) return false;
  if (::connect(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  // The paths handed over go to this user's own process or to nobody.
  if (!PeerIsOwnUser(s.fd)) return false;
  std::string frame;
  PutU32(frame, static_cast<std::uint32_t>(request.size()));
  frame += request;
  const auto now = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  while (sent < frame.size()) {
    if (!WaitFd(s.fd, POLLOUT, now + std::chrono::milliseconds(kRequestTimeoutMs))) return false;
    const ssize_t n = ::send(s.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
  while (reply.size() < 12) {
    if (!WaitFd(s.fd, POLLIN, deadline)) return false;
    char buf[64];
    const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  Reader r(reply);
  std::uint32_t len = 0;
  if (!r.U32(len) || len != 8) return false;
  return r.U64(answer);
}

// ---------------------------------------------------------------------------
// The serving side

// A handle value from the socket; null unless it names a live window.
HWND LocalWindow(std::uint64_t v) {
  HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(v));
  return v != 0 && IsWindow(h) ? h : nullptr;
}

std::uint64_t Serve(const std::string& request) {
  Reader r(request);
  unsigned char op = 0, hasClass = 0, hasTitle = 0;
  std::string cls, title, text;
  const auto names = [&] { return r.Byte8(hasClass) && r.Str(cls) && r.Byte8(hasTitle) && r.Str(title); };
  std::uint64_t a = 0, b = 0, c = 0, d = 0;
  if (!r.Byte8(op)) return 0;
  switch (op) {
    case 'F':
      if (!names()) return 0;
      return reinterpret_cast<std::uintptr_t>(
          FindWindow(hasClass ? cls.c_str() : nullptr, hasTitle ? title.c_str() : nullptr));
    case 'E': {
      if (!r.U64(a) || !r.U64(b) || !names()) return 0;
      HWND parent = LocalWindow(a);
      HWND after = LocalWindow(b);
      if (!parent || (b != 0 && !after)) return 0;
      return reinterpret_cast<std::uintptr_t>(FindWindowEx(parent, after, hasClass ? cls.c_str() : nullptr,
                                                           hasTitle ? title.c_str() : nullptr));
    }
    case 'S': {
      if (!r.U64(a) || !r.U64(b) || !r.U64(c) || !r.U64(d) || !r.Str(text)) return 0;
      HWND h = LocalWindow(a);
      if (!h) return 0;
      const UINT msg = static_cast<UINT>(b);
      LRESULT res = 0;
      if (msg == WM_SETTEXT)
        res = SendMessage(h, msg, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(text.c_str()));
      else if (msg == WM_CLOSE || msg == WM_NULL)
        res = SendMessage(h, msg, 0, 0);
      return static_cast<std::uint64_t>(res);
    }
    default:
      return 0;
  }
}

// One client's request: read as it arrives, run from the loop, answered once.
class Connection {
public:
  Connection(int fd, HWND server)
      : fd_(fd), server_(server), notifier_(fd, QSocketNotifier::Read), since_(std::chrono::steady_clock::now()) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { OnReadable(); });
  }
  ~Connection() { ::close(fd_); }
  bool Done() const { return done_; }
  // Its request has not come whole within the time a client has to send it.
  bool Overdue(std::chrono::steady_clock::time_point now) const {
    return !posted_ && !done_ && now - since_ > std::chrono::milliseconds(kRequestTimeoutMs);
  }
  // A whole request waits to be run.
  bool Waiting() const { return posted_ && !done_; }
  // Runs the request and answers it, also when running it raised.
  void Run() {
    std::uint64_t answer = 0;
    ScopeGuard reply([&] { Reply(answer); });
    answer = Serve(request_);
  }

private:
  void OnReadable();
  void Reply(std::uint64_t answer) {
    std::string reply;
    PutU32(reply, 8);
    PutU64(reply, answer);
    // The client waits for these twelve bytes; a client that went away loses them.
    (void)::send(fd_, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    done_ = true;
  }
  void Drop() {
    done_ = true;
    notifier_.setEnabled(false);
  }

  int fd_;
  HWND server_;
  QSocketNotifier notifier_;
  std::string in_;
  std::string request_;
  std::chrono::steady_clock::time_point since_;
  bool posted_ = false;
  bool done_ = false;
};

constexpr UINT kRunRequest = WM_APP + 0x4C4E;

class Server {
public:
  ~Server() { Stop(); }
  bool Start(const AnsiString& name);
  void Stop();

private:
  void OnAccept();
  // Finished connections and those whose request is overdue go; the one
  // being run stays.
  void Sweep(const Connection* keep) {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = connections_.begin(); it != connections_.end();)
      it = (it->second->Done() || it->second->Overdue(now)) && it->first != keep ? connections_.erase(it)
                                                                                  : std::next(it);
  }
  // Accepting stops while the connections are at their cap or the process
  // is short of descriptors (the listening socket would stay readable, and
  // the loop would wake for it without end); a timer sweeps and looks again.
  void SetAccepting(bool on);
  void OnTimer();
  LRESULT WindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);

  int fd_ = -1;
  std::string path_;
  HWND window_ = nullptr;  // runs the requests from the program's loop
  std::unique_ptr<QSocketNotifier> notifier_;
  std::map<Connection*, std::unique_ptr<Connection>> connections_;
  bool accepting_ = true;
  bool timer_ = false;
};

// Never destroyed: Qt may be gone by the time static objects are.
Server& TheServer() {
  static Server* server = new Server;
  return *server;
}

void Connection::OnReadable() {
  if (done_) return;
  char buf[4096];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) return Drop();
  in_.append(buf, static_cast<std::size_t>(n));
  if (in_.size() < 4) return;
  std::uint32_t len = 0;
  Reader(in_).U32(len);
  if (len > kMaxFrame) return Drop();
  if (in_.size() < 4 + std::size_t(len)) return;
  // One request per connection. It runs from the program's loop, where the
  // windows' procedures run and their exceptions are handled, not from here.
  notifier_.setEnabled(false);
  request_ = in_.substr(4, len);
  in_.clear();
  posted_ = true;
  PostMessage(server_, kRunRequest, 0, reinterpret_cast<LPARAM>(this));
}

LRESULT Server::WindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_TIMER && h == window_) {
    OnTimer();
    return 0;
  }
  if (msg != kRunRequest) return DefWindowProc(h, msg, w, l);
  auto* conn = reinterpret_cast<Connection*>(l);
  auto it = connections_.find(conn);
  if (it == connections_.end() || !it->second->Waiting()) return 0;
  it->second->Run();
  return 0;
}

bool Server::Start(const AnsiString& name) {
  Stop();
  // Its own windows it finds itself: a process that serves asks nobody.
  LinkName().clear();
  sockaddr_un addr{};
  if (!SocketAddress(SocketPath(name), addr)) return false;
  layer::EnsureQt();
  Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (s.fd < 0) return false;
  // The caller holds the instance lock: a socket file still there was left
  // by a process that has ended.
  ::unlink(addr.sun_path);
  const mode_t old = ::umask(0177);
  const int bound = ::bind(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::umask(old);
  if (bound != 0 || ::listen(s.fd, 16) != 0) return false;
  WNDCLASS wc;
  wc.lpszClassName = "VellumarWindowLink";
  RegisterClass(wc);
  window_ = CreateWindowWithProc(0, "VellumarWindowLink", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
  fd_ = s.fd;
  s.fd = -1;
  path_ = addr.sun_path;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnAccept(); });
  accepting_ = true;
  return true;
}

void Server::Stop() {
  notifier_.reset();
  connections_.clear();
  timer_ = false;
  if (window_) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(path_.c_str());
    fd_ = -1;
  }
}

void Server::SetAccepting(bool on) {
  accepting_ = on;
  if (notifier_) notifier_->setEnabled(on);
  // The timer runs while there is anything to sweep or to look at again.
  const bool wanted = !on || !connections_.empty();
  if (wanted != timer_ && window_) {
    timer_ = wanted;
    if (wanted)
      SetTimer(window_, 1, kSweepMs);
    else
      KillTimer(window_, 1);
  }
}

void Server::OnTimer() {
  Sweep(nullptr);
  SetAccepting(connections_.size() < kMaxConnections);
  if (accepting_) OnAccept();
}

void Server::OnAccept() {
  Sweep(nullptr);
  for (;;) {
    if (connections_.size() >= kMaxConnections) return SetAccepting(false);
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory: the pending connection stays queued
      // until some are free again.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) return SetAccepting(false);
      return SetAccepting(true);
    }
    // Only the user who serves may use the link.
    if (!PeerIsOwnUser(c)) {
      ::close(c);
      continue;
    }
    auto conn = std::make_unique<Connection>(c, window_);
    Connection* key = conn.get();
    connections_.emplace(key, std::move(conn));
  }
}

}  // namespace

AnsiString WindowLinkSocketName(const AnsiString& Name) {
  return UserRuntimeDir() + Name + "-" + std::to_string(::getuid()) + ".sock";
}

namespace {
// Bytes a file name holds as they are; any other as "%" and two digits.
std::string FileNameSafe(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}
}  // namespace

AnsiString PerDisplayName(const AnsiString& Name) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool x = platform && std::strncmp(platform, "xcb", 3) == 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland && !x) return Name + "-W" + FileNameSafe(wayland);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return Name;
  // "[host]:number[.screen]"; "unix:" is the local host written out.
  std::string d = display;
  const std::size_t colon = d.rfind(':');
  std::string host = colon == std::string::npos ? std::string() : d.substr(0, colon);
  std::string number = colon == std::string::npos ? d : d.substr(colon + 1);
  if (host == "unix") host.clear();
  if (const std::size_t dot = number.find('.'); dot != std::string::npos) number.resize(dot);
  return Name + "-X" + FileNameSafe(host) + "." + FileNameSafe(number);
}

bool ServeWindows(const AnsiString& Name) { return TheServer().Start(Name); }

void StopServingWindows() { TheServer().Stop(); }

void UseWindowLink(const AnsiString& Name) { LinkName() = Name; }

namespace {
void PutNames(std::string& req, const char* ClassName, const char* WindowName) {
  req.push_back(ClassName ? 1 : 0);
  PutStr(req, ClassName ? ClassName : "");
  req.push_back(WindowName ? 1 : 0);
  PutStr(req, WindowName ? WindowName : "");
}
}  // namespace

HWND FindLinkedWindow(const char* ClassName, const char* WindowName) {
  if (LinkName().empty()) return nullptr;
  std::string req(1, 'F');
  PutNames(req, ClassName, WindowName);
  std::uint64_t answer = 0;
  return Exchange(req, answer) ? LinkedHandle(answer) : nullptr;
}

HWND FindLinkedWindowEx(HWND Parent, HWND ChildAfter, const char* ClassName, const char* WindowName) {
  const std::uint64_t parent = RemoteId(Parent);
  if (!parent || (ChildAfter && !RemoteId(ChildAfter))) return nullptr;
  std::string req(1, 'E');
  PutU64(req, parent);
  PutU64(req, RemoteId(ChildAfter));
  PutNames(req, ClassName, WindowName);
  std::uint64_t answer = 0;
  return Exchange(req, answer) ? LinkedHandle(answer) : nullptr;
}

bool IsLinkedWindow(HWND hwnd) {
  const char* p = reinterpret_cast<const char*>(hwnd);
  return p >= linkedSlots.data() && p < linkedSlots.data() + linkedCount;
}

LRESULT SendLinkedMessage(HWND hwnd, UINT Msg, WPARAM w, LPARAM l) {
  const std::uint64_t id = RemoteId(hwnd);
  if (!id) return 0;
  std::string text;
  if (Msg == WM_SETTEXT) {
    if (l) text = reinterpret_cast<const char*>(l);
  } else if (Msg != WM_CLOSE && Msg != WM_NULL) {
    return 0;
  } else {
    w = 0;
  }
  std::string req(1, 'S');
  PutU64(req, id);
  PutU64(req, Msg);
  PutU64(req, static_cast<std::uint64_t>(w));
  PutU64(req, 0);
  PutStr(req, text);
  std::uint64_t answer = 0;
  return Exchange(req, answer) ? static_cast<LRESULT>(answer) : 0;
}
