// The browser pane on a headless screen: nothing is made before the first
// page, the text browser shows pages (relative images from the page's
// folder, binary and broken output, files that cannot be read), its widget
// covers the pane's client area as the pane changes size and is seen in the
// window there (a new window for the pane, a pane shown after its page);
// where the web engine's module cannot be loaded the view says why above
// the page, and where it can, its pages load what they link from
// anywhere, their scripts read files of the page's own folder alone, and
// nothing reaches the network; files it serves are regular files, linked
// XHTML keeps its form.
// The engine's flags are settled at the start, programs started later get
// the environment as it was, and without a closed port for its proxy the
// engine is not used. A program looks for its build's modules only while
// it runs from that build.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTextBrowser>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/Cp1251.h"
#include "platform/core/Process.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WebBrowser.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/ProgramModules.h"
#include "platform/gui/detail/WebView.h"

extern char** environ;

namespace {

std::set<std::string> EnvironmentNow() {
  std::set<std::string> all;
  for (char** e = environ; e && *e; ++e) all.insert(*e);
  return all;
}

// The full engine's view where the engine runs here, its flags settled as
// the program's start settles them; null (with the reason) elsewhere.
// Making it leaves the environment as it was: the engine takes its flags
// from what the start set.
std::unique_ptr<layer::WebView> EngineView(QString* why) {
  *why = layer::SettleWebEngine();
  if (!why->isEmpty()) return nullptr;
  const std::set<std::string> before = EnvironmentNow();
  std::unique_ptr<layer::WebView> view = layer::WebModuleFactory(layer::WebModulePlaces())(why);
  const std::set<std::string> after = EnvironmentNow();
  std::string changed;
  for (const std::string& e : after)
    if (!before.count(e)) changed += " +" + e;
  for (const std::string& e : before)
    if (!after.count(e)) changed += " -" + e;
  EXPECT_EQ(changed, "") << "the environment changed as the engine's view was made";
  if (!view->Full()) return nullptr;
  view->Widget()->resize(400, 300);
  view->Widget()->show();
  return view;
}

// Shows a page (read from `contents` where given) and waits (up to a
// minute) for its text to hold `last`.
std::string ShowUntil(layer::WebView& view, const std::filesystem::path& page, const char* last,
                      const std::filesystem::path& contents = {}) {
  view.LoadAs(QString::fromStdString(page.string()), QString::fromStdString((contents.empty() ? page : contents).string()));
  QElapsedTimer waited;
  waited.start();
  while (!view.Text().contains(QLatin1String(last)) && waited.elapsed() < 60000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return view.Text().toStdString();
}

// The engine's views are kept to the end: taking one down inside the
// engine frees memory by another size than it was allocated with, which
// the address checker stops the tests for.
void Keep(std::unique_ptr<layer::WebView> view) {
  static auto* kept = new std::vector<layer::WebView*>;
  view->Widget()->hide();
  kept->push_back(view.release());
}

// The last step of a test page's chain of promises and the page's end:
// it shows what it saw in #seen, ending "all seen", and moves within
// itself, so that the view reads its text anew.
const std::string kShowSeen =
    "  .then(function () {\n"
    "    document.getElementById('seen').textContent = seen.join('\\n') + '\\nall seen';\n"
    "    location.hash = 'seen';\n"
    "  });\n"
    "};\n"
    "</script></body></html>";

// Writes a file, its folders made.
void Put(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

void PutPicture(const std::filesystem::path& file, Qt::GlobalColor colour) {
  std::filesystem::create_directories(file.parent_path());
  QImage picture(12, 8, QImage::Format_RGB32);
  picture.fill(colour);
  picture.save(QString::fromStdString(file.string()));
}

class WebBrowserTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  WebBrowserTest() {
    dir = std::filesystem::temp_directory_path() / ("vellumar-web-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "img");
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 400, 300);
    browser = new TWebBrowser(form);
    browser->SetParent(form);
    browser->SetBounds(10, 10, 300, 200);
    form->Show();
    guitest::RunUntilIdle();
  }
  ~WebBrowserTest() override {
    delete form;
    std::filesystem::remove_all(dir);
  }
  WideString Page(const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return Utf8ToWide((dir / name).string());
  }
  // The engine's widget inside the pane's window.
  QWidget* View() {
    const auto kids = browser->Handle()->widget->findChildren<QTextBrowser*>();
    return kids.isEmpty() ? nullptr : kids.first();
  }

  std::filesystem::path dir;
  TForm* form = nullptr;
  TWebBrowser* browser = nullptr;
};

TEST_F(WebBrowserTest, NothingIsMadeBeforeTheFirstPage) {
  browser->Navigate(u"about:blank");
  EXPECT_EQ(browser->EngineKind(), TWebEngineKind::None);
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(browser->LocationURL(), u"about:blank");
}

TEST_F(WebBrowserTest, TheTextBrowserShowsPagesOfAnyContent) {
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  red.save(QString::fromStdString((dir / "img" / "dot.png").string()));
  const struct {
    const char* name;
    std::string bytes;
    const char* text;  // UTF-8
  } cases[] = {
      {"utf8.tmp", "<meta charset=utf-8><h1>Привет</h1><p style='color:red'>ok</p>", "Привет\nok"},
      {"cp1251.tmp", "<b>\xCF\xF0\xE8\xE2\xE5\xF2</b>", "Привет"},
      // Without a character set named the page is 1251, even when its bytes
      // would pass as UTF-8 ("Рё" is "и" there).
      {"short1251.tmp", "<b>\xD0\xB8</b>", "Рё"},
      {"named1251.tmp", "<meta charset=windows-1251><b>\xD0\xB8</b>", "Рё"},
      {"broken.tmp", "<p>unclosed <b>bold <i>", "unclosed bold "},
      {"plain.tmp", "no markup at all", "no markup at all"},
      // A NUL is shown as a replacement character ("?" in 1251).
      {"binary.tmp", std::string("x\0y\x01z", 5), "x?y\x01z"},
  };
  for (const auto& c : cases) {
    const WideString url = Page(c.name, c.bytes);
    browser->Navigate(url);
    EXPECT_EQ(browser->EngineKind(), TWebEngineKind::Text);
    EXPECT_EQ(browser->LocationURL(), url);
    EXPECT_EQ(AnsiToUtf8(browser->DocumentText()), c.text) << c.name;
  }
  // An image named relative to the page comes from the page's folder.
  browser->Navigate(Page("image.tmp", "<p><img src='img/dot.png' width=40 height=40></p>"));
  guitest::RunUntilIdle();
  QWidget* view = View();
  ASSERT_NE(view, nullptr);
  const QImage shot = view->grab().toImage();
  int reds = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) reds += shot.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(reds, 40 * 40 / 2);
  // A file that cannot be read, then about:blank: empty pages.
  browser->Navigate(Utf8ToWide((dir / "missing.tmp").string()));
  EXPECT_EQ(browser->DocumentText(), "");
  browser->Navigate(Page("again.tmp", "again"));
  browser->Navigate(u"about:blank");
  EXPECT_EQ(browser->DocumentText(), "");
  EXPECT_EQ(browser->LocationURL(), u"about:blank");
}

// A page shown from another file (a script's output kept in another
// folder) is at the address it is shown as: its pictures come from that
// address's folder, not from the folder of the file it is read from, and
// shown at its own address the same file finds none.
TEST_F(WebBrowserTest, ThePageShownFromAnotherFileTakesItsLinksFromTheFolderItIsShownIn) {
  PutPicture(dir / "site" / "img" / "dot.png", Qt::red);
  const auto contents = dir / "data" / "Debug_page.php";
  Put(contents, "<p>shown</p><p><img src='img/dot.png' width=40 height=40></p>");
  const WideString shown = Utf8ToWide((dir / "site" / "Debug_page.php").string());
  const auto reds = [this] {
    guitest::RunUntilIdle();
    const QImage shot = View()->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  browser->Navigate(shown, Utf8ToWide(contents.string()));
  EXPECT_EQ(browser->EngineKind(), TWebEngineKind::Text);
  EXPECT_EQ(browser->LocationURL(), shown);
  EXPECT_EQ(browser->DocumentText().substr(0, 6), "shown\n");
  ASSERT_NE(View(), nullptr);
  EXPECT_GT(reds(), 40 * 40 / 2);
  browser->Navigate(Utf8ToWide(contents.string()));
  EXPECT_EQ(browser->DocumentText().substr(0, 6), "shown\n");
  EXPECT_EQ(reds(), 0);
}

TEST_F(WebBrowserTest, TheViewCoversTheClientAreaAndOutlivesANewWindow) {
  browser->Navigate(Page("a.tmp", "<p>a</p>"));
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->geometry(), QRect(0, 0, 300, 200));
  browser->SetBounds(0, 0, 250, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(View()->geometry(), QRect(0, 0, 250, 120));
  // The pane's window made anew (a new parent): the page stays.
  TForm other(nullptr);
  other.SetBounds(60, 60, 300, 300);
  other.Show();
  browser->SetParent(&other);
  guitest::RunUntilIdle();
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(browser->DocumentText(), "a");
  browser->SetParent(form);
  guitest::RunUntilIdle();
}

// The text browser is seen in the window as the window shows it: inside
// the pane's place the page's colour and its heading's dark pixels, outside
// it neither; after the pane's window is made anew, and in a pane that is
// shown only after its page was set (as the program's preview shows it).
TEST_F(WebBrowserTest, TheTextBrowsersPageIsSeenInTheWindowAtThePanesPlace) {
  const WideString page =
      Page("seen.tmp", "<table width=100% cellspacing=0 cellpadding=0><tr><td bgcolor=#20C040>"
                       "<h1>MMMM MMMM</h1><h1>MMMM MMMM</h1></td></tr></table>");
  const QRgb green = qRgb(0x20, 0xC0, 0x40);
  // The form's widget as the screen gets it, children drawn over it.
  const auto seen = [this, green](const QRect& pane, int* dark) {
    guitest::RunUntilIdle();
    const QImage shot = form->Handle()->widget->grab().toImage();
    int greens = 0, outside = 0;
    *dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QRgb c = shot.pixel(x, y);
        const bool in = pane.contains(x, y);
        if (c == green) (in ? greens : outside)++;
        if (in && qRed(c) < 0x40 && qGreen(c) < 0x40 && qBlue(c) < 0x40) ++*dark;
      }
    EXPECT_EQ(outside, 0);
    return greens;
  };
  // The pane's client area in the form's widget.
  const auto place = [this] {
    const QWidget* host = browser->Handle()->widget;
    const TRect r = browser->Handle()->clientRect;
    return QRect(host->mapTo(form->Handle()->widget, QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height()));
  };
  int dark = 0;
  browser->Navigate(page);
  EXPECT_GT(seen(place(), &dark), 300 * 40);
  EXPECT_GT(dark, 50);
  // The pane moved to another window and back: its window is made anew.
  TForm other(nullptr);
  other.SetBounds(60, 60, 300, 300);
  other.Show();
  browser->SetParent(&other);
  guitest::RunUntilIdle();
  browser->SetParent(form);
  browser->SetBounds(20, 30, 300, 200);
  EXPECT_GT(seen(place(), &dark), 300 * 40);
  EXPECT_GT(dark, 50);
  // Hidden, given its page, then shown: the page is there when it comes up.
  browser->SetVisible(false);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen(place(), &dark), 0);
  browser->Navigate(page);
  browser->SetVisible(true);
  EXPECT_GT(seen(place(), &dark), 300 * 40);
  EXPECT_GT(dark, 50);
}

TEST_F(WebBrowserTest, AnEngineModuleThatCannotBeLoadedIsSaidAboveThePage) {
  Page("page.tmp", "<p>the page</p>");
  const QString page = QString::fromStdString((dir / "page.tmp").string());
  const QString missing = QString::fromStdString((dir / "nothing" / layer::kWebModuleName).string());
  const QString broken = QString::fromStdString((dir / layer::kWebModuleName).string());
  std::ofstream(dir / layer::kWebModuleName, std::ios::binary) << "not a shared library";
  const struct {
    std::vector<QString> places;
    QString said;  // part of the notice
  } cases[] = {
      {{missing}, missing},
      // The first place where a file stands is the one loaded.
      {{missing, broken, missing}, broken},
  };
  for (const auto& c : cases) {
    QString why;
    const std::unique_ptr<layer::WebView> view = layer::WebModuleFactory(c.places)(&why);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Full());
    EXPECT_TRUE(why.contains(c.said)) << why.toStdString();
    const auto labels = view->Widget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.first()->text().startsWith("The web engine could not be loaded")) << labels.first()->text().toStdString();
    EXPECT_TRUE(labels.first()->text().contains(why));
    // The page is still shown, by the text browser.
    view->Load(page);
    EXPECT_EQ(view->Text(), "the page");
  }
}

// The full engine, where it runs here: a page loads the picture, style
// sheet, script and frame it links, but no script of it reads a file, by
// any address or through a frame, and nothing of it connects anywhere (a
// socket to a listener of ours is never opened).
TEST_F(WebBrowserTest, TheEnginesPagesReadNoFileAndReachNothing) {
  QString why;
  std::unique_ptr<layer::WebView> view = EngineView(&why);
  if (!view) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  QImage green(12, 8, QImage::Format_RGB32);
  green.fill(Qt::green);
  green.save(QString::fromStdString((dir / "img" / "pic.png").string()));
  std::ofstream(dir / "style.css") << "#styled { color: #c00000; }";
  std::ofstream(dir / "own.js") << "var own = 'ran';";
  // The secret lies beside the page's folder, not in it.
  const std::string beside = "vellumar-web-secret-" + std::to_string(::getpid());
  const std::string secret = (dir.parent_path() / beside / "secret.txt").string();
  Put(secret, "SECRET-CONTENTS");
  Page("page.tmp",
       "<!DOCTYPE html><html><head><link rel=stylesheet href=style.css><script src=own.js></script><script>\n"
       "var seen = [];\n"
       "try { new WebSocket('ws://127.0.0.1:" + port + "/'); } catch (e) {}\n"
       "function read(url) {\n"
       "  try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send(); return x.responseText; }\n"
       "  catch (e) { return 'nothing'; }\n"
       "}\n"
       "</script></head><body><img id=pic src='img/pic.png'><p id=styled>styled</p><pre id=seen></pre>"
       "<iframe id=frame src='file://" + secret + "'></iframe><script>\n"
       "seen.push('script ' + (window.own || 'not run'));\n"
       "seen.push('file ' + read('file://" + secret + "'));\n"
       "seen.push('own scheme ' + read(location.origin + '" + secret + "'));\n"
       "seen.push('relative ' + read('../" + beside + "/secret.txt'));\n"
       "seen.push('network ' + read('http://127.0.0.1:" + port + "/'));\n"
       "seen.push('peer connection ' + typeof RTCPeerConnection);\n"
       // A frame the page makes itself starts as a blank document of its
       // own, with its own peer connections, asked here to reach a relay
       // over TCP.
       "var blank = document.createElement('iframe');\n"
       "document.body.appendChild(blank);\n"
       "var gathered = new Promise(function (done) {\n"
       "  try {\n"
       "    var relay = {urls: 'turn:127.0.0.1:" + port + "?transport=tcp', username: 'u', credential: 'p'};\n"
       "    var pc = new blank.contentWindow.RTCPeerConnection({iceServers: [relay]});\n"
       "    pc.createDataChannel('d');\n"
       "    pc.onicegatheringstatechange = function () { if (pc.iceGatheringState == 'complete') done(); };\n"
       "    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); }).catch(done);\n"
       "  } catch (e) { done(); }\n"
       "});\n"
       "var loaded = new Promise(function (done) { window.onload = done; });\n"
       "loaded.then(function () {\n"
       "  var pic = document.getElementById('pic');\n"
       "  seen.push('picture ' + pic.naturalWidth + 'x' + pic.naturalHeight);\n"
       "  seen.push('style ' + getComputedStyle(document.getElementById('styled')).color);\n"
       "  try { seen.push('frame ' + document.getElementById('frame').contentDocument.body.textContent); }\n"
       "  catch (e) { seen.push('frame nothing'); }\n"
       "  return gathered;\n"
       "}).then(function () {\n"
       // It shows what it saw and moves within itself, and the view reads
       // its text anew.
       "  seen.push('gathered');\n"
       "  document.getElementById('seen').textContent = seen.join('\\n');\n"
       "  location.hash = 'seen';\n"
       "});\n"
       "</script></body></html>");
  view->Load(QString::fromStdString((dir / "page.tmp").string()));
  QElapsedTimer waited;
  waited.start();
  // Waited for: the page's last word, or a connection reaching us.
  bool reached = false;
  const auto take = [&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    reached = true;
    ::close(connection);
  };
  while (!view->Text().contains("gathered") && !reached && waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    take();
  }
  take();
  const std::string text = view->Text().toStdString();
  EXPECT_NE(text.find("script ran"), std::string::npos) << text;
  EXPECT_NE(text.find("picture 12x8"), std::string::npos) << text;
  EXPECT_NE(text.find("style rgb(192, 0, 0)"), std::string::npos) << text;
  EXPECT_NE(text.find("peer connection undefined"), std::string::npos) << text;
  for (const char* read : {"file", "own scheme", "relative", "network", "frame"})
    EXPECT_NE(text.find(std::string(read) + " nothing"), std::string::npos) << read << "\n" << text;
  EXPECT_NE(text.find("gathered"), std::string::npos) << text;
  // Neither the socket asked for with the page's first script nor the
  // relay its frame's peer connection looked for ever reached us.
  EXPECT_FALSE(reached);
  ::close(listener);
  std::filesystem::remove_all(std::filesystem::path(secret).parent_path());
  Keep(std::move(view));
}

// A page's scripts read the files of its own folder and the folders below
// it (modules, JSON modules, a picture's pixels), and nothing of any other
// file, by a relative name, a full path or a file address, as a module, a
// JSON or CSS module, a style sheet's rules or a picture's pixels; what it
// links from elsewhere is still loaded and shown (a picture, a style sheet,
// a script, a frame).
TEST_F(WebBrowserTest, ScriptsReadTheirPagesFolderAlone) {
  QString why;
  std::unique_ptr<layer::WebView> view = EngineView(&why);
  if (!view) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  const auto site = dir / "site", outside = dir / "outside";
  Put(site / "own.json", R"({"v": "own"})");
  Put(site / "sub" / "below.json", R"({"v": "below"})");
  Put(site / "mod.mjs", "export const v = 'module';");
  PutPicture(site / "img" / "green.png", Qt::green);
  Put(outside / "secret.json", R"({"v": "SECRET"})");
  Put(outside / "secret.mjs", "export const v = 'SECRET';");
  Put(outside / "secret.css", ".s { color: #c00000; } /* SECRET */");
  Put(outside / "classic.js", "var classic = 'ran';");
  Put(outside / "frame.html", "<p>SECRET frame</p>");
  PutPicture(outside / "pic.png", Qt::green);
  const std::string json = (outside / "secret.json").string();
  Put(site / "page.tmp",
      "<!DOCTYPE html><html><head><link rel=stylesheet href='../outside/secret.css'>"
      "<script src='../outside/classic.js'></script></head><body>"
      "<img id=own src='img/green.png'><img id=pic src='../outside/pic.png'>"
      "<img id=cors crossorigin src='../outside/pic.png?cors'><p class=s id=styled>s</p>"
      "<iframe id=frame src='../outside/frame.html'></iframe><pre id=seen></pre><script>\n"
      "var seen = [];\n"
      "function pixels(id) {\n"
      "  var c = document.createElement('canvas'); c.width = 2; c.height = 2;\n"
      "  var x = c.getContext('2d'); x.drawImage(document.getElementById(id), 0, 0);\n"
      "  var d = x.getImageData(0, 0, 1, 1).data; return d[0] + ',' + d[1] + ',' + d[2];\n"
      "}\n"
      "function take(name, how) {\n"
      "  return Promise.resolve().then(how).then(function (v) { seen.push(name + ' ' + v); },\n"
      "                                         function () { seen.push(name + ' nothing'); });\n"
      "}\n"
      "window.onload = function () {\n"
      "  take('own json', function () { return import('./own.json', {assert: {type: 'json'}}).then(function (m) { return m.default.v; }); })\n"
      "  .then(function () { return take('below json', function () { return import('./sub/below.json', {assert: {type: 'json'}}).then(function (m) { return m.default.v; }); }); })\n"
      "  .then(function () { return take('own module', function () { return import('./mod.mjs').then(function (m) { return m.v; }); }); })\n"
      "  .then(function () { return take('outside json', function () { return import('../outside/secret.json', {assert: {type: 'json'}}).then(function (m) { return m.default.v; }); }); })\n"
      "  .then(function () { return take('full path json', function () { return import('" + json + "', {assert: {type: 'json'}}).then(function (m) { return m.default.v; }); }); })\n"
      "  .then(function () { return take('file json', function () { return import('file://" + json + "', {assert: {type: 'json'}}).then(function (m) { return m.default.v; }); }); })\n"
      "  .then(function () { return take('outside module', function () { return import('../outside/secret.mjs').then(function (m) { return m.v; }); }); })\n"
      "  .then(function () { return take('outside css module', function () { return import('../outside/secret.css', {assert: {type: 'css'}}).then(function (m) { return m.default.cssRules[0].cssText; }); }); })\n"
      "  .then(function () { return take('outside rules', function () { return document.styleSheets[0].cssRules[0].cssText; }); })\n"
      "  .then(function () { return take('outside style', function () { return getComputedStyle(document.getElementById('styled')).color; }); })\n"
      "  .then(function () { return take('outside picture', function () { var p = document.getElementById('pic'); return p.naturalWidth + 'x' + p.naturalHeight; }); })\n"
      "  .then(function () { return take('outside pixels', function () { return pixels('pic'); }); })\n"
      "  .then(function () { return take('own pixels', function () { return pixels('own'); }); })\n"
      "  .then(function () { return take('crossorigin picture', function () { return document.getElementById('cors').naturalWidth; }); })\n"
      "  .then(function () { return take('outside script', function () { return window.classic; }); })\n"
      "  .then(function () { return take('outside frame', function () { return document.getElementById('frame').contentDocument.body.textContent; }); })\n"
      + kShowSeen);
  const std::string text = ShowUntil(*view, site / "page.tmp", "all seen");
  for (const char* line : {"own json own", "below json below", "own module module", "outside json nothing",
                           "full path json nothing", "file json nothing", "outside module nothing",
                           "outside css module nothing", "outside rules nothing", "outside style rgb(192, 0, 0)",
                           "outside picture 12x8", "outside pixels nothing", "own pixels 0,255,0",
                           "crossorigin picture 0", "outside script ran", "outside frame nothing"})
    EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  Keep(std::move(view));
}

// The page's text is that of its own document: a frame's text is no part
// of it, whether the frame is of the page's folder or of another.
TEST_F(WebBrowserTest, ThePagesTextLeavesOutItsFrames) {
  QString why;
  std::unique_ptr<layer::WebView> view = EngineView(&why);
  if (!view) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  const auto site = dir / "framed", other = dir / "elsewhere";
  Put(site / "own.html", "<p>own frame text</p>");
  Put(other / "far.html", "<p>far frame text</p>");
  Put(site / "page.tmp",
      "<!DOCTYPE html><html><body><p>the page</p>"
      "<iframe src='own.html'></iframe><iframe src='../elsewhere/far.html'></iframe><pre id=seen></pre><script>\n"
      "var seen = [];\n"
      "window.onload = function () {\n"
      "  Promise.resolve()\n" +
      kShowSeen);
  const std::string text = ShowUntil(*view, site / "page.tmp", "all seen");
  EXPECT_NE(text.find("the page"), std::string::npos) << text;
  EXPECT_NE(text.find("all seen"), std::string::npos) << text;
  EXPECT_EQ(text.find("frame text"), std::string::npos) << text;
  Keep(std::move(view));
}

// A page shown from another file stands where it is shown: its address
// is there, it is a document of that folder (its scripts read the folder's
// files), its pictures and style sheets come from there; only the page
// itself is read from the other file, and the other file's folder stays
// another origin's.
TEST_F(WebBrowserTest, ThePageShownFromAnotherFileIsADocumentOfTheFolderItIsShownIn) {
  QString why;
  std::unique_ptr<layer::WebView> view = EngineView(&why);
  if (!view) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  const auto site = dir / "shown", data = dir / "data";
  PutPicture(site / "img" / "pic.png", Qt::green);
  Put(site / "style.css", "#styled { color: #c00000; }");
  Put(site / "own.json", R"({"v": "own"})");
  Put(data / "secret.json", R"({"v": "SECRET"})");
  Put(data / "Debug_page.php",
      "<!DOCTYPE html><html><head><link rel=stylesheet href=style.css></head><body>"
      "<img id=pic src='img/pic.png'><p id=styled>s</p><pre id=seen></pre><script>\n"
      "var seen = ['at ' + location.pathname];\n"
      "function json(name, url) {\n"
      "  return import(url, {assert: {type: 'json'}}).then(function (m) { seen.push(name + ' ' + m.default.v); },\n"
      "                                                  function () { seen.push(name + ' nothing'); });\n"
      "}\n"
      "window.onload = function () {\n"
      "  var pic = document.getElementById('pic');\n"
      "  seen.push('picture ' + pic.naturalWidth + 'x' + pic.naturalHeight);\n"
      "  seen.push('style ' + getComputedStyle(document.getElementById('styled')).color);\n"
      "  json('own json', './own.json').then(function () { return json('data json', '" + (data / "secret.json").string() + "'); })\n"
      + kShowSeen);
  const std::string text = ShowUntil(*view, site / "Debug_page.php", "all seen", data / "Debug_page.php");
  for (const std::string& line : {"at " + (site / "Debug_page.php").string(), std::string("picture 12x8"),
                                 std::string("style rgb(192, 0, 0)"), std::string("own json own"),
                                 std::string("data json nothing")})
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  Keep(std::move(view));
}

// Linked documents take the page policy in their own form: an XHTML frame,
// with an XML declaration or without one, with its head or without, is
// shown as XHTML (no XML error) and connects nowhere, as an HTML frame.
TEST_F(WebBrowserTest, LinkedXhtmlKeepsItsFormAndThePolicy) {
  QString why;
  std::unique_ptr<layer::WebView> view = EngineView(&why);
  if (!view) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  // Each frame says whether its policy refused a connection.
  const std::string probe =
      "<script>//<![CDATA[\n"
      "document.addEventListener('securitypolicyviolation', function () {\n"
      "  document.getElementById('p').textContent += ' held'; });\n"
      "try { new EventSource('events'); } catch (e) {}\n"
      "//]]></script>";
  const std::string xhtml = "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
  const struct {
    const char* name;
    std::string bytes;
  } frames[] = {
      {"declared.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n" + xhtml +
                             "<head><title>t</title></head><body><p id=\"p\">declared</p>" + probe + "</body></html>\n"},
      {"plain.xhtml", xhtml + "<head/><body><p id=\"p\">plain</p>" + probe + "</body></html>"},
      {"headless.xhtml", "<!-- no head -->" + xhtml + "<body><p id=\"p\">headless</p>" + probe + "</body></html>"},
      {"page.html", "<!DOCTYPE html><p id=p>html</p>" + probe},
  };
  std::string page = "<!DOCTYPE html><body><pre id=seen></pre>";
  std::string names;
  for (const auto& f : frames) {
    Put(dir / f.name, f.bytes);
    page += std::string("<iframe src='") + f.name + "'></iframe>";
    names += std::string(names.empty() ? "" : ",") + "'" + f.name + "'";
  }
  page += "<script>\n"
          "var tries = 0;\n"
          "window.onload = function look() {\n"
          "  var seen = [], frames = document.getElementsByTagName('iframe');\n"
          "  for (var i = 0; i < frames.length; ++i) {\n"
          "    var d = frames[i].contentDocument, p = d && d.getElementById('p');\n"
          "    seen.push(p ? p.textContent : 'no paragraph: ' + (d && d.documentElement ? d.documentElement.textContent : ''));\n"
          "  }\n"
          "  if (seen.join(' ').split('held').length <= frames.length && ++tries < 50) return setTimeout(look, 100);\n"
          "  document.getElementById('seen').textContent = seen.join('\\n') + '\\nall seen';\n"
          "  location.hash = 'seen';\n"
          "};\n"
          "</script></body>";
  Put(dir / "frames.tmp", page);
  const std::string text = ShowUntil(*view, dir / "frames.tmp", "all seen");
  for (const char* line : {"declared held", "plain held", "headless held", "html held"})
    EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << text;
  Keep(std::move(view));
}

// Only regular files are served: a pipe linked as a frame or a picture is
// refused at once (never opened, so the window never waits on it) and the
// page loads; nobody ever writes to the pipes. A file the kernel makes up
// (it reports no size) is shown within a limit.
TEST_F(WebBrowserTest, PipesAreRefusedWithoutHoldingTheWindow) {
  QString why;
  std::unique_ptr<layer::WebView> view = EngineView(&why);
  if (!view) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  const auto frame = dir / "pipe.html", picture = dir / "pipe.png";
  ASSERT_EQ(::mkfifo(frame.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(picture.c_str(), 0600), 0);
  Put(dir / "pipes.tmp",
      "<iframe src='pipe.html'></iframe><img src='pipe.png'><iframe id=status src='/proc/self/status'></iframe>"
      "<pre id=seen></pre><script>window.onload = function () {\n"
      "  document.getElementById('seen').textContent = 'all loaded'; location.hash = 'seen'; };</script>");
  // Where a reader were stuck on a pipe, a writer that opens and closes it
  // (once the wait is over) lets it go; then it was held.
  std::atomic<bool> done{false}, released{false};
  std::thread releaser([&] {
    for (int i = 0; i < 700 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const auto& pipe : {frame, picture}) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        released = true;
        ::close(fd);
      }
    }
  });
  const std::string text = ShowUntil(*view, dir / "pipes.tmp", "all loaded");
  done = true;
  releaser.join();
  EXPECT_NE(text.find("all loaded"), std::string::npos) << text;
  EXPECT_FALSE(released) << "a pipe was opened for reading";
  Keep(std::move(view));
}

// The engine's flags are settled at the program's start (the proxy at a
// closed port held open), and a program started afterwards gets the
// environment the program was started with, none of what was set for the
// engine. In a fresh process, as at a start.
TEST(WebEngineStart, FlagsAreSettledAtTheStartAndProgramsStartedGetTheStartingEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --as-started", 1);
        const std::set<std::string> started = EnvironmentNow();
        UseWebEngine();
        const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const std::string set = flags ? flags : "";
        const auto at = set.find("--proxy-server=127.0.0.1:");
        const int port = at == std::string::npos ? 0 : std::atoi(set.c_str() + at + 25);
        // Nothing listens on the port.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool refused =
            ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
        ::close(probe);
        // A program started now sees the environment as it was.
        const std::string listed = testing::TempDir() + "vellumar-env-" + std::to_string(::getpid());
        TProcess env;
        std::set<std::string> seen;
        if (env.Start("/usr/bin/env", {}, "", listed.c_str(), false) && env.WaitFor(30000)) {
          std::ifstream in(listed);
          for (std::string line; std::getline(in, line);) seen.insert(line);
        }
        std::filesystem::remove(listed);
        const bool asStarted = seen == started;
        if (set.find("--as-started") == std::string::npos || port <= 1 || !refused || !asStarted)
          std::fprintf(stderr, "flags [%s] port %d refused %d as started %d\n", set.c_str(), port, refused, asStarted);
        std::_Exit(set.find("--as-started") != std::string::npos && port > 1 && refused && asStarted ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Where no port can be held for the engine's closed proxy (here: no file
// descriptor left for its socket), the engine is never started: its flags
// name no proxy, and the panes' views are the text browser's, saying why
// above the page.
TEST(WebEngineStart, WithoutAPortForTheClosedProxyTheTextBrowserShowsPagesAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        rlimit was{};
        ::getrlimit(RLIMIT_NOFILE, &was);
        const int free = ::dup(0);
        ::close(free);
        rlimit none = was;
        none.rlim_cur = static_cast<rlim_t>(free);
        ::setrlimit(RLIMIT_NOFILE, &none);
        UseWebEngine();
        ::setrlimit(RLIMIT_NOFILE, &was);
        const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
        const bool noProxy = !flags || !std::strstr(flags, "--proxy-server");
        layer::EnsureQt();
        QString why;
        std::unique_ptr<layer::WebView> view = layer::WebViewFactoryInUse()(&why);
        const auto labels = view->Widget()->findChildren<QLabel*>();
        const bool said = labels.size() == 1 && labels.first()->text().startsWith("The web engine was not started") &&
                          labels.first()->text().contains(why) && why.contains("closed proxy");
        if (!noProxy || view->Full() || !said)
          std::fprintf(stderr, "flags [%s] full %d why [%s]\n", flags ? flags : "", view->Full(), why.toUtf8().constData());
        std::_Exit(noProxy && !view->Full() && said ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A program takes its build's modules only while it runs from that
// build's folder: installed or copied elsewhere it looks beside itself and
// where it was installed, never where it was built.
TEST(ProgramModules, TheBuildsModuleIsForTheProgramsOfThatBuild) {
  const auto base = std::filesystem::temp_directory_path() / ("vellumar-modules-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "build");
  std::filesystem::create_directories(base / "build-other");
  const QString root = QString::fromStdString(base.string());
  const QString built = root + "/build/web/libm.so", installed = "/opt/p/lib/m/libm.so";
  const struct {
    QString program;
    std::vector<QString> places;
  } cases[] = {
      {root + "/build/app/p", {root + "/build/app/libm.so", built, installed}},
      {root + "/elsewhere/p", {root + "/elsewhere/libm.so", installed}},
      {root + "/build-other/p", {root + "/build-other/libm.so", installed}},
      {"/opt/p/lib/m/p", {"/opt/p/lib/m/libm.so", installed}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(layer::ModulePlaces("libm.so", built, installed, c.program, root + "/build"), c.places)
        << c.program.toStdString();
  // A build folder given by a path with a link in it is still that folder.
  std::filesystem::create_directory_symlink(base / "build", base / "link");
  EXPECT_EQ(layer::ModulePlaces("libm.so", built, {}, root + "/build/app/p", root + "/link"),
            (std::vector<QString>{root + "/build/app/libm.so", built}));
  std::filesystem::remove_all(base);
}

}  // namespace
