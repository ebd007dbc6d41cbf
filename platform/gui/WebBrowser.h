#pragma once
// The web-browser pane: shows a local file (or an empty page) the way a
// browser shows it. A full web engine draws the pages where the program
// offers one and it can run (UseWebEngine, called at the program's start);
// elsewhere, and on headless screens, a text browser (an HTML subset
// without scripts) stands in. The engine is loaded and made on the first
// page shown, so a program that never shows one never pays for it. Which
// engine shows the pages is written to the error output once.

#include "platform/gui/Controls.h"

namespace layer {
class WebView;
}

enum class TWebEngineKind { None, Full, Text };

// Offers the full web engine to the browser panes: a module installed
// beside the program (libvellumar-web.so), loaded with the first page a
// pane shows; where it cannot be loaded the pane says so above the page,
// which the text browser shows. Call once at the very start, before any
// thread or window exists: the engine's flags are settled here (running as
// root its sandbox is off, where no graphics hardware can be used it draws
// in software, and whatever it would send out ends at a closed loopback
// port held for the program's life; where no such port can be held, the
// text browser shows every page and says why). Programs started later get
// the environment as it was before this.
void UseWebEngine();

class TWebBrowser : public TWinControl {
public:
  explicit TWebBrowser(TComponent* AOwner);
  ~TWebBrowser() override;

  // Shows a file by its full path, or "about:blank" for an empty page.
  // Links, images and style sheets named relative to the file are taken
  // from its folder. The file is shown as HTML whatever its name; a file
  // that cannot be read shows an empty page.
  void Navigate(const WideString& URL);
  // Shows the file ContentsFile as the page at the full path URL (which
  // need not exist): the page's address and the folder its relative links,
  // pictures and style sheets are taken from are URL's; only the page
  // itself is read from ContentsFile.
  void Navigate(const WideString& URL, const WideString& ContentsFile);
  // The page shown: the path or "about:blank" last navigated to.
  const WideString& LocationURL() const { return location_; }
  // The engine that shows the pages; None until the first page.
  TWebEngineKind EngineKind() const;
  // The text of the page shown, without its markup (empty before the
  // first page; the full engine reports it once it has loaded the page).
  AnsiString DocumentText() const;

  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;

private:
  void PlaceView();
  std::unique_ptr<layer::WebView> view_;
  WideString location_ = u"about:blank";
};
