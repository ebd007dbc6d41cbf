// The FTP listing readers over the lines hostile or odd servers send:
// numbers past their bounds, names with leading blanks or bytes that are
// not UTF-8, and the dates of both plain styles.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/net/FtpListing.h"

namespace {

// The readers take a server's times as UTC and give local time: the tests
// run three hours east of UTC, whatever the machine's zone.
class FtpListing : public testing::Test {
protected:
  FtpListing() {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "MSK-3", 1);
    ::tzset();
  }
  ~FtpListing() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  std::optional<std::string> saved_;
};

// A server's time stamp (UTC) as the local time the readers give.
TDateTime Local(int Y, int M, int D, int h, int m) { return EncodeDate(Y, M, D) + EncodeTime(h, m, 0, 0) + 3.0 / 24; }

TEST_F(FtpListing, PlainLinesOfBothStylesWithTheirNamesSizesAndDates) {
  const struct {
    const char* line;
    bool read;
    const char* wire;  // the name's bytes
    bool folder;
    Int64 size;
    TDateTime date;
  } cases[] = {
      {"drwxr-xr-x    2 user     group        4096 Jan 31  2024 sub", true, "sub", true, 4096, Local(2024, 1, 31, 0, 0)},
      {"-rw-r--r--    1 user     group           5 Feb 29  2024  leading space.php", true, " leading space.php",
       false, 5, Local(2024, 2, 29, 0, 0)},
      {"-rw-r--r--    1 user     group           5 Feb 29  2024   two.php", true, "  two.php", false, 5,
       Local(2024, 2, 29, 0, 0)},
      {"lrwxrwxrwx    1 user     group           6 Mar 01  2023 link -> target", true, "link", false, 6,
       Local(2023, 3, 1, 0, 0)},
      // Numbers past their bounds leave the size or the date untold.
      {"-rw-r--r--    1 user     group           3 Dec 99999999999 12:00 day.txt", true, "day.txt", false, 3, 0},
      {"-rw-r--r--    1 user     group 99999999999999999999 Jan 01  2024 huge.txt", true, "huge.txt", false, 0,
       Local(2024, 1, 1, 0, 0)},
      {"-rw-r--r--    1 user     group           1 Feb 30  2024 no-such-day", true, "no-such-day", false, 1, 0},
      {"-rw-r--r--    1 user     group           1 Jan 01 99:99 bad-time", true, "bad-time", false, 1, 0},
      {"-rw-r--r--    1 user     group           1 Jan 01 99999 bad-year", true, "bad-year", false, 1, 0},
      {"-rw-r--r--    1 user     group          -1 Jan 01  2024 negative", true, "negative", false, 0,
       Local(2024, 1, 1, 0, 0)},
      {"-rw-r--r--    1 user     group           2 Jan 01  2024 \xCF\xF0\xE8\xE2\xE5\xF2.txt", true,
       "\xCF\xF0\xE8\xE2\xE5\xF2.txt", false, 2, Local(2024, 1, 1, 0, 0)},
      {"01-31-24  12:00PM       <DIR>          folder", true, "folder", true, 0, Local(2024, 1, 31, 12, 0)},
      {"01-31-24  12:00PM  99999999999999999999 name", true, "name", false, 0, Local(2024, 1, 31, 12, 0)},
      {"12-31-1999  11:59AM                 1234 old.txt", true, "old.txt", false, 1234, Local(1999, 12, 31, 11, 59)},
      {"02-29-24  12:05AM                    7 midnight.txt", true, "midnight.txt", false, 7, Local(2024, 2, 29, 0, 5)},
      {"06-15-70  23:59                      1 clock.txt", true, "clock.txt", false, 1, Local(1970, 6, 15, 23, 59)},
      {"13-45-24  13:00PM                    1 bad-date.txt", true, "bad-date.txt", false, 1, 0},
      {"12-31-1810  11:59AM                  1 older.txt", true, "older.txt", false, 1, 0},
      {"01-31-24  12:00PM                    1 .", false, "", false, 0, 0},
      {"-rw-r--r--    1 user     group           1 Jan 01  2024 ..", false, "", false, 0, 0},
      {"-rw-r--r--    1 user     group           1 Jan 01  2024 ../up.txt", false, "", false, 0, 0},
      {"01-31-24  12:00PM                    1 a/b", false, "", false, 0, 0},
      {"lrwxrwxrwx    1 user     group           6 Mar 01  2023 up -> ../target", true, "up", false, 6,
       Local(2023, 3, 1, 0, 0)},
      {"total 12", false, "", false, 0, 0},
      {"-rw-r--r-- 1 user group 1 Jan 01 2024", false, "", false, 0, 0},
  };
  for (const auto& c : cases) {
    TFtpFindData d;
    ASSERT_EQ(ParseFtpListLine(c.line, d), c.read) << c.line;
    if (!c.read) continue;
    EXPECT_EQ(ToNativePath(d.cFileName), c.wire) << c.line;
    EXPECT_EQ(d.IsDirectory(), c.folder) << c.line;
    EXPECT_EQ(d.nFileSize, c.size) << c.line;
    EXPECT_NEAR(d.ftLastWriteTime, c.date, 1e-6) << c.line;
  }
}

TEST_F(FtpListing, MachineLinesWithNumbersPastTheirBounds) {
  const struct {
    const char* line;
    bool read;
    const char* wire;
    Int64 size;
    TDateTime date;
  } cases[] = {
      {"type=file;size=5;modify=20240229120000; a.txt", true, "a.txt", 5, Local(2024, 2, 29, 12, 0)},
      {"type=file;size=99999999999999999999;modify=20241399999999; big", true, "big", 0, 0},
      {"type=file;size=1;modify=20240101120000.123;  lead", true, " lead", 1, Local(2024, 1, 1, 12, 0)},
      {"Type=Dir;Modify=2024; d", true, "d", 0, 0},
      {"type=cdir; .", false, "", 0, 0},
      // "." and ".." are never entries, whatever type a server lists them with.
      {"type=dir; ..", false, "", 0, 0},
      {"type=dir;modify=20240101120000; .", false, "", 0, 0},
      {"type=file;size=1; ..", false, "", 0, 0},
      {"type=dir; ...", true, "...", 0, 0},
      // A control character is the name's own.
      {"type=dir; keep\revil", true, "keep\revil", 0, 0},
      // A path is no entry of the folder.
      {"type=file;size=1; ../up.txt", false, "", 0, 0},
      {"type=file;size=1; /etc/passwd", false, "", 0, 0},
      {"nofacts", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    TFtpFindData d;
    ASSERT_EQ(ParseFtpMlsdLine(c.line, d), c.read) << c.line;
    if (!c.read) continue;
    EXPECT_EQ(ToNativePath(d.cFileName), c.wire) << c.line;
    EXPECT_EQ(d.nFileSize, c.size) << c.line;
    EXPECT_NEAR(d.ftLastWriteTime, c.date, 1e-6) << c.line;
  }
  EXPECT_EQ(FtpListingLines("a\r\n\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
