// The browser pane's full engine: a web view showing local files as HTML,
// in a module the program loads with its first page (see
// platform/gui/detail/WebView.h). The script output it mostly shows has no
// telling file name, so files are read through a scheme of our own that
// serves each one with the type its contents have, the page itself always
// as HTML; relative names in it resolve to the files of its folder through
// the same scheme. The pane shows pages and is no browser: a page loads
// what it links (its pictures, style sheets, scripts, frames), but no
// script of it reads a file, and nothing of it reaches the network.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdlib>
#include <string>

#include "platform/gui/detail/WebView.h"

namespace {

const QByteArray kScheme = "vellumar-page";

// The query that marks the page a pane navigated to; names resolved
// relative to it lose it.
const QString kPageQuery = QStringLiteral("page");

// The program's reading of a page's bytes.
QString (*pageText)(const QByteArray&) = nullptr;

// What a page may not do, told to the engine in every HTML document
// served: connect anywhere (requests from scripts, sockets, event streams,
// beacons), or send a form.
const QByteArray kPagePolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"connect-src 'none'; form-action 'none'\">";

// An HTML document with the policy as its first element, after its
// document type where it names one (before it, the document type would
// not count and the page would be laid out in the engine's old manner).
QByteArray WithPagePolicy(const QByteArray& html) {
  qsizetype at = 0;
  if (html.startsWith("\xEF\xBB\xBF")) at = 3;
  qsizetype from = at;
  while (from < html.size() && QByteArrayView(" \t\r\n").contains(html[from])) ++from;
  if (html.mid(from, 9).toLower() == "<!doctype") {
    const qsizetype end = html.indexOf('>', from);
    if (end >= 0) at = end + 1;
  }
  return html.left(at) + kPagePolicy + html.mid(at);
}

// Requests a page may make: for its own documents and what they link,
// through our scheme or as files, and data the page holds itself. A
// script's request for any of them (XMLHttpRequest, fetch), a socket, a
// ping and any other scheme (the network's, or one handed to another
// program) are refused.
class PageRequests : public QWebEngineUrlRequestInterceptor {
public:
  explicit PageRequests(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    using Info = QWebEngineUrlRequestInfo;
    switch (info.resourceType()) {
      case Info::ResourceTypeXhr:
      case Info::ResourceTypeWebSocket:
      case Info::ResourceTypePing:
      case Info::ResourceTypeCspReport:
      case Info::ResourceTypePrefetch:
      case Info::ResourceTypeServiceWorker:
      case Info::ResourceTypePluginResource:
        info.block(true);
        return;
      default: break;
    }
    const QString scheme = info.requestUrl().scheme();
    const bool local = scheme == QLatin1String(kScheme) || scheme == QLatin1String("file") ||
                       scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
                       scheme == QLatin1String("about");
    if (!local) info.block(true);
  }
};

// Serves local files: the page a pane navigated to as HTML, the others
// (images, style sheets, scripts, linked pages) by their contents' type.
class FileScheme : public QWebEngineUrlSchemeHandler {
public:
  explicit FileScheme(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    auto* file = new QFile(path, job);
    if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly)) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* page = new QBuffer(job);
    if (url.query() != kPageQuery) {
      const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
      if (type != "text/html" && type != "application/xhtml+xml") {
        job->reply(type, file);
        return;
      }
      // A linked document (a frame, a page followed to) keeps its bytes
      // and takes the policy.
      page->setData(WithPagePolicy(file->readAll()));
      page->open(QIODevice::ReadOnly);
      job->reply(type, page);
      return;
    }
    // The page as the program reads it, handed over as UTF-8 behind a byte
    // order mark, which the engine takes before any character set the page
    // names and before any guess of its own.
    page->setData(WithPagePolicy(QByteArray("\xEF\xBB\xBF") + pageText(file->readAll()).toUtf8()));
    page->open(QIODevice::ReadOnly);
    job->reply("text/html", page);
  }
};

// Peer connections reach the network past every request the engine
// shows us: each document (frames too) starts without them.
const char kNoPeerConnections[] =
    "(function () {"
    "  ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCRtpSender', 'RTCRtpReceiver',"
    "   'RTCRtpTransceiver', 'RTCIceCandidate', 'RTCSessionDescription'].forEach(function (name) {"
    "    try { delete window[name]; } catch (e) {}"
    "  });"
    "})();";

// One handler serves every view of the profile, one interceptor watches
// the requests of all of them, and one script takes away what they may
// not use.
void InstallScheme(QWebEngineProfile* profile) {
  if (profile->urlSchemeHandler(kScheme)) return;
  profile->installUrlSchemeHandler(kScheme, new FileScheme(profile));
  profile->setUrlRequestInterceptor(new PageRequests(profile));
  QWebEngineScript script;
  script.setName(QStringLiteral("no-peer-connections"));
  script.setSourceCode(QString::fromLatin1(kNoPeerConnections));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  profile->scripts()->insert(script);
}

// A page's rights: no file read from it by address, no remote one, no
// pings, no name looked up ahead, no other program started for a link.
void LimitPage(QWebEngineSettings* settings) {
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
}

class EngineView : public layer::WebView {
public:
  EngineView() : view_(new QWebEngineView) {
    InstallScheme(view_->page()->profile());
    LimitPage(view_->page()->settings());
    QObject::connect(view_->page(), &QWebEnginePage::loadStarted, view_, [this] { loading_ = true; });
    QObject::connect(view_->page(), &QWebEnginePage::loadFinished, view_, [this](bool) {
      loading_ = false;
      ReadText();
    });
    // A page that moves within itself (to an anchor, a state of its own)
    // has changed what it shows without loading.
    QObject::connect(view_->page(), &QWebEnginePage::urlChanged, view_, [this] {
      if (!loading_) ReadText();
    });
  }
  ~EngineView() override { delete view_; }
  QWidget* Widget() override { return view_; }
  void Load(const QString& path) override {
    text_.clear();
    if (path.isEmpty()) {
      view_->setUrl(QUrl(QStringLiteral("about:blank")));
      return;
    }
    QUrl url;
    url.setScheme(QString::fromLatin1(kScheme));
    url.setPath(QFileInfo(path).absoluteFilePath());
    url.setQuery(kPageQuery);
    view_->setUrl(url);
  }
  QString Text() const override { return text_; }
  bool Full() const override { return true; }

private:
  void ReadText() {
    view_->page()->toPlainText([this](const QString& text) { text_ = text; });
  }

  QWebEngineView* view_;
  QString text_;
  bool loading_ = false;
};

// A port on the loopback interface held bound and never listened on for
// the program's life: every connection to it is refused, and no other
// program can take it over.
class ClosedPort {
public:
  ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~ClosedPort() {
    if (socket_ >= 0) ::close(socket_);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int Port() const { return port_; }

private:
  int socket_;
  int port_ = 1;  // where none could be held, one nothing serves
};

// Peer connections are the one way out the engine takes past every
// request it shows us (a frame a page makes itself starts as a blank
// document with them, before any script of ours runs in it). They send
// nothing over UDP but through a proxy, and the engine's proxy for
// everything it would send out, loopback addresses too, is a closed port:
// what is left to them, TCP through the proxy, ends there. The engine
// takes this from its start, with the first view.
void CloseTheWayOut() {
  static const ClosedPort closed;
  const char* asked = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = asked ? asked : "";
  flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp --proxy-server=127.0.0.1:" +
           std::to_string(closed.Port()) + " --proxy-bypass-list=<-loopback>";
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) layer::WebView* vellumar_web_view(const layer::WebModuleHost* host) {
  if (!host || host->version != layer::kWebModuleVersion) return nullptr;
  pageText = host->pageText;
  static const bool registered = [] {
    // The scheme is known before the engine starts (with the first view);
    // paths give it its form, so that relative names resolve against the
    // page's folder.
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    CloseTheWayOut();
    return true;
  }();
  (void)registered;
  return new EngineView;
}
