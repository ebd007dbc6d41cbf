// FTP handles over libcurl: one easy handle per connection, living on the
// connection's own thread, whose connection cache keeps the control
// connection open between commands (a connection the server dropped is
// made again by the next command).

#include "platform/net/WinInet.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/net/FtpListing.h"

namespace {

// What a command line cannot carry: a line break ends it, and the library
// sends a command only up to its first NUL.
constexpr std::string_view kNotCarried("\r\n\0", 3);

// libcurl, with the TLS and authentication libraries it brings, is loaded
// when the first internet session opens rather than with the program.
struct TCurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
};

TCurlApi& Curl() {
  static TCurlApi api;
  return api;
}

// Loads the library and finds its calls (once); an empty text when every
// call was found, else why not.
AnsiString LoadCurl() {
  // Never unloaded: its TLS library keeps state for the whole process.
  void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) {
    const char* why = ::dlerror();
    return why ? why : "libcurl.so.4 cannot be loaded";
  }
  TCurlApi& api = Curl();
  bool all = true;
  const auto find = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
    all = all && fn != nullptr;
  };
  find(api.global_init, "curl_global_init");
  find(api.easy_init, "curl_easy_init");
  find(api.easy_setopt, "curl_easy_setopt");
  find(api.easy_perform, "curl_easy_perform");
  find(api.easy_getinfo, "curl_easy_getinfo");
  find(api.easy_cleanup, "curl_easy_cleanup");
  find(api.easy_strerror, "curl_easy_strerror");
  find(api.slist_append, "curl_slist_append");
  find(api.slist_free_all, "curl_slist_free_all");
  return all ? AnsiString() : AnsiString("libcurl.so.4 lacks a call it should have");
}

// What a command ended with.
struct TNetResult {
  bool Ok = true;
  DWORD Error = ERROR_SUCCESS;
  AnsiString Info;
};

thread_local DWORD tLastError = ERROR_SUCCESS;
thread_local AnsiString tLastInfo;

bool Fail(DWORD Error, const AnsiString& Info = {}) {
  tLastError = Error;
  tLastInfo = Info;
  return false;
}

void Report(const TNetResult& r) {
  tLastError = r.Ok ? ERROR_SUCCESS : r.Error;
  tLastInfo = r.Ok ? AnsiString() : r.Info;
}

// The connection's thread: runs the posted commands one after another.
class TNetWorker {
public:
  TNetWorker() : thread_([this] { Run(); }) {}
  ~TNetWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    signal_.notify_all();
    thread_.join();
  }
  void Post(std::function<void()> Task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(Task));
    }
    signal_.notify_all();
  }

private:
  void Run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        signal_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      // Nothing a task raises leaves the thread (which would end the
      // program): the commands turn their own failures into results.
      try {
        task();
      } catch (...) {
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable signal_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

// The easy handle of one connection; touched only on the worker thread.
class TFtpCurl {
public:
  TFtpCurl(const AnsiString& Host, int Port, const AnsiString& User, const AnsiString& Password, DWORD ConnectTimeout,
           DWORD ReceiveTimeout)
      : host_(Host), port_(Port), user_(User), password_(Password) {
    curl_ = Curl().easy_init();
    if (!curl_) return;
    Curl().easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    if (!user_.empty()) {
      Curl().easy_setopt(curl_, CURLOPT_USERNAME, ToNativePath(user_).c_str());
      Curl().easy_setopt(curl_, CURLOPT_PASSWORD, ToNativePath(password_).c_str());
    }
    Curl().easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    Curl().easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &TFtpCurl::OnReply);
    Curl().easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    Curl().easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &TFtpCurl::OnData);
    Curl().easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    Curl().easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_);
    // The commands sent and the replies read, to pair them, and a
    // listing's bytes as the server sent them.
    Curl().easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &TFtpCurl::OnDebug);
    Curl().easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
    Curl().easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
    Curl().easy_setopt(curl_, CURLOPT_MAXCONNECTS, 1L);
    // The progress callback is called while a reply is waited for, too: it
    // abandons the transfer once the connection is cancelled.
    Curl().easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &TFtpCurl::OnProgress);
    Curl().easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    // Its sockets are made and closed here, so that a cancel can end at
    // once a wait the callback above would only see the next second.
    Curl().easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, &TFtpCurl::OnOpenSocket);
    Curl().easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, this);
    Curl().easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &TFtpCurl::OnCloseSocket);
    Curl().easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
    SetTimeouts(ConnectTimeout, ReceiveTimeout);
  }
  ~TFtpCurl() {
    // Closing the handle closes its cached connection, with QUIT.
    if (curl_) Curl().easy_cleanup(curl_);
  }
  bool Valid() const { return curl_ != nullptr; }
  // From any thread: the running transfer and every later one end as
  // cancelled. Its connections are shut, which wakes the wait at once.
  void Cancel() {
    std::lock_guard lock(socketsLock_);
    cancelled_ = true;
    for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }

  void SetTimeouts(DWORD Connect, DWORD Receive) {
    if (!curl_) return;
    Curl().easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<DWORD>(Connect, 1)));
    // Whole seconds for a reply; a data connection that stalls as long is
    // given up too.
    const long seconds = static_cast<long>(std::max<DWORD>((Receive + 999) / 1000, 1));
    Curl().easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    Curl().easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, seconds);
  }

  // One request on a folder's URL: without a listing command only the
  // folder is entered (and the quoted commands sent first).
  TNetResult Perform(const AnsiString& Folder, const char* ListCommand, const std::vector<std::string>& Quote) {
    TNetResult r;
    if (cancelled_) return Cancelled();
    std::string url;
    if (!FolderUrl(Folder, url)) return {false, ERROR_INVALID_PARAMETER, "invalid name"};
    for (const std::string& q : Quote)
      if (q.find_first_of(kNotCarried) != std::string::npos) return {false, ERROR_INVALID_PARAMETER, "invalid name"};
    // A refused quoted command would make the library drop the connection:
    // each is marked to go on ("*") and its reply is judged here.
    curl_slist* quote = nullptr;
    for (const std::string& q : Quote) quote = Curl().slist_append(quote, ("*" + q).c_str());
    body_.clear();
    bodyTooLong_ = false;
    reply_.clear();
    replies_.clear();
    errorText_[0] = 0;
    Curl().easy_setopt(curl_, CURLOPT_URL, url.c_str());
    Curl().easy_setopt(curl_, CURLOPT_NOBODY, ListCommand ? 0L : 1L);
    Curl().easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, ListCommand);
    Curl().easy_setopt(curl_, CURLOPT_QUOTE, quote);
    const CURLcode code = Curl().easy_perform(curl_);
    Curl().easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
    Curl().slist_free_all(quote);
    if (code == CURLE_OK) {
      for (const std::string& q : Quote) {
        const std::string verb = q.substr(0, q.find(' '));
        for (const auto& [sent, line] : replies_) {
          if (sent != verb) continue;
          if (line[0] >= '4') return {false, ERROR_INTERNET_EXTENDED_ERROR, FromNativePath(line)};
          break;
        }
      }
      return r;
    }
    if (cancelled_) return Cancelled();
    r.Ok = false;
    r.Error = ErrorOf(code);
    r.Info = FromNativePath(r.Error == ERROR_INTERNET_EXTENDED_ERROR && !reply_.empty() ? reply_
                            : errorText_[0]                                             ? std::string(errorText_)
                                                                                        : Curl().easy_strerror(code));
    return r;
  }
  const std::string& Body() const { return body_; }
  // The code of the server's last reply (0: none).
  int ReplyCode() const { return reply_.size() >= 3 ? std::atoi(reply_.substr(0, 3).c_str()) : 0; }
  AnsiString EntryPath() {
    char* path = nullptr;
    if (Curl().easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &path) != CURLE_OK || !path || !*path) return "/";
    AnsiString p = FromNativePath(path);
    return p[0] == '/' ? p : "/" + p;
  }

private:
  static TNetResult Cancelled() { return {false, ERROR_INTERNET_OPERATION_CANCELLED, "cancelled"}; }
  static int OnProgress(void* Self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<TFtpCurl*>(Self)->cancelled_ ? 1 : 0;
  }
  static curl_socket_t OnOpenSocket(void* Self, curlsocktype, curl_sockaddr* Address) {
    auto* me = static_cast<TFtpCurl*>(Self);
    std::lock_guard lock(me->socketsLock_);
    if (me->cancelled_) return CURL_SOCKET_BAD;
    const int fd = ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
    if (fd >= 0) me->sockets_.push_back(fd);
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
  }
  static int OnCloseSocket(void* Self, curl_socket_t Fd) {
    auto* me = static_cast<TFtpCurl*>(Self);
    std::lock_guard lock(me->socketsLock_);
    me->sockets_.erase(std::remove(me->sockets_.begin(), me->sockets_.end(), Fd), me->sockets_.end());
    return ::close(Fd);
  }
  static size_t OnReply(char* Data, size_t Size, size_t Count, void* Self) {
    auto* me = static_cast<TFtpCurl*>(Self);
    std::string line(Data, Size * Count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // The last line of a reply (a multi-line reply ends with "nnn ").
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ') me->reply_ = line;
    return Size * Count;
  }
  static int OnDebug(CURL*, curl_infotype Type, char* Data, size_t Size, void* Self) {
    auto* me = static_cast<TFtpCurl*>(Self);
    if (Type == CURLINFO_HEADER_OUT) {
      const std::string line(Data, Size);
      me->sent_ = line.substr(0, line.find_first_of(" \r\n"));
    } else if (Type == CURLINFO_DATA_IN) {
      // A listing is read as the server sent it: the library's own text
      // mode (which listings always use) makes every CR a line end, and a
      // name with a CR would become another name and a line of its own.
      // A listing beyond 64 MB is no listing (the transfer ends at its next
      // write).
      me->bodyTooLong_ = me->bodyTooLong_ || me->body_.size() + Size > (64u << 20);
      if (!me->bodyTooLong_) me->body_.append(Data, Size);
    } else if (Type == CURLINFO_HEADER_IN) {
      std::string line(Data, Size);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ')
        me->replies_.emplace_back(me->sent_, line);
    }
    return 0;
  }
  // The data as the library gives it, after its text mode: what it means
  // is taken from the debug callback above.
  static size_t OnData(char*, size_t Size, size_t Count, void* Self) {
    return static_cast<TFtpCurl*>(Self)->bodyTooLong_ ? 0 : Size * Count;
  }
  static DWORD ErrorOf(CURLcode Code) {
    switch (Code) {
      case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
      case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
      case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
      case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
      case CURLE_QUOTE_ERROR:
      case CURLE_REMOTE_ACCESS_DENIED:
      case CURLE_FTP_COULDNT_RETR_FILE:
      case CURLE_REMOTE_FILE_NOT_FOUND: return ERROR_INTERNET_EXTENDED_ERROR;
      case CURLE_URL_MALFORMAT: return ERROR_INVALID_PARAMETER;
      case CURLE_GOT_NOTHING:
      case CURLE_RECV_ERROR:
      case CURLE_SEND_ERROR:
      case CURLE_PARTIAL_FILE:
      case CURLE_FTP_WEIRD_SERVER_REPLY:
      case CURLE_FTP_WEIRD_PASV_REPLY:
      case CURLE_FTP_CANT_GET_HOST:
      case CURLE_FTP_ACCEPT_FAILED:
      case CURLE_WRITE_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
      default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
  }
  // ftp://host:port/%2F<absolute folder>/ : the folder entered with one
  // CWD of its absolute path, every byte but the plain ones escaped.
  bool FolderUrl(const AnsiString& Folder, std::string& Url) const {
    const std::string host = ToNativePath(host_);
    const std::string path = ToNativePath(Folder);
    if (path.find_first_of(kNotCarried) != std::string::npos || host.empty()) return false;
    Url = "ftp://";
    Url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    Url += ":" + std::to_string(port_) + "/%2F";
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = path[0] == '/' ? 1 : 0; i < path.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(path[i]);
      if (std::isalnum(c) || std::strchr("-._~/", c)) {
        Url += static_cast<char>(c);
      } else {
        Url += '%';
        Url += kHex[c >> 4];
        Url += kHex[c & 15];
      }
    }
    if (Url.back() != '/') Url += '/';
    return true;
  }

  CURL* curl_ = nullptr;
  AnsiString host_;
  int port_;
  AnsiString user_;
  AnsiString password_;
  std::string body_;
  bool bodyTooLong_ = false;
  std::string reply_;
  // The last command sent, and each final reply with the command it answers.
  std::string sent_;
  std::vector<std::pair<std::string, std::string>> replies_;
  char errorText_[CURL_ERROR_SIZE] = {};
  std::atomic<bool> cancelled_{false};
  // The sockets open, shut by a cancel.
  std::mutex socketsLock_;
  std::vector<int> sockets_;
};

bool MaskMatches(const AnsiString& Name, const AnsiString& Mask) {
  if (Mask.empty() || Mask == "*" || Mask == "*.*") return true;
  return MatchesMask(Name, Mask);
}

}  // namespace

struct TInternetHandle {
  enum class TKind { Session, Connect, Find } Kind;
  explicit TInternetHandle(TKind K) : Kind(K) {}

  // A session.
  AnsiString Agent;
  DWORD ConnectTimeout = kInternetConnectTimeout;
  DWORD ReceiveTimeout = kInternetReceiveTimeout;
  TInternetWaiter Waiter;
  std::vector<TInternetHandle*> Connections;
  // The connections being made (logging in), and whether the session was
  // cancelled: guarded by the handles' lock.
  std::vector<std::shared_ptr<TFtpCurl>> Connecting;
  bool Cancelled = false;

  // A connection: its thread, its easy handle (owned by the thread's
  // commands) and its current folder.
  TInternetHandle* Session = nullptr;
  std::shared_ptr<TNetWorker> Worker;
  std::shared_ptr<TFtpCurl> Curl;
  AnsiString Current = "/";

  // A find handle.
  std::vector<TFtpFindData> Entries;
  std::size_t Next = 0;
};

namespace {

std::mutex gHandlesLock;
std::vector<TInternetHandle*>& Handles() {
  static std::vector<TInternetHandle*> handles;
  return handles;
}

bool IsHandle(HINTERNET H, TInternetHandle::TKind Kind) {
  std::lock_guard lock(gHandlesLock);
  const auto& all = Handles();
  return H && std::find(all.begin(), all.end(), H) != all.end() && H->Kind == Kind;
}

HINTERNET Register(TInternetHandle* H) {
  std::lock_guard lock(gHandlesLock);
  Handles().push_back(H);
  return H;
}

void Unregister(TInternetHandle* H) {
  std::lock_guard lock(gHandlesLock);
  auto& all = Handles();
  all.erase(std::remove(all.begin(), all.end(), H), all.end());
}

// Runs Command on the connection's thread and waits for it through the
// session's waiter.
template <typename F>
TNetResult RunOnConnection(TInternetHandle* C, F Command) {
  struct TState {
    std::mutex Lock;
    std::condition_variable Signal;
    std::atomic<bool> Done{false};
    TNetResult Result;
  };
  auto state = std::make_shared<TState>();
  const TInternetWaiter waiter = C->Session ? C->Session->Waiter : TInternetWaiter{};
  auto wake = waiter.Wake;
  C->Worker->Post([state, curl = C->Curl, Command, wake] {
    // A command that fails by an exception (out of memory on a huge
    // listing, say) ends as an error the caller reports.
    TNetResult r;
    try {
      r = Command(curl.get());
    } catch (const std::exception& e) {
      r = {false, ERROR_INTERNET_INTERNAL_ERROR, AnsiString("internal error: ") + e.what()};
    } catch (...) {
      r = {false, ERROR_INTERNET_INTERNAL_ERROR, "internal error"};
    }
    {
      std::lock_guard lock(state->Lock);
      state->Result = std::move(r);
      state->Done = true;
    }
    state->Signal.notify_all();
    if (wake) wake();
  });
  if (waiter.Wait) waiter.Wait([state] { return state->Done.load(); });
  // Whatever the waiter did, the answer is waited for (the time-outs bound
  // it).
  std::unique_lock lock(state->Lock);
  state->Signal.wait(lock, [&] { return state->Done.load(); });
  return state->Result;
}

// Lists Folder: MLSD where the server knows it, else LIST.
TNetResult ListFolder(TFtpCurl& Curl, const AnsiString& Folder, std::vector<TFtpFindData>& Entries) {
  Entries.clear();
  TNetResult r = Curl.Perform(Folder, "MLSD", {});
  bool mlsd = r.Ok;
  if (!r.Ok) {
    const int code = Curl.ReplyCode();
    if (code < 500 || code > 504) return r;
    r = Curl.Perform(Folder, "LIST", {});
    if (!r.Ok) return r;
  }
  for (const std::string& line : FtpListingLines(Curl.Body())) {
    TFtpFindData d;
    if (mlsd ? ParseFtpMlsdLine(line, d) : ParseFtpListLine(line, d)) Entries.push_back(std::move(d));
  }
  return r;
}

std::string Native(const AnsiString& Path) { return ToNativePath(Path); }

bool QuoteCommand(HINTERNET Connect, std::vector<std::string> Commands) {
  if (!IsHandle(Connect, TInternetHandle::TKind::Connect)) return Fail(ERROR_INVALID_HANDLE);
  const AnsiString folder = Connect->Current;
  const TNetResult r = RunOnConnection(Connect, [folder, Commands](TFtpCurl* Curl) {
    return Curl->Perform(folder, nullptr, Commands);
  });
  Report(r);
  return r.Ok;
}

// A name a command can carry whole (its bytes on the wire, an escaped
// control character too).
bool ValidName(const AnsiString& Name) {
  return !Name.empty() && Native(Name).find_first_of(kNotCarried) == std::string::npos;
}

// A name of an entry of a folder: "." and ".." stand for folders that are
// none (the command would reach the folder itself or its parent).
bool ValidEntryName(const AnsiString& Name) { return ValidName(Name) && Name != "." && Name != ".."; }

}  // namespace

AnsiString FtpJoinPath(const AnsiString& Folder, const AnsiString& Name) {
  if (!Name.empty() && Name[0] == '/') return Name;
  AnsiString base = Folder.empty() ? AnsiString("/") : Folder;
  if (Name.empty() || Name == ".") return base;
  if (Name == "..") {
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::size_t slash = base.rfind('/');
    return slash == 0 || slash == AnsiString::npos ? AnsiString("/") : base.substr(0, slash);
  }
  if (base.back() != '/') base += '/';
  return base + Name;
}

HINTERNET InternetOpen(const AnsiString& Agent, DWORD /*AccessType*/, const AnsiString& /*Proxy*/,
                       const AnsiString& /*ProxyBypass*/, DWORD /*Flags*/) {
  static std::once_flag once;
  static bool ready = false;
  static AnsiString why;
  std::call_once(once, [] {
    why = LoadCurl();
    ready = why.empty() && Curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  if (!ready) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR,
         why.empty() ? AnsiString("the transfer library could not start") : "the transfer library could not be loaded: " + why);
    return nullptr;
  }
  auto* h = new TInternetHandle(TInternetHandle::TKind::Session);
  h->Agent = Agent;
  tLastError = ERROR_SUCCESS;
  return Register(h);
}

AnsiString InternetAgent(HINTERNET Session) {
  return IsHandle(Session, TInternetHandle::TKind::Session) ? Session->Agent : AnsiString();
}

bool InternetSetOption(HINTERNET Handle, DWORD Option, DWORD Value) {
  const bool session = IsHandle(Handle, TInternetHandle::TKind::Session);
  if (!session && !IsHandle(Handle, TInternetHandle::TKind::Connect)) return Fail(ERROR_INVALID_HANDLE);
  if (Option != INTERNET_OPTION_CONNECT_TIMEOUT && Option != INTERNET_OPTION_RECEIVE_TIMEOUT)
    return Fail(ERROR_INVALID_PARAMETER);
  (Option == INTERNET_OPTION_CONNECT_TIMEOUT ? Handle->ConnectTimeout : Handle->ReceiveTimeout) = Value;
  if (!session) {
    const DWORD c = Handle->ConnectTimeout, r = Handle->ReceiveTimeout;
    RunOnConnection(Handle, [c, r](TFtpCurl* Curl) {
      Curl->SetTimeouts(c, r);
      return TNetResult{};
    });
  }
  tLastError = ERROR_SUCCESS;
  return true;
}

bool InternetSetWaiter(HINTERNET Session, TInternetWaiter Waiter) {
  if (!IsHandle(Session, TInternetHandle::TKind::Session)) return Fail(ERROR_INVALID_HANDLE);
  Session->Waiter = std::move(Waiter);
  return true;
}

HINTERNET InternetConnect(HINTERNET Session, const AnsiString& ServerName, int ServerPort,
                          const AnsiString& UserName, const AnsiString& Password, DWORD Service, DWORD /*Flags*/,
                          void* /*Context*/) {
  if (!IsHandle(Session, TInternetHandle::TKind::Session)) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (Service != INTERNET_SERVICE_FTP || ServerName.empty() || ServerPort < 0 || ServerPort > 65535) {
    Fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto c = std::make_unique<TInternetHandle>(TInternetHandle::TKind::Connect);
  c->Session = Session;
  c->ConnectTimeout = Session->ConnectTimeout;
  c->ReceiveTimeout = Session->ReceiveTimeout;
  c->Curl = std::make_shared<TFtpCurl>(ServerName, ServerPort ? ServerPort : INTERNET_DEFAULT_FTP_PORT, UserName,
                                       Password, c->ConnectTimeout, c->ReceiveTimeout);
  if (!c->Curl->Valid()) {
    Fail(ERROR_INTERNET_INTERNAL_ERROR, "the transfer library could not start");
    return nullptr;
  }
  c->Worker = std::make_shared<TNetWorker>();
  // A cancel of the session ends the login too.
  {
    std::lock_guard lock(gHandlesLock);
    if (Session->Cancelled) c->Curl->Cancel();
    Session->Connecting.push_back(c->Curl);
  }
  // Logging in: the folder the server puts the user in becomes the
  // current one.
  AnsiString entry;
  const TNetResult r = RunOnConnection(c.get(), [&entry](TFtpCurl* Curl) {
    TNetResult res = Curl->Perform("/", nullptr, {});
    if (res.Ok) entry = Curl->EntryPath();
    return res;
  });
  {
    std::lock_guard lock(gHandlesLock);
    auto& list = Session->Connecting;
    list.erase(std::find(list.begin(), list.end(), c->Curl));
    if (r.Ok) Session->Connections.push_back(c.get());
  }
  if (!r.Ok) {
    // The thread and the handle go (nothing is connected).
    c->Curl.reset();
    c->Worker.reset();
    Report(r);
    return nullptr;
  }
  c->Current = entry;
  tLastError = ERROR_SUCCESS;
  return Register(c.release());
}

bool FtpSetCurrentDirectory(HINTERNET Connect, const AnsiString& Directory) {
  if (!IsHandle(Connect, TInternetHandle::TKind::Connect)) return Fail(ERROR_INVALID_HANDLE);
  if (!ValidName(Directory)) return Fail(ERROR_INVALID_PARAMETER, "invalid name");
  const AnsiString target = FtpJoinPath(Connect->Current, Directory);
  const TNetResult r = RunOnConnection(Connect, [target](TFtpCurl* Curl) { return Curl->Perform(target, nullptr, {}); });
  Report(r);
  if (r.Ok) Connect->Current = target;
  return r.Ok;
}

bool FtpGetCurrentDirectory(HINTERNET Connect, AnsiString& Directory) {
  if (!IsHandle(Connect, TInternetHandle::TKind::Connect)) return Fail(ERROR_INVALID_HANDLE);
  // Only reads: the last error stays for the caller that asks after it.
  Directory = Connect->Current;
  return true;
}

HINTERNET FtpFindFirstFile(HINTERNET Connect, const AnsiString& SearchFile, TFtpFindData* FindData, DWORD /*Flags*/,
                           void* /*Context*/) {
  if (!IsHandle(Connect, TInternetHandle::TKind::Connect) || !FindData) {
    Fail(FindData ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const AnsiString folder = Connect->Current;
  auto entries = std::make_shared<std::vector<TFtpFindData>>();
  const TNetResult r = RunOnConnection(Connect, [folder, entries](TFtpCurl* Curl) {
    return ListFolder(*Curl, folder, *entries);
  });
  if (!r.Ok) {
    Report(r);
    return nullptr;
  }
  auto f = std::make_unique<TInternetHandle>(TInternetHandle::TKind::Find);
  for (TFtpFindData& d : *entries)
    if (MaskMatches(d.cFileName, SearchFile)) f->Entries.push_back(std::move(d));
  if (f->Entries.empty()) {
    Fail(ERROR_NO_MORE_FILES);
    return nullptr;
  }
  *FindData = f->Entries[0];
  f->Next = 1;
  tLastError = ERROR_SUCCESS;
  return Register(f.release());
}

bool InternetFindNextFile(HINTERNET Find, TFtpFindData* FindData) {
  if (!IsHandle(Find, TInternetHandle::TKind::Find) || !FindData) return Fail(ERROR_INVALID_HANDLE);
  if (Find->Next >= Find->Entries.size()) return Fail(ERROR_NO_MORE_FILES);
  *FindData = Find->Entries[Find->Next++];
  tLastError = ERROR_SUCCESS;
  return true;
}

bool FtpRenameFile(HINTERNET Connect, const AnsiString& Existing, const AnsiString& New) {
  if (!IsHandle(Connect, TInternetHandle::TKind::Connect)) return Fail(ERROR_INVALID_HANDLE);
  if (!ValidEntryName(Existing) || !ValidEntryName(New)) return Fail(ERROR_INVALID_PARAMETER, "invalid name");
  const AnsiString from = FtpJoinPath(Connect->Current, Existing);
  const AnsiString to = FtpJoinPath(Connect->Current, New);
  if (from == to) {
    tLastError = ERROR_SUCCESS;
    return true;
  }
  // Servers replace an existing target without asking: a name that is
  // taken is refused here.
  const AnsiString toFolder = FtpJoinPath(to, "..");
  const AnsiString toName = to.substr(to.rfind('/') + 1);
  const TNetResult r = RunOnConnection(Connect, [from, to, toFolder, toName](TFtpCurl* Curl) {
    std::vector<TFtpFindData> entries;
    TNetResult res = ListFolder(*Curl, toFolder, entries);
    if (!res.Ok) return res;
    for (const TFtpFindData& d : entries)
      if (d.cFileName == toName) return TNetResult{false, ERROR_INTERNET_EXTENDED_ERROR, "550 \"" + toName + "\" exists."};
    return Curl->Perform(toFolder, nullptr, {"RNFR " + Native(from), "RNTO " + Native(to)});
  });
  Report(r);
  return r.Ok;
}

bool FtpDeleteFile(HINTERNET Connect, const AnsiString& FileName) {
  if (!ValidEntryName(FileName)) return Fail(ERROR_INVALID_PARAMETER, "invalid name");
  return QuoteCommand(Connect, {"DELE " + Native(FtpJoinPath(Connect ? Connect->Current : "/", FileName))});
}

bool FtpRemoveDirectory(HINTERNET Connect, const AnsiString& Directory) {
  if (!ValidEntryName(Directory)) return Fail(ERROR_INVALID_PARAMETER, "invalid name");
  return QuoteCommand(Connect, {"RMD " + Native(FtpJoinPath(Connect ? Connect->Current : "/", Directory))});
}

bool FtpCreateDirectory(HINTERNET Connect, const AnsiString& Directory) {
  if (!ValidEntryName(Directory)) return Fail(ERROR_INVALID_PARAMETER, "invalid name");
  return QuoteCommand(Connect, {"MKD " + Native(FtpJoinPath(Connect ? Connect->Current : "/", Directory))});
}

bool InternetCancelConnection(HINTERNET Handle) {
  if (IsHandle(Handle, TInternetHandle::TKind::Session)) {
    std::lock_guard lock(gHandlesLock);
    Handle->Cancelled = true;
    for (const auto& curl : Handle->Connecting) curl->Cancel();
    for (TInternetHandle* c : Handle->Connections)
      if (c->Curl) c->Curl->Cancel();
    tLastError = ERROR_SUCCESS;
    return true;
  }
  if (!IsHandle(Handle, TInternetHandle::TKind::Connect)) return Fail(ERROR_INVALID_HANDLE);
  // The easy handle is the worker's; only its flag is touched here.
  if (Handle->Curl) Handle->Curl->Cancel();
  tLastError = ERROR_SUCCESS;
  return true;
}

bool InternetCloseHandle(HINTERNET Handle) {
  if (IsHandle(Handle, TInternetHandle::TKind::Find)) {
    Unregister(Handle);
    delete Handle;
    return true;
  }
  if (IsHandle(Handle, TInternetHandle::TKind::Connect)) {
    Unregister(Handle);
    if (IsHandle(Handle->Session, TInternetHandle::TKind::Session)) {
      std::lock_guard lock(gHandlesLock);
      auto& list = Handle->Session->Connections;
      list.erase(std::remove(list.begin(), list.end(), Handle), list.end());
    }
    // Goodbye to the server on the connection's thread, waited for as a
    // command is.
    auto curl = std::make_shared<std::shared_ptr<TFtpCurl>>(std::move(Handle->Curl));
    RunOnConnection(Handle, [curl](TFtpCurl*) {
      curl->reset();
      return TNetResult{};
    });
    Handle->Worker.reset();
    delete Handle;
    tLastError = ERROR_SUCCESS;
    return true;
  }
  if (IsHandle(Handle, TInternetHandle::TKind::Session)) {
    while (!Handle->Connections.empty()) InternetCloseHandle(Handle->Connections.back());
    Unregister(Handle);
    delete Handle;
    tLastError = ERROR_SUCCESS;
    return true;
  }
  return Fail(ERROR_INVALID_HANDLE);
}

DWORD InternetLastError() { return tLastError; }

AnsiString InternetLastResponseInfo() { return tLastInfo; }
