// The browser pane's full engine: a web view showing local files as HTML,
// in a module the program loads with its first page (see
// platform/gui/detail/WebView.h). The script output it mostly shows has no
// telling file name, so files are read through a scheme of our own that
// serves each one with the type its contents have, the page itself always
// as HTML; relative names in it resolve to the files of its folder through
// the same scheme.

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "platform/gui/detail/WebView.h"

namespace {

const QByteArray kScheme = "vellumar-page";

// The query that marks the page a pane navigated to; names resolved
// relative to it lose it.
const QString kPageQuery = QStringLiteral("page");

// The program's reading of a page's bytes.
QString (*pageText)(const QByteArray&) = nullptr;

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
    if (url.query() != kPageQuery) {
      job->reply(QMimeDatabase().mimeTypeForFile(path).name().toLatin1(), file);
      return;
    }
    // The page as the program reads it, handed over as UTF-8 behind a byte
    // order mark, which the engine takes before any character set the page
    // names and before any guess of its own.
    const QByteArray bytes = file->readAll();
    auto* page = new QBuffer(job);
    page->setData(QByteArray("\xEF\xBB\xBF") + pageText(bytes).toUtf8());
    page->open(QIODevice::ReadOnly);
    job->reply("text/html", page);
  }
};

// One handler serves every view of the profile.
void InstallScheme(QWebEngineProfile* profile) {
  if (!profile->urlSchemeHandler(kScheme)) profile->installUrlSchemeHandler(kScheme, new FileScheme(profile));
}

class EngineView : public layer::WebView {
public:
  EngineView() : view_(new QWebEngineView) {
    InstallScheme(view_->page()->profile());
    QObject::connect(view_->page(), &QWebEnginePage::loadFinished, view_, [this](bool) {
      view_->page()->toPlainText([this](const QString& text) { text_ = text; });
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
  QWebEngineView* view_;
  QString text_;
};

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
    return true;
  }();
  (void)registered;
  return new EngineView;
}
