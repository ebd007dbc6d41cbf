// File operations: nothing replaced without an answer, no partial files,
// trash, rename and the cases a job refuses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/ShellFileOps.h"
#include "tests/platform/core/FileTestSupport.h"

namespace {

namespace fs = std::filesystem;
using shellops::TConflictAnswer;
using shellops::TFileOperation;
using shellops::TOpKind;

// Runs file operations on a real tree under /tmp, where a mostly holds the sources, b the targets
// and home stands in for the user's home, so that trashed items land inside the tree too. A test
// writes small files, runs an operation with handlers that answer its questions, then reads the
// disk back for leftovers as well as results. Moves between file systems use extra folders under
// /dev/shm and are skipped where that is not a separate one. TearDown restores the environment and
// the permissions of b before it deletes everything.
class FileOps : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/vellumar-fileops-XXXXXX";
    root = ::mkdtemp(tmpl);
    const char* h = std::getenv("HOME");
    oldHome = h ? h : "";
    const char* x = std::getenv("XDG_DATA_HOME");
    // Kept apart from the value, so that TearDown can tell a variable that was unset from one that
    // was set but empty. The variable is cleared for the test because it would take precedence
    // over HOME when the trash folder is looked up.
    hadXdg = x != nullptr;
    if (x) oldXdg = x;
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/a");
    fs::create_directories(root + "/b");
  }
  void TearDown() override {
    ::setenv("HOME", oldHome.c_str(), 1);
    if (hadXdg) ::setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    std::error_code ec;
    // Entries of a folder without write permission cannot be deleted by an ordinary user, so a
    // test that made b read-only and stopped early would leave its tree behind. The error code
    // keeps these calls from throwing when something is already gone.
    fs::permissions(root + "/b", fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
    for (const auto& f : shmFolders) fs::remove_all(f, ec);
  }
  std::string P(const std::string& rel) const { return root + "/" + rel; }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(P(rel), std::ios::binary) << text; }
  std::string Read(const std::string& rel) const {
    std::ifstream in(P(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Looks at the entry itself and does not follow links, so a dangling link counts as present.
  bool Has(const std::string& rel) const { return fs::exists(fs::symlink_status(P(rel))); }
  // True when /dev/shm is a file system apart from the test's folder.
  bool ShmApart() const {
    // Different device numbers mean that a rename between the two folders cannot work, which
    // forces a move to copy and delete. If either stat fails the answer is false and the tests
    // that need this are skipped.
    struct stat shm {}, tmp {};
    return ::stat("/dev/shm", &shm) == 0 && ::stat(root.c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev;
  }
  // A new folder under /dev/shm, removed with the test's own.
  std::string ShmFolder() {
    char tmpl[] = "/dev/shm/vellumar-fileops-XXXXXX";
    // The folder is put on the list as it is made, so it is removed even when the test stops at a
    // failed assertion.
    shmFolders.emplace_back(::mkdtemp(tmpl));
    return shmFolders.back();
  }
  // Entries of a folder whose name marks an unfinished copy.
  int PartFiles(const std::string& rel) const {
    // Looks at direct entries only; a leftover inside a subfolder is not counted.
    int n = 0;
    for (const auto& e : fs::directory_iterator(P(rel)))
      if (e.path().filename().string().find(".part-") != std::string::npos) ++n;
    return n;
  }

  std::string root, oldHome, oldXdg;
  std::vector<std::string> shmFolders;
  bool hadXdg = false;
};

TEST_F(FileOps, ConflictsFollowTheAnswerForCopyAndMove) {
  struct Case {
    TOpKind kind;
    TConflictAnswer answer;
    const char* target;  // content of b/f.txt afterwards
    bool sourceStays;
    // The expected result of Execute: a skipped item still counts as success, a cancel does not.
    bool ok;
  };
  const Case cases[] = {
      {TOpKind::Copy, TConflictAnswer::Skip, "old", true, true},
      {TOpKind::Copy, TConflictAnswer::Replace, "new", true, true},
      {TOpKind::Copy, TConflictAnswer::Cancel, "old", true, false},
      {TOpKind::Move, TConflictAnswer::Skip, "old", true, true},
      {TOpKind::Move, TConflictAnswer::Replace, "new", false, true},
      {TOpKind::Move, TConflictAnswer::Cancel, "old", true, false},
      {TOpKind::Link, TConflictAnswer::Skip, "old", true, true},
  };
  for (const auto& c : cases) {
    // Labels a failure with one number, the kind in the tens and the answer in the units.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + static_cast<int>(c.answer));
    // Earlier cases may have moved the sources away or filled b, so the files are set up afresh
    // each time. Only f.txt exists on both sides, which is why exactly one question is expected.
    Write("a/f.txt", "new");
    Write("b/f.txt", "old");
    Write("a/g.txt", "g");
    ::unlink(P("b/g.txt").c_str());
    TFileOperation op(c.kind);
    int asked = 0;
    op.OnConflict = [&](const shellops::TConflict& conflict) {
      ++asked;
      EXPECT_EQ(conflict.Target, P("b/f.txt"));
      return c.answer;
    };
    EXPECT_EQ(op.Execute({P("a/f.txt"), P("a/g.txt")}, P("b")), c.ok);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Read("b/f.txt"), c.target);
    EXPECT_EQ(Has("a/f.txt"), c.sourceStays);
    // After a cancel the next item is not touched.
    EXPECT_EQ(Has("b/g.txt"), c.answer != TConflictAnswer::Cancel);
    EXPECT_EQ(PartFiles("b"), 0);
  }
  // Without a handler nothing is replaced.
  Write("a/f.txt", "new");
  Write("b/f.txt", "old");
  TFileOperation quiet(TOpKind::Copy);
  EXPECT_TRUE(quiet.Execute({P("a/f.txt")}, P("b")));
  EXPECT_EQ(Read("b/f.txt"), "old");
}

TEST_F(FileOps, FoldersMergeOnReplaceAndAskForTheirEntries) {
  fs::create_directories(P("a/d/sub"));
  Write("a/d/x", "new x");
  Write("a/d/sub/y", "y");
  fs::create_directories(P("b/d"));
  Write("b/d/x", "old x");
  Write("b/d/keep", "k");
  std::vector<std::string> asked;
  TFileOperation op(TOpKind::Copy);
  // Replace for a folder means going into it, after which its entries are asked about one by one;
  // here those files are skipped.
  op.OnConflict = [&](const shellops::TConflict& c) {
    asked.push_back(c.Target);
    return c.TargetIsDir ? TConflictAnswer::Replace : TConflictAnswer::Skip;
  };
  EXPECT_TRUE(op.Execute({P("a/d")}, P("b")));
  // The folder is asked about before its contents. Nothing is asked for sub, which is only in the
  // source, or keep, which is only in the target.
  EXPECT_EQ(asked, (std::vector<std::string>{P("b/d"), P("b/d/x")}));
  EXPECT_EQ(Read("b/d/x"), "old x");
  EXPECT_EQ(Read("b/d/sub/y"), "y");
  EXPECT_EQ(Read("b/d/keep"), "k");
  // A file never takes the place of a folder.
  fs::create_directories(P("b/e"));
  Write("a/e", "file");
  TFileOperation clash(TOpKind::Move);
  clash.OnConflict = [](const shellops::TConflict&) { return TConflictAnswer::Replace; };
  // Even with Replace as the answer the move fails, and both the folder and the file survive.
  EXPECT_FALSE(clash.Execute({P("a/e")}, P("b")));
  EXPECT_TRUE(fs::is_directory(P("b/e")));
  EXPECT_EQ(Read("a/e"), "file");
  EXPECT_NE(clash.ErrorText().find("b/e"), std::string::npos);
}

TEST_F(FileOps, CopiesIntoTheirOwnFolderTakeNumberedNames) {
  Write("a/f.txt", "1");
  fs::create_directories(P("a/New Folder"));
  // The first round makes the (2) names; the second finds them taken and goes on to (3). The
  // number goes before the extension, as in f (2).txt.
  for (int i = 0; i < 2; ++i) {
    TFileOperation op(TOpKind::Copy);
    EXPECT_TRUE(op.Execute({P("a/f.txt"), P("a/New Folder")}, P("a")));
  }
  EXPECT_EQ(Read("a/f (2).txt"), "1");
  EXPECT_EQ(Read("a/f (3).txt"), "1");
  EXPECT_TRUE(fs::is_directory(P("a/New Folder (2)")));
  EXPECT_TRUE(fs::is_directory(P("a/New Folder (3)")));
  // A move into its own folder leaves the item where it is.
  TFileOperation move(TOpKind::Move);
  EXPECT_TRUE(move.Execute({P("a/f.txt")}, P("a")));
  EXPECT_EQ(Read("a/f.txt"), "1");
}

TEST_F(FileOps, AFolderNeverGoesIntoItsOwnSubtree) {
  fs::create_directories(P("a/d/inner"));
  for (TOpKind kind : {TOpKind::Copy, TOpKind::Move}) {
    TFileOperation op(kind);
    EXPECT_FALSE(op.Execute({P("a/d")}, P("a/d/inner")));
    // The folder itself as destination is refused just like one further down.
    EXPECT_FALSE(op.Execute({P("a/d")}, P("a/d")));
    EXPECT_NE(op.ErrorText().find("в саму себя"), std::string::npos);
  }
  // The inner folder is still empty, so the refusal came before anything was created there.
  EXPECT_EQ(std::distance(fs::directory_iterator(P("a/d/inner")), fs::directory_iterator()), 0);
}

TEST_F(FileOps, LinksAreCopiedAsLinksAndLinkMakesOne) {
  Write("a/target", "t");
  fs::create_symlink("target", P("a/rel-link"));
  TFileOperation op(TOpKind::Copy);
  EXPECT_TRUE(op.Execute({P("a/rel-link")}, P("b")));
  ASSERT_TRUE(fs::is_symlink(P("b/rel-link")));
  // The link text is copied unchanged. At this point b has no entry named target, so the copy
  // dangles, and a check that followed it would fail.
  EXPECT_EQ(fs::read_symlink(P("b/rel-link")), "target");
  TFileOperation link(TOpKind::Link);
  EXPECT_TRUE(link.Execute({P("a/target")}, P("b")));
  ASSERT_TRUE(fs::is_symlink(P("b/target")));
  // Unlike the copied link, one made by Link holds the full path of its source.
  EXPECT_EQ(fs::read_symlink(P("b/target")), fs::canonical(P("a/target")));
}

TEST_F(FileOps, CancelMidCopyLeavesNoPartialFile) {
  // 3 MiB, enough for progress to be reported more than once, so that the cancel can fall inside
  // this file.
  std::string big(3 << 20, 'x');
  Write("a/big", big);
  Write("a/after", "z");
  TFileOperation op(TOpKind::Copy);
  int calls = 0;
  op.OnProgress = [&](std::uint64_t done, std::uint64_t total) {
    // The total covers both items from the first call on: 3145728 bytes plus the single byte of
    // a/after.
    EXPECT_EQ(total, big.size() + 1);
    EXPECT_LE(done, total);
    // Returning false asks for a stop: call 1 gives 1 < 2 and goes on, call 2 gives 2 < 2 and
    // cancels. No further call may follow, hence exactly two.
    return ++calls < 2;
  };
  EXPECT_FALSE(op.Execute({P("a/big"), P("a/after")}, P("b")));
  EXPECT_TRUE(op.Cancelled());
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(Has("b/big"));
  EXPECT_FALSE(Has("b/after"));
  EXPECT_EQ(PartFiles("b"), 0);
  EXPECT_EQ(Read("a/big").size(), big.size());
}

TEST_F(FileOps, AMoveAcrossFileSystemsCopiesThenDeletes) {
  if (!ShmApart()) GTEST_SKIP() << "/dev/shm is not a file system of its own here";
  const std::string other = ShmFolder();
  fs::create_directories(P("a/d/sub"));
  Write("a/d/sub/x", "x");
  fs::create_symlink("sub/x", P("a/d/l"));
  // A failure half way keeps the sources and takes the copies away again.
  Write("a/d/z", "z");
  // An existing d in the target raises a conflict, answered with Cancel, after a/e has already
  // been copied. That copy has to go again while its source stays.
  fs::create_directories(other + "/d");
  Write("a/e", "e");
  TFileOperation refused(TOpKind::Move);
  refused.OnConflict = [](const shellops::TConflict&) { return TConflictAnswer::Cancel; };
  EXPECT_FALSE(refused.Execute({P("a/e"), P("a/d")}, other));
  EXPECT_TRUE(Has("a/e"));
  EXPECT_FALSE(fs::exists(other + "/e"));
  // Throws if the folder is not empty, so it also shows that the refused move put nothing into it.
  fs::remove(other + "/d");
  TFileOperation op(TOpKind::Move);
  EXPECT_TRUE(op.Execute({P("a/d")}, other)) << op.ErrorText();
  EXPECT_FALSE(Has("a/d"));
  EXPECT_TRUE(fs::is_symlink(other + "/d/l"));
  std::ifstream in(other + "/d/sub/x");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "x");
}

// A move across file systems that fails or is cancelled half way takes back
// what it did: the copies go, and an item it had moved by renaming (one on
// the target's file system) goes back where it was, never deleted.
TEST_F(FileOps, AMoveThatFailsHalfWayPutsRenamedItemsBack) {
  if (!ShmApart()) GTEST_SKIP() << "/dev/shm is not a file system of its own here";
  const struct {
    const char* what;
    bool cancel;
  } cases[] = {{"an item that cannot be copied", false}, {"a cancel at the third item", true}};
  for (const auto& c : cases) {
    const std::string other = ShmFolder();
    fs::create_directories(other + "/src/D");
    fs::create_directories(other + "/to");
    Write("a/A.txt", "a");
    std::ofstream(other + "/src/B.txt") << "b";
    std::ofstream(other + "/src/D/in.txt") << "in";
    std::string third;
    if (c.cancel) {
      Write("a/C.txt", "c");
      std::ofstream(other + "/to/C.txt") << "theirs";
      third = P("a/C.txt");
    } else {
      // A named pipe has no fixed content to copy and so makes the operation fail without any
      // question being asked.
      ASSERT_EQ(::mkfifo(P("a/C.fifo").c_str(), 0600), 0);
      third = P("a/C.fifo");
    }
    TFileOperation op(TOpKind::Move);
    op.OnConflict = [](const shellops::TConflict&) { return TConflictAnswer::Cancel; };
    // The order matters: A.txt crosses file systems and is copied, B.txt and D are on the target's
    // own and can be renamed, and the item that stops the move comes last, when there is something
    // of both sorts to undo.
    EXPECT_FALSE(op.Execute({P("a/A.txt"), other + "/src/B.txt", other + "/src/D", third}, other + "/to")) << c.what;
    EXPECT_EQ(Read("a/A.txt"), "a") << c.what;
    std::ifstream b(other + "/src/B.txt"), in(other + "/src/D/in.txt");
    std::string bText, inText;
    b >> bText;
    in >> inText;
    EXPECT_EQ(bText, "b") << c.what;
    EXPECT_EQ(inText, "in") << c.what;
    for (const char* name : {"A.txt", "B.txt", "D"}) EXPECT_FALSE(fs::exists(other + "/to/" + name)) << c.what << ": " << name;
    // After the undo the operation must not list items that are no longer there.
    EXPECT_TRUE(op.Made().empty()) << c.what;
    fs::remove(P("a/A.txt"));
    fs::remove(third);
  }
}

TEST_F(FileOps, ErrorsAreToldAndLeaveNothingBehind) {
  TFileOperation gone(TOpKind::Copy);
  EXPECT_FALSE(gone.Execute({P("a/missing")}, P("b")));
  EXPECT_NE(gone.ErrorText().find("не найдены"), std::string::npos);
  EXPECT_FALSE(gone.Execute({P("a")}, P("no-such-folder")));
  Write("a/f", "f");
  // Read and execute without write: the folder can be listed and entered, but nothing can be
  // created in it.
  fs::permissions(P("b"), fs::perms::owner_read | fs::perms::owner_exec);
  // As an ordinary user who owns the tree (root writes into read-only
  // folders), in a child process.
  unprivileged::Run(unprivileged::Tree(root), [&] {
    TFileOperation op(TOpKind::Copy);
    EXPECT_FALSE(op.Execute({P("a/f")}, P("b")));
    EXPECT_NE(op.ErrorText().find("Отказано в доступе"), std::string::npos);
    std::string error;
    EXPECT_FALSE(shellops::MakeFolder(P("b"), "New Folder", &error));
    EXPECT_EQ(error, "Отказано в доступе");
    EXPECT_EQ(PartFiles("b"), 0);
  });
  fs::permissions(P("b"), fs::perms::owner_all);
  EXPECT_EQ(PartFiles("b"), 0);
  EXPECT_FALSE(fs::exists(P("b/f")));
}

TEST_F(FileOps, RenameRefusesBadAndTakenNames) {
  Write("a/f", "f");
  Write("a/taken", "t");
  // Besides the empty name, the dot entries, a slash and a name in use, this tries 256 bytes, one
  // more than the usual limit for a file name.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "x/y", std::string(256, 'n'), "taken"}) {
    std::string error;
    EXPECT_FALSE(shellops::RenameItem(P("a/f"), name, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(Read("a/taken"), "t");
  std::string error;
  // 255 bytes is the longest name accepted, the other side of the limit tried above. The next
  // rename starts from this name, so it depends on this one having worked.
  EXPECT_TRUE(shellops::RenameItem(P("a/f"), std::string(255, 'n'), &error)) << error;
  EXPECT_TRUE(shellops::RenameItem(P("a/" + std::string(255, 'n')), "Новое имя", &error));
  EXPECT_EQ(Read("a/Новое имя"), "f");
}

TEST_F(FileOps, TrashKeepsTheItemAndWhereItCameFrom) {
  Write("a/f 1%.txt", "f");
  Write("b/f 1%.txt", "g");
  std::string error;
  ASSERT_TRUE(shellops::TrashItems({P("a/f 1%.txt"), P("b/f 1%.txt")}, nullptr, &error)) << error;
  EXPECT_FALSE(Has("a/f 1%.txt"));
  const std::string trash = P("home/.local/share/Trash/");
  // Both items have the same name, so the second is stored with .2 after the whole name, extension
  // included.
  std::ifstream in1(trash + "files/f 1%.txt"), in2(trash + "files/f 1%.txt.2");
  std::string t1, t2;
  in1 >> t1;
  in2 >> t2;
  EXPECT_EQ(t1, "f");
  EXPECT_EQ(t2, "g");
  std::ifstream info(trash + "info/f 1%.txt.trashinfo");
  std::stringstream s;
  s << info.rdbuf();
  // The path is percent-encoded with its slashes kept: the space becomes %20 and the percent sign
  // %25, so "f 1%.txt" is written as f%201%25.txt.
  EXPECT_NE(s.str().find("Path=" + root + "/a/f%201%25.txt\n"), std::string::npos) << s.str();
  EXPECT_NE(s.str().find("DeletionDate="), std::string::npos);
  // A trash that refuses: the item is deleted only on a yes.
  Write("a/g", "g");
  fs::remove_all(P("home/.local/share/Trash"));
  // A plain file where the trash folder belongs keeps the folder from being created, so trashing
  // cannot succeed.
  Write("home/.local/share/Trash", "not a folder");
  bool asked = false;
  // Without a handler there is no one to say yes, so the item stays and the call fails.
  EXPECT_FALSE(shellops::TrashItems({P("a/g")}, nullptr, &error));
  EXPECT_TRUE(Has("a/g"));
  // The comma expression notes that the question came and then answers no.
  EXPECT_FALSE(shellops::TrashItems({P("a/g")}, [&](const std::string&) { return asked = true, false; }, &error));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(Has("a/g"));
  EXPECT_TRUE(shellops::TrashItems({P("a/g")}, [](const std::string&) { return true; }, &error));
  EXPECT_FALSE(Has("a/g"));
}

}  // namespace
