// The attributes of every language as they are stored: a colour file holds
// one section per attribute under its name, and reading it back restores
// every colour and style; the language's own colours are the defaults, so a
// form stream stores nothing for an unchanged attribute.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/highlighters/Languages.h"

using namespace scan_test;

TEST(HighlighterStorage, ColourFileRoundTripForEveryLanguage) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vellumar-hl-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const TLanguage& lang : Languages()) {
    SCOPED_TRACE(lang.Name);
    auto saved = lang.Create();
    for (int i = 0; i < saved->GetAttributeCount(); ++i) {
      TCodeHighlighterAttributes* a = saved->GetAttribute(i);
      EXPECT_FALSE(a->IsForegroundStored() || a->IsBackgroundStored() || a->IsStyleStored())
          << a->Name();
      a->SetForeground(0x010203 * (i + 1));
      a->SetBackground(clWindow);
      a->SetStyleFromInteger(i % 16);
    }
    const std::string file = (dir / (lang.Name + ".ini")).string();
    ASSERT_TRUE(saved->SaveToFile(file));
    const std::string text = ReadFile(file);
    for (int i = 0; i < saved->GetAttributeCount(); ++i)
      EXPECT_NE(text.find("[" + saved->GetAttribute(i)->Name() + "]"), std::string::npos)
          << saved->GetAttribute(i)->Name();

    auto loaded = lang.Create();
    EXPECT_TRUE(loaded->LoadFromFile(file));
    ASSERT_EQ(loaded->GetAttributeCount(), saved->GetAttributeCount());
    for (int i = 0; i < loaded->GetAttributeCount(); ++i) {
      const TCodeHighlighterAttributes* a = loaded->GetAttribute(i);
      const TCodeHighlighterAttributes* b = saved->GetAttribute(i);
      EXPECT_EQ(a->Name(), b->Name());
      EXPECT_EQ(a->Foreground(), b->Foreground()) << a->Name();
      EXPECT_EQ(a->Background(), b->Background()) << a->Name();
      EXPECT_EQ(a->Style(), b->Style()) << a->Name();
    }
  }
  std::filesystem::remove_all(dir);
}
