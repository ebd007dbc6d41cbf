#pragma once
// Private to platform/gui and platform/gui/web: the engines behind the
// web-browser pane.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace layer {

class WebView {
public:
  virtual ~WebView() = default;
  // The widget showing the pages; the pane puts it over its client area.
  virtual QWidget* Widget() = 0;
  // Shows a local file as HTML (relative names from its folder); an empty
  // path shows an empty page.
  virtual void Load(const QString& path) = 0;
  // The page's text without markup, as far as it is known now.
  virtual QString Text() const = 0;
  virtual bool Full() const = 0;
};

// Makes the full engine's view, or null (with the reason in *why) when the
// engine cannot run here.
using WebViewFactory = std::function<std::unique_ptr<WebView>(QString* why)>;
void SetWebViewFactory(WebViewFactory factory);

// The bytes of an output file as the text of a page: UTF-8 when they are
// valid UTF-8, else Windows-1251; NUL bytes (binary output) become U+FFFD.
QString PageText(const QByteArray& bytes);

}  // namespace layer
