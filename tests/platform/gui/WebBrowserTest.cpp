// The browser pane on a headless screen: nothing is made before the first
// page, the text browser shows pages (relative images from the page's
// folder, binary and broken output, files that cannot be read), its widget
// covers the pane's client area as the pane changes size; where the web
// engine's module cannot be loaded the view says why above the page.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QLabel>
#include <QTextBrowser>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WebBrowser.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/WebView.h"

namespace {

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

}  // namespace
