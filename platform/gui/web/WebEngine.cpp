// The browser pane's full engine: a web view showing local files as HTML,
// in a module the program loads with its first page (see
// platform/gui/detail/WebView.h). The script output it mostly shows has no
// telling file name, so files are read through a scheme of our own that
// serves each one with the type its contents have, the page itself always
// as HTML. The pane shows pages and is no browser: a page loads what it
// links (its pictures, style sheets, scripts, frames) from wherever it
// names, but its scripts read nothing outside the page's own folder and
// the folders below it, and nothing of it reaches the network.
//
// Each folder's documents have an origin of their own: the scheme's host
// is a name made from the folder's path, and the URL's path is the file's
// full path, so relative names resolve as the file system does. A request
// of a page for a file of its folder (or below) is served as it is; one
// for any other file is either refused, where it would give the page the
// contents (a module script, a JSON or CSS module, a picture or style sheet
// asked for with crossorigin: the requests that carry an Origin), or handed
// to the engine's own file reader, whose answers to another origin no
// script reads (a tainted picture, a style sheet without rules, a script
// that only runs). Every file served is a regular file, read within the
// limit of the program's documents off the window's thread or as the
// engine asks for it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QThreadPool>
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
#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>

#include "platform/core/SysUtils.h"
#include "platform/gui/detail/WebView.h"

namespace {

const QByteArray kScheme = "vellumar-page";

// The query that marks the page a pane navigated to.
const QString kPageQuery = QStringLiteral("page");

// The program's reading of a page's bytes.
QString (*pageText)(const QByteArray&) = nullptr;

// What a page may not do, told to the engine in every HTML document
// served: connect anywhere (requests from scripts, sockets, event streams,
// beacons), or send a form.
const QByteArray kPolicy = "connect-src 'none'; form-action 'none'";
const QByteArray kPagePolicy = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + kPolicy + "\">";
const QByteArray kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
const QByteArray kXhtmlPagePolicy =
    "<meta xmlns=\"" + kXhtmlNamespace + "\" http-equiv=\"Content-Security-Policy\" content=\"" + kPolicy + "\"/>";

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

// Reading an XML document's markup: where a construct ends, -1 where it
// does not.
qsizetype SkipSpace(const QByteArray& xml, qsizetype at) {
  while (at < xml.size() && QByteArrayView(" \t\r\n").contains(xml[at])) ++at;
  return at;
}
qsizetype PastText(const QByteArray& xml, qsizetype at, const char* end) {
  const qsizetype found = xml.indexOf(end, at);
  return found < 0 ? -1 : found + qstrlen(end);
}
// The end of a tag or declaration opened at `at` (past its '>'), quoted
// values and a document type's internal subset passed over.
qsizetype PastTag(const QByteArray& xml, qsizetype at) {
  char quote = 0;
  int subset = 0;
  for (qsizetype i = at + 1; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++subset;
    } else if (c == ']') {
      --subset;
    } else if (c == '>' && subset <= 0) {
      return i + 1;
    }
  }
  return -1;
}
// Past comments, processing instructions, the XML declaration and the
// document type (with white space between them): where the next element
// or text starts, -1 where the markup breaks off.
qsizetype PastProlog(const QByteArray& xml, qsizetype at) {
  for (;;) {
    at = SkipSpace(xml, at);
    if (xml.sliced(at).startsWith("<?")) at = PastText(xml, at, "?>");
    else if (xml.sliced(at).startsWith("<!--")) at = PastText(xml, at, "-->");
    else if (xml.sliced(at).startsWith("<!")) at = PastTag(xml, at);
    else return at;
    if (at < 0) return -1;
  }
}
// The qualified name of the element whose start tag opens at `at`.
QByteArray ElementName(const QByteArray& xml, qsizetype at) {
  if (at < 0 || at >= xml.size() || xml[at] != '<') return {};
  qsizetype end = at + 1;
  while (end < xml.size() && !QByteArrayView(" \t\r\n/>").contains(xml[end])) ++end;
  return xml.mid(at + 1, end - at - 1);
}
QByteArray LocalName(const QByteArray& name) { return name.mid(name.lastIndexOf(':') + 1); }

// An XHTML document with the policy in its head, the XML it is kept whole
// (an XML declaration stays first): in the head it has, or in one put
// before the root's first child. A document whose root is no html element
// has no head to hold it and is served as it is.
QByteArray WithXhtmlPolicy(const QByteArray& xml) {
  const qsizetype root = PastProlog(xml, xml.startsWith("\xEF\xBB\xBF") ? 3 : 0);
  if (LocalName(ElementName(xml, root)) != "html") return xml;
  const qsizetype rootEnd = PastTag(xml, root);
  if (rootEnd < 0 || xml[rootEnd - 2] == '/') return xml;
  const qsizetype child = PastProlog(xml, rootEnd);
  const QByteArray childName = ElementName(xml, child);
  if (child >= 0 && LocalName(childName) == "head") {
    const qsizetype headEnd = PastTag(xml, child);
    if (headEnd < 0) return xml;
    if (xml[headEnd - 2] != '/') return xml.left(headEnd) + kXhtmlPagePolicy + xml.mid(headEnd);
    // An empty head written as one tag becomes a start and an end tag.
    return xml.left(headEnd - 2) + ">" + kXhtmlPagePolicy + "</" + childName + ">" + xml.mid(headEnd);
  }
  return xml.left(rootEnd) + "<head xmlns=\"" + kXhtmlNamespace + "\">" + kXhtmlPagePolicy + "</head>" +
         xml.mid(rootEnd);
}

// The origin of a folder's documents: the scheme's host, a name the
// folder's path gives.
QString FolderHost(const QString& folder) {
  return QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).left(16).toHex());
}

// The address of a file as a document of its folder.
QUrl DocumentUrl(const QString& path, const QString& query = {}) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  url.setHost(FolderHost(QFileInfo(path).path()));
  url.setPath(path);
  if (!query.isEmpty()) url.setQuery(query);
  return url;
}

// Whether the file an address names lies in the folder its host stands
// for, or below it, with links resolved: one of the folders of its own
// path gives the host, and the file itself is within that folder.
bool InItsOrigin(const QUrl& url) {
  const QString path = url.path(QUrl::FullyDecoded);
  QString folder = path;
  for (;;) {
    const QString up = QFileInfo(folder).path();
    if (up == folder) return false;
    folder = up;
    if (FolderHost(folder) != url.host()) continue;
    const QString file = QFileInfo(path).canonicalFilePath();
    QString within = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || within.isEmpty()) return false;
    if (!within.endsWith(QLatin1Char('/'))) within += QLatin1Char('/');
    return file.startsWith(within);
  }
}

bool SameOrigin(const QUrl& initiator, const QUrl& url) {
  return initiator.scheme() == url.scheme() && !initiator.host().isEmpty() && initiator.host() == url.host();
}

// A request's header marking it as a document the pane navigates to (the
// page, a frame, an object), with a value pages cannot know.
const QByteArray kDocumentHeader = "X-Vellumar-Document";
QByteArray DocumentMark() {
  static const QByteArray mark = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  return mark;
}

// Files handed to the engine's own file reader: each at an address of its
// own, good for one request (the requests a page makes of files itself go
// through our scheme). The newest ones are kept.
class HandedFiles {
public:
  QUrl Hand(const QString& path) {
    const QString key = QString::number(QRandomGenerator::system()->generate64(), 16) +
                        QString::number(QRandomGenerator::system()->generate64(), 16);
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(key);
    open_.insert(key, path);
    order_.push_back(key);
    if (order_.size() > kKept) {
      open_.remove(order_.front());
      order_.pop_front();
    }
    return url;
  }
  bool Take(const QUrl& url) {
    const auto it = open_.find(url.query());
    if (it == open_.end() || *it != url.toLocalFile()) return false;
    open_.erase(it);
    return true;
  }

private:
  static constexpr std::size_t kKept = 4096;
  QHash<QString, QString> open_;
  std::deque<QString> order_;
};

// The engine asks both the interceptor and the scheme's handler on the
// window's thread.
HandedFiles& Handed() {
  static HandedFiles files;
  return files;
}

// Pages a pane shows from another file than the one their address names
// (a script's output kept elsewhere, shown as if beside the script): the
// full path of the page's address, and the file its contents come from.
// Only the page a pane navigated to is read so; read on the window's
// thread.
QHash<QString, QString>& ShownFrom() {
  static QHash<QString, QString> pages;
  return pages;
}

// Requests a page may make: for documents and what they link, through our
// scheme (a file address is taken into it), and data the page holds
// itself. A script's request (XMLHttpRequest, fetch), a socket, a ping and
// any other scheme (the network's, or one handed to another program) are
// refused. A document is always served at its own folder's origin.
class PageRequests : public QWebEngineUrlRequestInterceptor {
public:
  explicit PageRequests(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    using Info = QWebEngineUrlRequestInfo;
    bool document = false;
    switch (info.resourceType()) {
      case Info::ResourceTypeXhr:
      case Info::ResourceTypeWebSocket:
      case Info::ResourceTypePing:
      case Info::ResourceTypeCspReport:
      case Info::ResourceTypePrefetch:
      case Info::ResourceTypeServiceWorker:
      case Info::ResourceTypePluginResource:
      case Info::ResourceTypeNavigationPreloadMainFrame:
      case Info::ResourceTypeNavigationPreloadSubFrame:
        info.block(true);
        return;
      case Info::ResourceTypeMainFrame:
      case Info::ResourceTypeSubFrame:
      case Info::ResourceTypeObject: document = true; break;
      default: break;
    }
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
      return;
    if (scheme == QLatin1String("file")) {
      if (Handed().Take(url)) return;
      // A file named by its address: through our scheme, as a document of
      // its folder or as a file the requesting page asks for.
      const QString path = url.toLocalFile();
      if (document) {
        info.redirect(DocumentUrl(path));
        return;
      }
      QUrl asked;
      asked.setScheme(QString::fromLatin1(kScheme));
      const QString host = info.initiator().scheme() == QLatin1String(kScheme) ? info.initiator().host() : QString();
      asked.setHost(host.isEmpty() ? QStringLiteral("files") : host);
      asked.setPath(path);
      info.redirect(asked);
      return;
    }
    if (scheme != QLatin1String(kScheme)) {
      info.block(true);
      return;
    }
    if (!document) return;
    const QString path = url.path(QUrl::FullyDecoded);
    const QUrl own = DocumentUrl(path, url.query());
    if (own.host() != url.host()) {
      info.redirect(own);
      return;
    }
    info.setHttpHeader(kDocumentHeader, DocumentMark());
  }
};

// A file opened for serving: a regular file (a folder, a pipe, a device or
// a socket is refused before it is opened, and again once open), with the
// most bytes to read of it: its size within the documents' limit, or, for
// a file that reports none (the kernel's), the limit of such files.
class ServedFile {
public:
  explicit ServedFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kDocumentReadLimit) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    size_ = st.st_size;
    limit_ = size_ > 0 ? size_ : kDataReadLimit;
  }
  ~ServedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ServedFile(const ServedFile&) = delete;
  ServedFile& operator=(const ServedFile&) = delete;

  bool Open() const { return fd_ >= 0; }
  // Whether it reports its size.
  bool Sized() const { return size_ > 0; }
  qint64 Limit() const { return limit_; }
  // Up to `max` bytes from `at`; fewer at its end or on an error.
  qint64 Read(qint64 at, char* data, qint64 max) const {
    qint64 done = 0;
    while (done < max) {
      const ssize_t n = ::pread(fd_, data + done, static_cast<size_t>(max - done), at + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += n;
    }
    return done;
  }
  // Its bytes up to its limit.
  QByteArray ReadAll() const {
    QByteArray bytes;
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
      const qint64 at = bytes.size();
      const qint64 want = std::min(kPiece, limit_ - at);
      if (want <= 0) break;
      bytes.resize(at + want);
      const qint64 got = Read(at, bytes.data() + at, want);
      bytes.resize(at + got);
      if (got < want) break;
    }
    return bytes;
  }

private:
  int fd_ = -1;
  qint64 size_ = 0;
  qint64 limit_ = 0;
};

// A file of known size as the engine reads it, a piece at a time, never
// past the size it had when opened.
class FileDevice : public QIODevice {
public:
  FileDevice(std::unique_ptr<ServedFile> file, QObject* parent) : QIODevice(parent), file_(std::move(file)) {
    open(QIODevice::ReadOnly);
  }
  qint64 size() const override { return file_->Limit(); }

protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 left = file_->Limit() - pos();
    if (left <= 0) return 0;
    return file_->Read(pos(), data, std::min(max, left));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  std::unique_ptr<ServedFile> file_;
};

// The type a file is served with, by its name and first bytes.
QByteArray TypeOf(const QString& path, const QByteArray& head) {
  return QMimeDatabase().mimeTypeForFileNameAndData(path, head).name().toLatin1();
}

// Serves local files: the page a pane navigated to as HTML, the others
// (images, style sheets, scripts, linked pages) by their contents' type.
class FileScheme : public QWebEngineUrlSchemeHandler {
public:
  explicit FileScheme(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    const QString path = url.path(QUrl::FullyDecoded);
    const auto headers = job->requestHeaders();
    const bool document = headers.value(kDocumentHeader) == DocumentMark();
    const bool page = document && url.query() == kPageQuery;
    const auto shownFrom = ShownFrom().constFind(path);
    auto file = std::make_unique<ServedFile>(page && shownFrom != ShownFrom().cend() ? *shownFrom : path);
    if (!file->Open()) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    if (!document && !(SameOrigin(job->initiator(), url) && InItsOrigin(url))) {
      // Not the requesting page's own: what would hand it the contents is
      // refused, anything else read by the engine for another origin.
      bool contents = false;
      for (auto it = headers.begin(); it != headers.end(); ++it)
        contents = contents || it.key().compare("Origin", Qt::CaseInsensitive) == 0;
      if (contents) job->fail(QWebEngineUrlRequestJob::RequestDenied);
      else job->redirect(Handed().Hand(path));
      return;
    }
    QByteArray head(4096, Qt::Uninitialized);
    head.resize(file->Read(0, head.data(), std::min<qint64>(head.size(), file->Limit())));
    const QByteArray type = page ? QByteArray("text/html") : TypeOf(path, head);
    const bool html = type == "text/html" || type == "application/xhtml+xml";
    if (file->Sized() && !(document && html)) {
      job->reply(type, new FileDevice(std::move(file), job));
      return;
    }
    // Read whole off the window's thread (a page and the documents it
    // links take the policy; a file that reports no size is read to its
    // limit), then handed over, if the engine still waits for it.
    QPointer<QWebEngineUrlRequestJob> waiting(job);
    QThreadPool::globalInstance()->start([waiting, file = std::shared_ptr<ServedFile>(std::move(file)), page,
                                          html = document && html, type] {
      QByteArray bytes = file->ReadAll();
      // The page as the program reads it, handed over as UTF-8 behind a
      // byte order mark, which the engine takes before any character set
      // the page names and before any guess of its own.
      if (page) bytes = WithPagePolicy(QByteArray("\xEF\xBB\xBF") + pageText(bytes).toUtf8());
      else if (html && type == "text/html") bytes = WithPagePolicy(bytes);
      else if (html) bytes = WithXhtmlPolicy(bytes);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [waiting, bytes = std::move(bytes), type] {
            if (!waiting) return;
            auto* device = new QBuffer(waiting);
            device->setData(bytes);
            device->open(QIODevice::ReadOnly);
            waiting->reply(type, device);
          },
          Qt::QueuedConnection);
    });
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

// The text of a document without markup, as it is laid out; without the
// text of its frames.
const char kDocumentText[] =
    "(function () {"
    "  var e = document.body || document.documentElement;"
    "  if (!e) return '';"
    "  return typeof e.innerText === 'string' ? e.innerText : e.textContent;"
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
  ~EngineView() override {
    Unalias();
    delete view_;
  }
  QWidget* Widget() override { return view_; }
  void LoadAs(const QString& path, const QString& contents) override {
    text_.clear();
    Unalias();
    if (path.isEmpty()) {
      view_->setUrl(QUrl(QStringLiteral("about:blank")));
      return;
    }
    const QString shown = QFileInfo(path).absoluteFilePath();
    const QString from = QFileInfo(contents).absoluteFilePath();
    if (from != shown) {
      ShownFrom().insert(shown, from);
      aliased_ = shown;
    }
    view_->setUrl(DocumentUrl(shown, kPageQuery));
  }
  QString Text() const override { return text_; }
  bool Full() const override { return true; }

private:
  // The page this view shows from another file is no longer shown so.
  void Unalias() {
    if (aliased_.isEmpty()) return;
    ShownFrom().remove(aliased_);
    aliased_.clear();
  }
  // The text of the page's own document, read in a world of our own (the
  // page's scripts change nothing of how it is read). The engine's plain
  // text of a page would take in the text of the frames it holds in the
  // same process, and a frame's is no part of the page's.
  void ReadText() {
    view_->page()->runJavaScript(QString::fromLatin1(kDocumentText), QWebEngineScript::ApplicationWorld,
                                 [this](const QVariant& text) { text_ = text.toString(); });
  }

  QWebEngineView* view_;
  QString text_;
  QString aliased_;
  bool loading_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) layer::WebView* vellumar_web_view(const layer::WebModuleHost* host) {
  if (!host || host->version != layer::kWebModuleVersion) return nullptr;
  pageText = host->pageText;
  static const bool registered = [] {
    // The scheme is known before the engine starts (with the first view):
    // a host (the folder's origin) and a path. Its pages may load files
    // (the engine's reader gets those of other folders), and it takes no
    // request for contents from another origin.
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }();
  (void)registered;
  return new EngineView;
}
