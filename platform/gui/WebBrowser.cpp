// The web-browser pane: the engine's widget laid over the window's client
// area, made on the first page shown; the text browser wherever the full
// engine is not offered or cannot run.

#include "platform/gui/WebBrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <cctype>
#include <cstdio>

#include "platform/core/Cp1251.h"
#include "platform/gui/Messages.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/WebView.h"

namespace layer {

namespace {

WebViewFactory& Factory() {
  static WebViewFactory f;
  return f;
}

// The text browser reads this much of a page; more would keep the window
// from answering for long.
constexpr qint64 kTextPageLimit = 4 << 20;

class TextView : public WebView {
public:
  explicit TextView(const QString& notice) : browser_(new QTextBrowser) {
    browser_->setOpenExternalLinks(false);
    browser_->setFrameShape(QFrame::NoFrame);
    if (notice.isEmpty()) {
      widget_ = browser_;
      return;
    }
    // The notice in a strip above the page.
    widget_ = new QWidget;
    auto* label = new QLabel(notice, widget_);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAutoFillBackground(true);
    label->setMargin(4);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    auto* layout = new QVBoxLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    layout->addWidget(browser_, 1);
  }
  // The browser lies in the widget, or is it.
  ~TextView() override { delete widget_; }
  QWidget* Widget() override { return widget_; }
  void LoadAs(const QString& path, const QString& contents) override {
    browser_->clear();
    if (path.isEmpty()) return;
    QFile file(contents);
    if (!file.open(QIODevice::ReadOnly)) return;
    const qint64 size = file.size();
    QByteArray bytes = file.read(kTextPageLimit);
    const QFileInfo info(path);
    browser_->setSearchPaths({info.absolutePath()});
    browser_->document()->setBaseUrl(QUrl::fromLocalFile(info.absolutePath() + "/"));
    QString html = PageText(bytes);
    if (size > bytes.size())
      html += QStringLiteral("<hr><p>[%1 bytes more]</p>").arg(size - bytes.size());
    browser_->setHtml(html);
  }
  QString Text() const override { return browser_->toPlainText(); }
  bool Full() const override { return false; }

private:
  QTextBrowser* browser_;
  QWidget* widget_ = nullptr;
};

void LogEngineOnce(bool full, const QString& why) {
  static bool told = false;
  if (told) return;
  told = true;
  if (full)
    std::fprintf(stderr, "vellumar: the browser pane shows pages with the web engine\n");
  else
    std::fprintf(stderr, "vellumar: the browser pane shows pages with the text browser (%s)\n",
                 why.toUtf8().constData());
}

std::unique_ptr<WebView> MakeView() {
  QString why;
  const QString platform = QGuiApplication::platformName();
  if (!Factory())
    why = QStringLiteral("no web engine in this program");
  else if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    why = QStringLiteral("no display: the %1 platform").arg(platform);
  else if (auto view = Factory()(&why)) {
    LogEngineOnce(view->Full(), why);
    return view;
  }
  LogEngineOnce(false, why);
  return MakeTextView();
}

}  // namespace

std::unique_ptr<WebView> MakeTextView(const QString& notice) { return std::make_unique<TextView>(notice); }

void SetWebViewFactory(WebViewFactory factory) { Factory() = std::move(factory); }
const WebViewFactory& WebViewFactoryInUse() { return Factory(); }

// The character set a page names in its first 4096 bytes (a meta tag or
// an XML declaration), lower-cased; empty when it names none.
QByteArray NamedCharset(const QByteArray& bytes) {
  const QByteArray head = bytes.left(4096).toLower();
  const qsizetype at = head.indexOf("charset");
  if (at < 0) return {};
  qsizetype from = at + 7;
  while (from < head.size() && QByteArrayView(" \t=\"'").contains(head[from])) ++from;
  qsizetype to = from;
  while (to < head.size() && (std::isalnum(static_cast<unsigned char>(head[to])) || QByteArrayView("-_.:").contains(head[to])))
    ++to;
  return head.mid(from, to - from);
}

QString PageText(const QByteArray& bytes) {
  // Read as the page says (UTF-8's byte order mark, a character set it
  // names); a page that says nothing, as all of the program's text, in
  // windows-1251: no guess from the bytes, which short 1251 text can pass
  // as UTF-8.
  const QByteArray named = bytes.startsWith("\xEF\xBB\xBF") ? QByteArray("utf-8") : NamedCharset(bytes);
  QString text;
  bool read = false;
  if (!named.isEmpty() && named != "windows-1251" && named != "cp1251") {
    QStringDecoder decoder(named.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) {
      text = decoder(bytes);
      read = !decoder.hasError();
    }
  }
  if (!read) text = QString::fromStdU16String(AnsiToWide(std::string_view(bytes.constData(), bytes.size())));
  text.replace(QChar(0), QChar(0xFFFD));
  return text;
}

}  // namespace layer

TWebBrowser::TWebBrowser(TComponent* AOwner) : TWinControl(AOwner) {
  SetWidth(300);
  SetHeight(150);
  SetColor(clWindow);
}

TWebBrowser::~TWebBrowser() {
  // The view goes before the window it lies in.
  view_.reset();
}

void TWebBrowser::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WinClassName = "Shell Embedding";
}

TWebEngineKind TWebBrowser::EngineKind() const {
  if (!view_) return TWebEngineKind::None;
  return view_->Full() ? TWebEngineKind::Full : TWebEngineKind::Text;
}

AnsiString TWebBrowser::DocumentText() const {
  if (!view_) return {};
  return WideToAnsi(view_->Text().toStdU16String());
}

void TWebBrowser::Navigate(const WideString& URL) { Navigate(URL, URL); }

void TWebBrowser::Navigate(const WideString& URL, const WideString& ContentsFile) {
  location_ = URL;
  const bool blank = URL.empty() || URL == u"about:blank";
  if (blank && !view_) return;  // nothing shown yet: nothing to empty
  if (!view_) {
    layer::EnsureQt();
    view_ = layer::MakeView();
  }
  PlaceView();
  if (blank) view_->Load(QString());
  else view_->LoadAs(QString::fromStdU16String(URL), QString::fromStdU16String(ContentsFile));
}

void TWebBrowser::PlaceView() {
  if (!view_ || !HandleAllocated()) return;
  QWidget* w = view_->Widget();
  QWidget* host = Handle()->widget;
  if (!host) return;
  if (w->parentWidget() != host) {
    w->setParent(host);
    w->show();
  }
  const TRect r = Handle()->clientRect;
  w->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void TWebBrowser::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DESTROY:
      // The window's widget goes with the window; the view stays ours and
      // finds the next window made for this control.
      if (view_) {
        view_->Widget()->hide();
        view_->Widget()->setParent(nullptr);
      }
      break;
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
    case WM_SHOWWINDOW:
      TWinControl::WndProc(Message);
      PlaceView();
      return;
    default: break;
  }
  TWinControl::WndProc(Message);
}
