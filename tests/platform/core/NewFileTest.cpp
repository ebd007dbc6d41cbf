// Files made only when new, their owner's alone, with their contents: an
// existing file, folder or link is never opened, and the reason a file
// cannot be made is told.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/NewFile.h"
#include "platform/core/SysUtils.h"

TEST(NewFile, MadeOnlyWhenNothingHasTheName) {
  const auto dir = std::filesystem::temp_directory_path() / ("vellumar-newfile-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "mine.tmp") << "the user's own";
  std::filesystem::create_symlink(dir / "target", dir / "link");
  auto name = [&dir](const char* n) { return FromNativePath((dir / n).string()); };

  AnsiString reason;
  bool exists = true;
  EXPECT_TRUE(CreateNewFile(name("fresh.tmp"), &reason, &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(std::filesystem::file_size(dir / "fresh.tmp"), 0u);
  // With its contents, and its owner's alone from the start whatever the
  // umask lets through.
  const mode_t umask = ::umask(0);
  EXPECT_TRUE(CreateNewFile(name("filled.tmp"), &reason, &exists, "the contents"));
  ::umask(umask);
  std::stringstream filled;
  filled << std::ifstream(dir / "filled.tmp").rdbuf();
  EXPECT_EQ(filled.str(), "the contents");
  for (const char* made : {"fresh.tmp", "filled.tmp"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << made;
  }
  for (const char* taken : {"fresh.tmp", "mine.tmp", "folder", "link"}) {
    EXPECT_FALSE(CreateNewFile(name(taken), &reason, &exists)) << taken;
    EXPECT_TRUE(exists) << taken;
    EXPECT_NE(reason.find(taken), std::string::npos) << reason;
  }
  // Nothing was written through the link or into the user's file.
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));
  std::stringstream mine;
  mine << std::ifstream(dir / "mine.tmp").rdbuf();
  EXPECT_EQ(mine.str(), "the user's own");
  // A folder that does not let files be made.
  EXPECT_FALSE(CreateNewFile(name("missing/x.tmp"), &reason, &exists));
  EXPECT_FALSE(exists);
  EXPECT_NE(reason.find("x.tmp"), std::string::npos);
  std::filesystem::remove_all(dir);
}
