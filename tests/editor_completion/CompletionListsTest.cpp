// The shipped completion lists of PHP functions: both files have one line
// per function, every display line is well formed and shows the name that
// its insert line inserts.

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/completion/CodeCompletionPrettyText.h"

TEST(CompletionLists, ShippedPhpFunctionLists) {
  const char* data = std::getenv("VELLUMAR_TEST_DATA");
  ASSERT_NE(data, nullptr);
  AnsiString folder = AnsiString(data) + "/../../data/Patterns/";
  TStringList full, lite;
  full.LoadFromFile(folder + "autocomp_full.dat");
  lite.LoadFromFile(folder + "autocomp_lite.dat");
  ASSERT_GT(lite.Count(), 500);
  ASSERT_EQ(full.Count(), lite.Count());
  for (int i = 0; i < full.Count(); ++i) {
    TFormatChunkList chunks;
    EXPECT_TRUE(ParsePrettyText(full[i], chunks, {})) << full[i];
    AnsiString plain = PrettyTextToPlainText(full[i]);
    EXPECT_EQ(plain.substr(0, lite[i].size() + 1), lite[i] + "(") << full[i];
    if (i > 0) {
      EXPECT_LT(lite[i - 1], lite[i]);
    }
  }
  EXPECT_GE(lite.IndexOf("strlen"), 0);
  EXPECT_GE(lite.IndexOf("array_map"), 0);
}
