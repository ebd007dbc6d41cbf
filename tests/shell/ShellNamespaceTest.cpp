// The namespace over a temporary tree: enumeration, attributes, names,
// parsing, comparison, special folders, Computer and Network, details and
// bad input.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ShellTestTree.h"
#include "platform/core/Cp1251.h"
#include "platform/shell/ShellTestSupport.h"
#include "tests/platform/core/FileTestSupport.h"

namespace shelltests {
namespace {

using Namespace = TempTree;

// Takes its argument by value, so the caller's vector stays as it was. The order is plain byte
// order: "." comes before capitals, capitals before small letters, and bytes above 0x7F last.
// Expected lists written by hand have to follow it.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// A link is sorted by what it leads to: dirlink counts as a folder and filelink as a file. A link
// that leads nowhere, or back to itself as loop does, is still listed, among the non-folders. A
// leading dot makes a name hidden.
TEST_F(Namespace, EnumerationFlagsChooseFoldersFilesAndHiddenOnes) {
  MakeDir("t");
  MakeDir("t/sub");
  MakeDir("t/.hiddendir");
  MakeFile("t/file.txt");
  MakeFile("t/.hidden");
  MakeLink(P("t/sub"), "t/dirlink");
  MakeLink(P("t/file.txt"), "t/filelink");
  MakeLink(P("t/none"), "t/dangling");
  MakeLink("loop", "t/loop");
  auto folder = Bind("t");
  ASSERT_TRUE(folder);
  struct Case {
    SHCONTF flags;
    // Written in the byte order Sorted gives, since the enumeration order is not checked here. The
    // last case shows that the hidden flag alone selects nothing: it only widens what the other
    // two flags choose.
    std::vector<std::string> names;
  } cases[] = {
      {SHCONTF_FOLDERS, {"dirlink", "sub"}},
      {SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN, {".hiddendir", "dirlink", "sub"}},
      {SHCONTF_NONFOLDERS, {"dangling", "file.txt", "filelink", "loop"}},
      {SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, {".hidden", "dangling", "file.txt", "filelink", "loop"}},
      {SHCONTF_FOLDERS | SHCONTF_NONFOLDERS,
       {"dangling", "dirlink", "file.txt", "filelink", "loop", "sub"}},
      {SHCONTF_INCLUDEHIDDEN, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(Names(folder.get(), c.flags)), c.names) << c.flags;
}

TEST_F(Namespace, AttributesComeFromTheFileSystem) {
  MakeDir("t");
  MakeDir("t/withsub");
  MakeDir("t/withsub/inner");
  MakeDir("t/empty");
  MakeDir("t/onlyfiles");
  MakeFile("t/onlyfiles/a");
  MakeDir("t/linksub");
  // The only entry of linksub is a link to a folder, which is enough to count as a subfolder.
  MakeLink(P("t/empty"), "t/linksub/tofolder");
  MakeFile("t/.dot");
  MakeLink(P("t/withsub"), "t/dirlink");
  MakeLink("nowhere", "t/dangling");
  auto folder = Bind("t");
  // One wide mask serves the checks below. It has to hold each bit they test, because a bit that
  // was not asked for would come back clear and let an EXPECT_FALSE pass for nothing.
  const SFGAOF all = 0xF20F0177;
  SFGAOF a = Attributes(folder.get(), "withsub", all);
  EXPECT_TRUE(a & SFGAO_FOLDER);
  EXPECT_TRUE(a & SFGAO_FILESYSTEM);
  EXPECT_TRUE(a & SFGAO_HASSUBFOLDER);
  EXPECT_TRUE(a & SFGAO_CANRENAME);
  EXPECT_FALSE(a & (SFGAO_LINK | SFGAO_HIDDEN | SFGAO_SHARE));
  EXPECT_FALSE(Attributes(folder.get(), "empty", all) & SFGAO_HASSUBFOLDER);
  EXPECT_FALSE(Attributes(folder.get(), "onlyfiles", all) & SFGAO_HASSUBFOLDER);
  EXPECT_TRUE(Attributes(folder.get(), "linksub", all) & SFGAO_HASSUBFOLDER);
  a = Attributes(folder.get(), ".dot", all);
  EXPECT_TRUE(a & SFGAO_HIDDEN);
  EXPECT_FALSE(a & SFGAO_FOLDER);
  a = Attributes(folder.get(), "dirlink", all);
  // Both bits are masked out and compared together, so a link to a folder must be link and folder
  // at once. The dangling link below keeps only the link bit.
  EXPECT_EQ(a & (SFGAO_LINK | SFGAO_FOLDER), SFGAO_LINK | SFGAO_FOLDER);
  a = Attributes(folder.get(), "dangling", all);
  EXPECT_EQ(a & (SFGAO_LINK | SFGAO_FOLDER), SFGAO_LINK);
  // Only what is asked comes back.
  EXPECT_EQ(Attributes(folder.get(), "withsub", SFGAO_FOLDER), SFGAO_FOLDER);
  // Several items: what holds for all of them.
  ListHolder x(Child(folder.get(), "withsub")), y(Child(folder.get(), ".dot"));
  // The array borrows the pointers; x and y own the lists and must outlive the call.
  LPCITEMIDLIST both[] = {x.p, y.p};
  SFGAOF mask = SFGAO_FOLDER | SFGAO_FILESYSTEM;
  // The mask is both question and answer. withsub is a folder in the file system and .dot a plain
  // file in it, so only SFGAO_FILESYSTEM holds for both.
  ASSERT_EQ(folder->GetAttributesOf(2, both, &mask), S_OK);
  EXPECT_EQ(mask, SFGAO_FILESYSTEM);
}

TEST_F(Namespace, PermissionsGiveReadOnlyAndKeepTheExpandButtonOfUnreadableFolders) {
  MakeDir("t");
  MakeFile("t/ro");
  ::chmod(P("t/ro").c_str(), 0444);
  MakeDir("t/closed");
  ::chmod(P("t/closed").c_str(), 0);
  MakeDir("fixed");
  MakeFile("fixed/f");
  ::chmod(P("fixed").c_str(), 0555);
  // As an ordinary user who owns the tree (root reads and writes
  // everything), in a child process.
  unprivileged::Run(unprivileged::Tree(root), [&] {
    // Bound inside the child process, so that the lookups as well as the checks run with the
    // ordinary user's rights.
    auto folder = Bind("t");
    EXPECT_TRUE(Attributes(folder.get(), "ro", SFGAO_READONLY) & SFGAO_READONLY);
    // A folder with mode 0 cannot be read to find out whether it has subfolders, so the answer is
    // yes. Entering it is what brings out the error, as the enumeration below shows.
    EXPECT_TRUE(Attributes(folder.get(), "closed", SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER);
    std::shared_ptr<IShellFolder> closed;
    ListHolder item(Child(folder.get(), "closed"));
    // Binding succeeds although the folder is unreadable; access is refused only when its items
    // are enumerated.
    ASSERT_EQ(folder->BindToObject(item.p, &closed), S_OK);
    std::unique_ptr<IEnumIDList> e;
    EXPECT_EQ(closed->EnumObjects(SHCONTF_FOLDERS, &e), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    auto fixed = Bind("fixed");
    // Deleting a name needs write permission on the folder that holds it, not on the file. The
    // file f is writable for its owner, but its folder has mode 0555, so SFGAO_CANDELETE must be
    // clear.
    EXPECT_FALSE(Attributes(fixed.get(), "f", SFGAO_CANRENAME | SFGAO_CANDELETE) & SFGAO_CANDELETE);
  });
  ::chmod(P("t/closed").c_str(), 0700);
  ::chmod(P("fixed").c_str(), 0755);
}

// Odd names survive enumeration, names, parsing and paths byte for byte.
TEST_F(Namespace, OddNamesRoundTripThroughParseAndPath) {
  // Each name is a trap for some layer: a newline, a backslash that is no separator here, wildcard
  // and format characters, bytes that are not valid UTF-8, Cyrillic, and a pair that differs only
  // in case and must stay two files.
  const std::vector<std::string> names = {
      "with space", "new\nline", "back\\slash", "star*", "%1", "-dash", "\xFF\xFE bytes",
      "a.txt", "A.txt", "Привет", "#hash?"};
  MakeDir("t");
  for (const std::string& n : names) MakeFile("t/" + n);
  auto folder = Bind("t");
  auto listed = Sorted(Names(folder.get(), SHCONTF_NONFOLDERS));
  EXPECT_EQ(listed, Sorted(names));
  for (const std::string& n : names) {
    LPITEMIDLIST list = nullptr;
    // The path is taken into the program's own string form and must come back from it without
    // loss. The checks therefore compare both the converted form and, through ToNativePath, the
    // raw bytes.
    AnsiString path = FromNativePath(P("t/" + n));
    ASSERT_EQ(PathToIdList(path, list), S_OK) << n;
    ListHolder hold(list);
    EXPECT_EQ(IdListToPath(list), path) << n;
    EXPECT_EQ(ToNativePath(IdListToPath(list)), P("t/" + n));
    EXPECT_EQ(ToNativePath(GetDisplayNameOf(nullptr, list, TUiDisplayNameKind::dnkForParsing)), P("t/" + n));
    // A list made from a full path is displayed by its last component alone, while dnkForParsing
    // above gives the whole path.
    EXPECT_EQ(ToNativePath(AbsIdListDisplayName(list)), n);
    // Every kind answers the reversible form.
    for (auto kind : {TUiDisplayNameKind::dnkNormal, TUiDisplayNameKind::dnkInFolder,
                      TUiDisplayNameKind::dnkForEditing})
      EXPECT_EQ(ToNativePath(GetDisplayNameOf(nullptr, list, kind)), n);
  }
}

TEST_F(Namespace, ParsingGivesComputerTheLongestMountRootAndTheRest) {
  MakeDir("m");
  MakeDir("m/deep");
  MakeFile("m/deep/f");
  // The fifth field of a mountinfo line is the mount point. Both "/" and the folder m are prefixes
  // of the path parsed below, and the longer one has to win.
  Mounts("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
         "30 22 8:17 / " + P("m") + " rw - ext4 /dev/sdb1 rw\n");
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("m/deep/f")), list), S_OK);
  ListHolder hold(list);
  // Compared as raw bytes, which fixes the layout: a V item for Computer, an R item with the whole
  // mount root, then one F item for each remaining component. RawList ends with the two zero bytes
  // that IdListSize must count as well.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list), IdListSize(list)),
            RawList({{'V', "\x01"}, {'R', P("m")}, {'F', "deep"}, {'F', "f"}}));
  // "." and ".." and doubled separators are read as the kernel reads them.
  LPITEMIDLIST same = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("m/./deep//x/../f")), same), S_OK);
  ListHolder hold2(same);
  EXPECT_EQ(CompareIdListBytes(list, same), 0);
  // A path the file system refuses fails; so do relative paths and "".
  LPITEMIDLIST none = nullptr;
  // The output list must still be null after a failure, so that a caller who frees it does no
  // harm.
  EXPECT_EQ(PathToIdList(FromNativePath(P("m/missing")), none), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(PathToIdList("relative/path", none), E_INVALIDARG);
  EXPECT_EQ(PathToIdList("", none), E_INVALIDARG);
}

// No cut at 260 characters: a long path that exists parses whole; a name the
// file system refuses fails.
TEST_F(Namespace, LongPathsParseWholeAndOverlongNamesFail) {
  std::string rel = "t";
  MakeDir(rel);
  // Each component has 100 characters, within the usual limit of 255 for one name, while the four
  // with their separators add 404 to the path. The folders are made one by one because mkdir
  // creates a single level.
  for (int i = 0; i < 4; ++i) {
    rel += "/" + std::string(100, static_cast<char>('a' + i));
    MakeDir(rel);
  }
  ASSERT_GT(P(rel).size(), 400u);
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P(rel)), list), S_OK);
  ListHolder hold(list);
  EXPECT_EQ(ToNativePath(IdListToPath(list)), P(rel));
  LPITEMIDLIST none = nullptr;
  // Here a single component of 300 characters is over the limit for a name, so the file system
  // itself refuses it.
  EXPECT_EQ(PathToIdList(FromNativePath(P("t/" + std::string(300, 'x'))), none),
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(Namespace, ComparisonPutsFoldersFirstAndTellsNamesApartByCaseOnlyAsATieBreak) {
  MakeDir("t");
  MakeDir("t/zdir");
  // a.txt and A.txt are given the same size on purpose, so that comparing them by size ends in a
  // tie.
  MakeFile("t/a.txt", "1");
  MakeFile("t/A.txt", "1");
  MakeFile("t/B.txt", std::string(5000, 'b'));
  MakeFile("t/c.txt", std::string(10, 'c'));
  auto f = Bind("t");
  // Returns the order of two names, or 99 when the comparison fails. The order sits in the low 16
  // bits of the HRESULT as a signed number: 0xFFFF there has to be read as -1, hence the cast to
  // int16_t.
  auto cmp = [&](const std::string& a, const std::string& b, LPARAM column = 0) {
    ListHolder x(Child(f.get(), a)), y(Child(f.get(), b));
    HRESULT hr = f->CompareIDs(column, x.p, y.p);
    return FAILED(hr) ? 99 : static_cast<std::int16_t>(HRESULT_CODE(hr));
  };
  struct Case {
    const char* a;
    const char* b;
    LPARAM column;
    int sign;
  } cases[] = {
      {"zdir", "a.txt", 0, -1},   // folders first
      {"a.txt", "B.txt", 0, -1},  // without case
      {"B.txt", "c.txt", 0, -1},
      {"a.txt", "a.txt", 0, 0},
      {"c.txt", "B.txt", 1, -1},  // by size
      {"B.txt", "c.txt", 1, 1},
  };
  for (const Case& c : cases) {
    int r = cmp(c.a, c.b, c.column);
    // Only the sign is compared, as the size of a nonzero result carries no meaning: -1 and -5
    // would both count as "before".
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b << " column " << c.column;
  }
  // Names that differ only in case are different items, in a fixed order.
  int ab = cmp("a.txt", "A.txt"), ba = cmp("A.txt", "a.txt");
  EXPECT_NE(ab, 0);
  // Swapping the two items must reverse the result, or sorting a folder would have no stable
  // outcome.
  EXPECT_EQ(ab, -ba);
  // Both files hold one byte, so the size column cannot tell them apart and the result falls back
  // to the order of the names.
  EXPECT_EQ(cmp("a.txt", "A.txt", 1), ab);
  // Type and time columns order too; a column that does not exist fails.
  EXPECT_NE(cmp("a.txt", "zdir", 2), 99);
  EXPECT_NE(cmp("a.txt", "B.txt", 3), 99);
  EXPECT_EQ(cmp("a.txt", "B.txt", 7), 99);
}

// The places a folder gives many items at once order them exactly as
// comparing them pair by pair does, in every column, with equal places for
// items that compare equal; lists of other shapes are placed pair by pair.
TEST_F(Namespace, PlacesOfManyItemsAgreeWithPairwiseComparison) {
  MakeDir("t");
  MakeDir("t/zdir");
  MakeDir("t/Adir");
  MakeFile("t/a.txt", "1");
  MakeFile("t/A.txt", "1");
  MakeFile("t/B.txt", std::string(5000, 'b'));
  MakeFile("t/c.php", std::string(10, 'c'));
  MakeFile("t/\xD0\xB6\xD1\x83\xD0\xBA.html", "zhuk");  // Cyrillic in UTF-8
  MakeFile("t/back\\slash.css");
  MakeFile("t/raw\xFF.txt");
  // Two files a nanosecond apart in the same second, one a second later.
  const timespec times[][2] = {{{0, UTIME_OMIT}, {1000000, 5}}, {{0, UTIME_OMIT}, {1000000, 6}},
                               {{0, UTIME_OMIT}, {1000001, 0}}};
  // Matched by index with the times above. The first entry of each pair is the access time, left
  // alone by UTIME_OMIT; the second is the modification time. A comparison that dropped the
  // nanoseconds would take a.txt and A.txt for equally old.
  const char* timed[] = {"t/a.txt", "t/A.txt", "t/c.php"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::utimensat(AT_FDCWD, P(timed[i]).c_str(), times[i], 0), 0);
  // Checks RankIDs against CompareIDs for each ordered pair, including an item with itself. Equal
  // places are required exactly where the comparison gives 0.
  auto check = [](IShellFolder* f, const std::vector<LPCITEMIDLIST>& items, LPARAM column) {
    SCOPED_TRACE(column);
    // Starts at -1 in each position, so that places left unwritten would all look equal and clash
    // with the pairwise results.
    std::vector<int> places(items.size(), -1);
    ASSERT_EQ(f->RankIDs(column, static_cast<UINT>(items.size()), items.data(), places.data()), S_OK);
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t j = 0; j < items.size(); ++j) {
        const HRESULT hr = f->CompareIDs(column, items[i], items[j]);
        // A failed comparison counts as equal. For a column that does not exist, such as 7,
        // RankIDs must therefore still return S_OK and give all items the same place.
        const int r = FAILED(hr) ? 0 : static_cast<std::int16_t>(HRESULT_CODE(hr));
        EXPECT_EQ((r > 0) - (r < 0), (places[i] > places[j]) - (places[i] < places[j])) << i << " " << j;
      }
  };
  auto f = Bind("t");
  ASSERT_TRUE(f);
  // Owns the lists until the test ends, while the vectors of items only borrow them. The holders
  // sit behind pointers because ListHolder can be neither copied nor moved, which a growing vector
  // would need.
  std::vector<std::unique_ptr<ListHolder>> held;
  auto itemsOf = [&](IShellFolder* folder) {
    std::vector<LPCITEMIDLIST> items;
    std::unique_ptr<IEnumIDList> e;
    EXPECT_EQ(folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &e), S_OK);
    LPITEMIDLIST item = nullptr;
    while (e && e->Next(1, &item, nullptr) == S_OK) {
      held.push_back(std::make_unique<ListHolder>(item));
      items.push_back(item);
    }
    return items;
  };
  std::vector<LPCITEMIDLIST> items = itemsOf(f.get());
  // Two folders and seven files. The count guards the pairwise checks, which would pass without
  // testing anything if the enumeration came back empty.
  ASSERT_EQ(items.size(), 9u);
  items.push_back(items[3]);  // the same item twice: the same place
  for (LPARAM column : {0, 1, 2, 3, 4, 7}) check(f.get(), items, column);
  // The desktop's places, documents, Computer and Network among them.
  MakeFile("home/Desktop/note.txt");
  std::shared_ptr<IShellFolder> desk;
  ASSERT_EQ(SHGetDesktopFolder(&desk), S_OK);
  const std::vector<LPCITEMIDLIST> top = itemsOf(desk.get());
  for (LPARAM column : {0, 1, 3}) check(desk.get(), top, column);
  // Lists of two items each: compared pair by pair.
  const std::string deep[] = {RawList({{'R', P("t")}, {'F', "c.php"}}), RawList({{'R', P("t")}, {'F', "a.txt"}}),
                              RawList({{'R', P("t")}, {'F', "zdir"}})};
  // Each of these lists has a root item and a file item, unlike the one-item lists an enumeration
  // gives. Bytes only points into the strings, so deep has to stay alive during the call.
  check(desk.get(), {Bytes(deep[0]), Bytes(deep[1]), Bytes(deep[2])}, 0);
}

TEST_F(Namespace, DesktopListsDocumentsComputerNetworkThenTheDesktopFolder) {
  MakeFile("home/Desktop/note.txt");
  MakeDir("home/Desktop/project");
  std::shared_ptr<IShellFolder> desk;
  ASSERT_EQ(SHGetDesktopFolder(&desk), S_OK);
  auto names = Names(desk.get(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "Documents");
  EXPECT_EQ(names[1], "Компьютер");
  EXPECT_EQ(names[2], "Сеть");
  // The first three places are fixed, but the entries of the real folder come in whatever order
  // the file system gives, so these two are sorted before comparing.
  EXPECT_EQ(Sorted({names[3], names[4]}), (std::vector<std::string>{"note.txt", "project"}));
  // Documents, Computer and Network are folders, as project is, so only the file is left.
  EXPECT_EQ(Names(desk.get(), SHCONTF_NONFOLDERS), std::vector<std::string>{"note.txt"});
  // The documents folder is looked into: empty, it has no subfolders.
  std::string docs = RawList({{'R', documents}});
  LPCITEMIDLIST items[] = {Bytes(docs)};
  SFGAOF a = SFGAO_HASSUBFOLDER | SFGAO_FOLDER;
  ASSERT_EQ(desk->GetAttributesOf(1, items, &a), S_OK);
  // The call cleared the subfolder bit, since nothing has been made in the documents folder yet.
  // That is also why the mask is filled in again before the next call.
  EXPECT_EQ(a, SFGAO_FOLDER);
  MakeDir("home/Documents/inner");
  a = SFGAO_HASSUBFOLDER;
  ASSERT_EQ(desk->GetAttributesOf(1, items, &a), S_OK);
  EXPECT_EQ(a, SFGAO_HASSUBFOLDER);
  STRRET own;
  // A null item asks for the name of the folder itself. In the same way IdListToPath reads a null
  // list as the desktop.
  ASSERT_EQ(desk->GetDisplayNameOf(nullptr, SHGDN_NORMAL, &own), S_OK);
  EXPECT_EQ(own.cStr, "Рабочий стол"_a);
  ASSERT_EQ(desk->GetDisplayNameOf(nullptr, SHGDN_FORPARSING, &own), S_OK);
  EXPECT_EQ(ToNativePath(own.cStr), desktop);
  EXPECT_EQ(ToNativePath(IdListToPath(nullptr)), desktop);
}

TEST_F(Namespace, SpecialFoldersAndTheirIds) {
  struct Case {
    int csidl;
    std::string path;  // "" for none
    Byte id;           // IdListToCSIDL of the list
  } cases[] = {
      {CSIDL_DESKTOP, desktop, 0},
      {CSIDL_PERSONAL, documents, 5},
      {CSIDL_DESKTOPDIRECTORY, desktop, 16},
      {CSIDL_DRIVES, "", 17},
      {CSIDL_NETWORK, "", 18},
  };
  for (const Case& c : cases) {
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(SpecialFolderIdList(nullptr, c.csidl, list), S_OK) << c.csidl;
    ListHolder hold(list);
    EXPECT_EQ(ToNativePath(IdListToPath(list)), c.path) << c.csidl;
    EXPECT_EQ(ToNativePath(SpecialFolderPath(nullptr, c.csidl)), c.path) << c.csidl;
    // CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY have the same path but different ids, 0 and 16. The
    // id therefore depends on the list and cannot be worked out from the path alone.
    EXPECT_EQ(IdListToCSIDL(list), c.id) << c.csidl;
  }
  EXPECT_EQ(AbsIdListDisplayName(nullptr), "Рабочий стол"_a);
  LPITEMIDLIST drives = nullptr;
  SpecialFolderIdList(nullptr, CSIDL_DRIVES, drives);
  ListHolder hold(drives);
  EXPECT_EQ(AbsIdListDisplayName(drives), "Компьютер"_a);
  // Values that are not supported must fail in both forms: an error from the list function and an
  // empty string from the path function.
  for (int other : {1, 2, 9, 20, 0x23}) {
    LPITEMIDLIST none = nullptr;
    EXPECT_TRUE(FAILED(SpecialFolderIdList(nullptr, other, none))) << other;
    EXPECT_EQ(SpecialFolderPath(nullptr, other), "") << other;
  }
  // A place that is no special folder gives 50.
  MakeDir("elsewhere");
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("elsewhere")), list), S_OK);
  ListHolder hold2(list);
  EXPECT_EQ(IdListToCSIDL(list), 50);
  // Without a documents folder, 5 is the home folder.
  shelltest::SetFolders(home, desktop, "");
  EXPECT_EQ(ToNativePath(SpecialFolderPath(nullptr, CSIDL_PERSONAL)), home);
}

TEST_F(Namespace, ComputerAndNetworkFollowTheMountTable) {
  MakeDir("places");
  MakeDir("places/sftp:host=example.org");
  shelltest::SetNetworkPlaces(P("places"));
  // What should remain is "/", the stick with \040 turned into a space, both network shares and
  // /srv/data once, though it is mounted twice. The proc, sysfs and tmpfs mounts drop out, as do
  // the line that is no mount, the one whose root is /etc/hosts, and the last one, which lacks the
  // " - " separator.
  Mounts(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw - proc proc rw\n"
      "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
      "25 22 0:20 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "26 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
      "27 22 0:40 / /mnt/share rw - cifs //server/share rw\n"
      "28 22 0:41 / /mnt/nfs rw master:3 - nfs4 server:/export rw\n"
      "this line is not a mount\n"
      "29 22 8:1 /etc/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
      "30 22 0:50 / /srv/data rw - xfs /dev/sdc1 rw\n"
      "31 22 0:51 / /srv/data rw - btrfs /dev/sdd1 rw\n"
      "32 22 8:1 / /broken rw\n");
  std::shared_ptr<IShellFolder> desktop, computer, network;
  SHGetDesktopFolder(&desktop);
  LPITEMIDLIST list = nullptr;
  SpecialFolderIdList(nullptr, CSIDL_DRIVES, list);
  ListHolder h1(list);
  ASSERT_EQ(BindToFolder(list, computer), S_OK);
  // Lists the parsing names in the order enumerated, with hidden items included. Each item belongs
  // to the caller and is freed once its name has been read.
  auto paths = [](IShellFolder* folder) {
    std::vector<std::string> out;
    std::unique_ptr<IEnumIDList> e;
    folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &e);
    LPITEMIDLIST item;
    while (e && e->Next(1, &item, nullptr) == S_OK) {
      STRRET name;
      folder->GetDisplayNameOf(item, SHGDN_FORPARSING, &name);
      out.push_back(ToNativePath(name.cStr));
      CoTaskMemFree(item);
    }
    return out;
  };
  EXPECT_EQ(paths(computer.get()), (std::vector<std::string>{"/", "/media/usb stick", "/mnt/share", "/mnt/nfs",
                                                             "/srv/data"}));
  LPITEMIDLIST net = nullptr;
  SpecialFolderIdList(nullptr, CSIDL_NETWORK, net);
  ListHolder h2(net);
  ASSERT_EQ(BindToFolder(net, network), S_OK);
  // The cifs and nfs4 mounts appear here as well as under Computer, followed by the entries of the
  // folder set as network places.
  EXPECT_EQ(paths(network.get()),
            (std::vector<std::string>{"/mnt/share", "/mnt/nfs", P("places/sftp:host=example.org")}));
  // Network mounts are never looked into: they have subfolders by assumption.
  std::string raw = RawList({{'R', "/mnt/share"}});
  LPCITEMIDLIST items[] = {Bytes(raw)};
  SFGAOF a = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_READONLY | SFGAO_CANCOPY;
  ASSERT_EQ(computer->GetAttributesOf(1, items, &a), S_OK);
  // SFGAO_READONLY and SFGAO_CANCOPY were asked for too and must come back clear.
  EXPECT_EQ(a, SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
  // Computer's details: drive kinds; Network has none.
  auto c2 = std::dynamic_pointer_cast<IShellFolder2>(computer);
  ASSERT_TRUE(c2);
  SHELLDETAILS sd;
  ASSERT_EQ(c2->GetDetailsOf(Bytes(raw), 1, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr, "Сетевой диск"_a);
  ASSERT_EQ(c2->GetDetailsOf(Bytes(raw), 3, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr, "");  // a network drive is not asked for its space
  EXPECT_EQ(std::dynamic_pointer_cast<IShellFolder2>(network), nullptr);
  // The table is read again when the drives are validated, and not while
  // validation is suppressed.
  MakeFile("mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
  // The file now has a single mount, but the table read earlier is still in use, so the five
  // drives stay until ValidateDrives is called with validation enabled.
  EXPECT_EQ(paths(computer.get()).size(), 5u);
  DisableDriveValidation();
  ValidateDrives();
  EXPECT_EQ(paths(computer.get()).size(), 5u);
  EnableDriveValidation();
  ValidateDrives();
  // The call to ValidateDrives while disabled changed nothing; it takes another one after enabling
  // to read the new table.
  EXPECT_EQ(paths(computer.get()), (std::vector<std::string>{"/"}));
}

TEST_F(Namespace, FileSystemDetailsAndTheColumnOffByDefault) {
  MakeDir("t");
  // One byte more than 1024, so the size column shows whether it rounds up: 1025 bytes must read
  // as 2 KB, not 1.
  MakeFile("t/page.html", std::string(1025, 'x'));
  MakeDir("t/dir");
  auto f = std::dynamic_pointer_cast<IShellFolder2>(Bind("t"));
  ASSERT_TRUE(f);
  SHELLDETAILS sd;
  std::vector<AnsiString> headers;
  // With a null item GetDetailsOf gives the column's header, and it fails past the last column,
  // which ends the loop. The five headers make 0 to 4 the valid column numbers.
  for (UINT c = 0; SUCCEEDED(f->GetDetailsOf(nullptr, c, &sd)); ++c) headers.push_back(sd.str.cStr);
  EXPECT_EQ(headers, (std::vector<AnsiString>{"Имя"_a, "Размер"_a, "Тип"_a, "Изменён"_a, "Права"_a}));
  SHCOLSTATEF state;
  ASSERT_EQ(f->GetDefaultColumnState(4, &state), S_OK);
  // Column 4 holds the permissions, the one checked here as hidden until the user turns it on.
  EXPECT_FALSE(state & SHCOLSTATE_ONBYDEFAULT);
  ASSERT_EQ(f->GetDefaultColumnState(1, &state), S_OK);
  EXPECT_TRUE(state & SHCOLSTATE_ONBYDEFAULT);
  EXPECT_EQ(f->GetDefaultColumnState(5, &state), E_INVALIDARG);
  ListHolder page(Child(f.get(), "page.html")), dir(Child(f.get(), "dir"));
  ASSERT_EQ(f->GetDetailsOf(page.p, 1, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr, "2 КБ"_a);
  EXPECT_EQ(sd.fmt, LVCFMT_RIGHT);
  ASSERT_EQ(f->GetDetailsOf(dir.p, 1, &sd), S_OK);
  // A folder gets an empty size, not "0".
  EXPECT_EQ(sd.str.cStr, "");
  ASSERT_EQ(f->GetDetailsOf(page.p, 2, &sd), S_OK);
  EXPECT_NE(sd.str.cStr, "");  // the MIME type's description
  ASSERT_EQ(f->GetDetailsOf(page.p, 3, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr.size(), 16u);  // dd.mm.yyyy hh:nn
  ASSERT_EQ(f->GetDetailsOf(page.p, 4, &sd), S_OK);
  // MakeFile creates files with mode 0644, which reads like this as long as the umask removes none
  // of those bits; the common 022 does not.
  EXPECT_EQ(sd.str.cStr, "rw-r--r--");
}

// Broken id lists, vanished folders and looping links give failures or
// empty answers.
TEST_F(Namespace, BadInputFailsWithoutHarm) {
  MakeDir("t");
  MakeDir("t/gone");
  MakeLink("loop", "t/loop");
  std::shared_ptr<IShellFolder> desktop;
  SHGetDesktopFolder(&desktop);
  // An item starts with its own length in two bytes, low byte first, and that length counts
  // itself: 4 covers two length bytes, the type and one byte of data. The sizes are passed to
  // std::string because the zeros would otherwise end it early. Two literals are split before "F"
  // since it would be read as a further hex digit of \x00.
  const std::string broken[] = {
      std::string("\x01\x00\x00\x00", 4),                  // cb 1
      std::string("\x02\x00\x00\x00", 4),                  // an item with no type
      std::string("\x04\x00Qx\x00\x00", 6),                // an unknown type
      std::string("\x04\x00V\x07\x00\x00", 6),             // no such virtual folder
      std::string("\x04\x00Rx\x00\x00", 6),                // a rooted path that is not absolute
      std::string("\x05\x00" "Fa/\x00\x00", 7),            // a component holding "/"
      std::string("\x05\x00" "F..\x00\x00", 7),            // ".."
  };
  for (const std::string& b : broken) {
    std::shared_ptr<IShellFolder> f;
    EXPECT_TRUE(FAILED(desktop->BindToObject(Bytes(b), &f)));
    STRRET name;
    EXPECT_TRUE(FAILED(desktop->GetDisplayNameOf(Bytes(b), SHGDN_NORMAL, &name)));
    LPCITEMIDLIST items[] = {Bytes(b)};
    SFGAOF a = SFGAO_FOLDER;
    EXPECT_TRUE(FAILED(desktop->GetAttributesOf(1, items, &a)));
    EXPECT_EQ(IdListToPath(Bytes(b)), "");
    // Even compared with itself a broken list must give kCompareFailed, so that two unreadable
    // lists are not taken for the same place.
    EXPECT_EQ(CompareAbsIdLists(Bytes(b), Bytes(b)), kCompareFailed);
    SHFILEINFO info;
    EXPECT_EQ(SHGetFileInfo(Bytes(b), 0, &info, SHGFI_PIDL | SHGFI_SYSICONINDEX), 0u);
  }
  // A folder gone meanwhile.
  auto gone = Bind("t/gone");
  ASSERT_TRUE(gone);
  // Removed after binding, so the folder object outlives its directory and the loss has to show up
  // as an error from the enumeration.
  ASSERT_EQ(::rmdir(P("t/gone").c_str()), 0);
  std::unique_ptr<IEnumIDList> e;
  EXPECT_EQ(gone->EnumObjects(SHCONTF_FOLDERS, &e), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  LPITEMIDLIST list = nullptr;
  EXPECT_TRUE(FAILED(PathToIdList(FromNativePath(P("t/gone")), list)));
  // A looping link is an item, but no folder to enter.
  auto t = Bind("t");
  ListHolder loop(Child(t.get(), "loop"));
  ASSERT_NE(loop.p, nullptr);
  std::shared_ptr<IShellFolder> none;
  // The link points to itself, so following it never ends and the system gives up. Parsing its
  // name above works because the link exists as an entry of its own.
  EXPECT_EQ(t->BindToObject(loop.p, &none), HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME));
  EXPECT_EQ(Attributes(t.get(), "loop", SFGAO_FOLDER | SFGAO_LINK), SFGAO_LINK);
}

}  // namespace
}  // namespace shelltests
