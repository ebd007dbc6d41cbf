// Shell utilities: id-list routines, the splitter, the sorted list,
// positional formatting, links.

#include <sys/stat.h>
#include <unistd.h>

#include "ShellTestTree.h"
#include "platform/core/Cp1251.h"

namespace shelltests {
namespace {

// An id list holding only its two-byte terminator. It is a different case from a null pointer: its
// size is 2, while null has size 0.
const std::string kEmpty(2, '\0');

// Copies the list's bytes, terminator included, so that lists are compared by content and the copy
// outlives the list it was read from.
std::string Str(LPCITEMIDLIST p) { return std::string(reinterpret_cast<const char*>(p), IdListSize(p)); }

TEST(IdLists, SizesCopiesAndConcatenation) {
  EXPECT_EQ(IdListSize(nullptr), 0u);
  EXPECT_EQ(IdListSize(Bytes(kEmpty)), 2u);
  std::string ab = RawList({{'F', "a"}, {'F', "bb"}});
  EXPECT_EQ(IdListSize(Bytes(ab)), ab.size());
  ListHolder copy(CopyIdList(nullptr, Bytes(ab)));
  EXPECT_EQ(Str(copy.p), ab);
  // Copying null gives an empty list, not null.
  ListHolder none(CopyIdList(nullptr, nullptr));
  EXPECT_EQ(Str(none.p), kEmpty);
  // The result keeps one terminator: two empty lists of 2 bytes each make a list of 2 bytes, not
  // 4.
  ListHolder both(ConcatIdLists(nullptr, Bytes(kEmpty), Bytes(kEmpty)));
  EXPECT_EQ(Str(both.p), kEmpty);
  std::string c = RawList({{'F', "c"}});
  ListHolder abc(ConcatIdLists(ShellMalloc(), Bytes(ab), Bytes(c)));
  EXPECT_EQ(Str(abc.p), RawList({{'F', "a"}, {'F', "bb"}, {'F', "c"}}));
  // A null operand counts as an empty list.
  ListHolder justC(ConcatIdLists(nullptr, nullptr, Bytes(c)));
  EXPECT_EQ(Str(justC.p), c);
  // E_INVALIDARG is 0x80070057, and the code is its low 16 bits.
  EXPECT_EQ(HResultCode(E_INVALIDARG), 0x57u);
}

// The result is not antisymmetric. When exactly one side is null or empty it is -1 in both
// argument orders, so its sign gives an order only when both lists have items.
TEST(IdLists, CompareAbsIdListsNullAndEmptyRules) {
  std::string computer = RawList({{'V', "\x01"}}), network = RawList({{'V', "\x02"}});
  EXPECT_EQ(CompareAbsIdLists(nullptr, nullptr), 0);
  EXPECT_EQ(CompareAbsIdLists(nullptr, Bytes(kEmpty)), -1);
  EXPECT_EQ(CompareAbsIdLists(Bytes(kEmpty), nullptr), -1);
  EXPECT_EQ(CompareAbsIdLists(Bytes(kEmpty), Bytes(kEmpty)), 0);
  EXPECT_EQ(CompareAbsIdLists(Bytes(kEmpty), Bytes(computer)), -1);
  EXPECT_EQ(CompareAbsIdLists(Bytes(computer), Bytes(kEmpty)), -1);
  EXPECT_EQ(CompareAbsIdLists(Bytes(computer), Bytes(computer)), 0);
  EXPECT_LT(CompareAbsIdLists(Bytes(computer), Bytes(network)), 0);
  EXPECT_GT(CompareAbsIdLists(Bytes(network), Bytes(computer)), 0);
}

// Str copies each result at once, because a later call on the same array may replace it.
TEST(IdLists, TheArraySplitsAListAndOwnsOneResultAtATime) {
  TUiIdListArray empty(Bytes(kEmpty));
  EXPECT_EQ(empty.Count(), 0);
  // Index 0 of an empty list gives the bare terminator although Count is 0; an array made from
  // null gives null there.
  EXPECT_EQ(Str(empty.Item(0)), kEmpty);
  EXPECT_EQ(empty.Item(1), nullptr);
  TUiIdListArray null(nullptr);
  EXPECT_EQ(null.Count(), 0);
  EXPECT_EQ(null.Item(0), nullptr);
  std::string abc = RawList({{'F', "a"}, {'F', "bb"}, {'F', "c"}});
  TUiIdListArray a(Bytes(abc));
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(Str(a.Item(1)), RawList({{'F', "bb"}}));
  EXPECT_EQ(a.Item(3), nullptr);
  EXPECT_EQ(a.Item(-1), nullptr);
  // Head(i) keeps items 0 to i, so Head(1) holds two items.
  EXPECT_EQ(Str(a.Head(1)), RawList({{'F', "a"}, {'F', "bb"}}));
  // Index 0 is the exception: it returns the whole list, not the first item. An index past the end
  // gives an empty list, where Item gives null.
  EXPECT_EQ(Str(a.Head(0)), abc);
  EXPECT_EQ(Str(a.Head(5)), kEmpty);
}

// Lists of id lists: sorted by bytes without a folder, by the folder's
// comparison with one; the duplicate rules of the sorted string list.
TEST(IdLists, PidlListsSortFindAndKeepDuplicatesByTheirRule) {
  std::string a = RawList({{'F', "a"}}), b = RawList({{'F', "b"}}), ab = RawList({{'F', "a"}, {'F', "b"}});
  struct Case {
    TDuplicates dups;
    int count;    // after adding a, b, a
    bool raises;  // on the second a
  } cases[] = {{TDuplicates::dupIgnore, 2, false}, {TDuplicates::dupAccept, 3, false}, {TDuplicates::dupError, 2, true}};
  for (const Case& c : cases) {
    TUiPidlList list;
    list.SetDuplicates(c.dups);
    list.SetSorted(true);
    // Without an allocator the list keeps the caller's pointer and does not free it, so the
    // strings must outlive the list.
    list.Add(const_cast<Byte*>(Bytes(b)));
    EXPECT_EQ(list.Add(const_cast<Byte*>(Bytes(a))), 0);
    if (c.raises) {
      // The inner handler checks the message and rethrows, so that EXPECT_THROW still sees the
      // exception.
      EXPECT_THROW(
          {
            try {
              list.Add(const_cast<Byte*>(Bytes(a)));
            } catch (const Exception& e) {
              EXPECT_EQ(e.Message(), "TUiPidlList: Duplicate PIDL");
              throw;
            }
          },
          Exception);
    } else {
      // Both remaining rules return 0, either for the entry already there or for a new one put
      // before its equal. Only the count, 2 or 3, tells them apart.
      int i = list.Add(const_cast<Byte*>(Bytes(a)));
      EXPECT_EQ(i, 0);
    }
    EXPECT_EQ(list.Count(), c.count);
    int index = -1;
    EXPECT_TRUE(list.Find(Bytes(a), index));
    // A failed search still sets index, to the place where the list would be inserted. With a, a,
    // b stored, "a", "b" belongs at 2.
    EXPECT_FALSE(list.Find(Bytes(ab), index));
    EXPECT_EQ(index, c.count - 1);  // after every "a", before "b"
    EXPECT_EQ(Str(list.IdLists(c.count - 1)), b);
  }
  // Unsorted: appended, and found by a linear search; Sorted sorts them.
  TUiPidlList list;
  list.Add(const_cast<Byte*>(Bytes(b)));
  // The address of the list serves only as a recognizable object pointer, read back below at the
  // index of the same id list.
  list.AddObject(const_cast<Byte*>(Bytes(ab)), &list);
  list.Add(const_cast<Byte*>(Bytes(a)));
  EXPECT_EQ(list.IndexOf(Bytes(a)), 2);
  list.SetSorted(true);
  EXPECT_EQ(list.IndexOf(Bytes(a)), 0);
  EXPECT_EQ(list.IndexOf(Bytes(ab)), 1);  // the shorter list first: "a" then "a", "b"
  EXPECT_EQ(list.Objects(1), &list);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.IdLists(2), EListError);
  // With an allocator the list owns its id lists (the sanitizer sees a leak
  // otherwise).
  TUiPidlList owning;
  owning.SetMalloc(ShellMalloc());
  // Copies are handed over because the list frees its entries through the allocator; memory inside
  // a std::string must not go there.
  owning.Add(CopyIdList(nullptr, Bytes(a)));
  owning.Add(CopyIdList(nullptr, Bytes(b)));
  owning.Delete(0);
}

TEST_F(TempTree, PidlListsOrderByTheirFolder) {
  MakeDir("t");
  MakeDir("t/zz");
  MakeFile("t/a");
  MakeFile("t/B");
  auto folder = Bind("t");
  TUiPidlList list;
  list.SetMalloc(ShellMalloc());
  // The folder is set before sorting is switched on, so every insertion below already uses its
  // comparison.
  list.SetShellFolder(folder);
  list.SetSorted(true);
  for (const char* n : {"B", "a", "zz"}) list.Add(Child(folder.get(), n));
  auto name = [&](int i) { return GetDisplayNameOf(folder.get(), list.IdLists(i), TUiDisplayNameKind::dnkInFolder); };
  EXPECT_EQ(name(0), "zz");  // folders first
  EXPECT_EQ(name(1), "a");   // then without case
  EXPECT_EQ(name(2), "B");
  // A second id list for the same file is found, so the search goes by the folder's comparison and
  // not by the pointer.
  ListHolder b(Child(folder.get(), "B"));
  EXPECT_EQ(list.IndexOf(b.p), 2);
  // Items the folder cannot compare are ordered by their bytes instead of
  // by the code of the failure.
  std::string q1 = RawList({{'Q', "2"}}), q2 = RawList({{'Q', "1"}});
  TUiPidlList foreign;
  foreign.SetShellFolder(folder);
  foreign.SetSorted(true);
  foreign.Add(const_cast<Byte*>(Bytes(q1)));
  foreign.Add(const_cast<Byte*>(Bytes(q2)));
  // This compares addresses: the list stores the pointer it was given.
  EXPECT_EQ(foreign.IdLists(0), Bytes(q2));
  EXPECT_EQ(foreign.IndexOf(Bytes(q1)), 1);
}

TEST_F(TempTree, DisplayNamesOfListsWhoseParentIsGoneRaise) {
  MakeDir("gone");
  MakeFile("gone/f");
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("gone/f")), list), S_OK);
  ListHolder hold(list);
  EXPECT_EQ(AbsIdListDisplayName(list), "f");
  ::unlink(P("gone/f").c_str());
  ::rmdir(P("gone").c_str());
  // The id list itself is still intact, but its parent directory is gone, so the lookup raises. A
  // null folder in the next call gives an empty string instead.
  EXPECT_THROW(AbsIdListDisplayName(list), EOleSysError);
  EXPECT_EQ(GetDisplayNameOf(nullptr, list, TUiDisplayNameKind::dnkInFolder), "");
  EXPECT_TRUE(IsWinNT());
}

TEST(FormatStrPos, ArgumentsByPositionInOnePass) {
  EXPECT_EQ(FormatStrPos("Unable to create the folder '%2'\n\n%1", {"Access denied", "New Folder"}),
            "Unable to create the folder 'New Folder'\n\nAccess denied");
  // A substituted text is not read again.
  EXPECT_EQ(FormatStrPos("'%2' %1", {"x", "%1"}), "'%1' x");
  // The "!s!" after the number is consumed with it, and two digits are read together: %10 is the
  // tenth argument, not the first followed by "0".
  EXPECT_EQ(FormatStrPos("%1!s! and %10", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}), "a and j");
  // %% gives one percent sign, and %0 ends the text, dropping what follows.
  EXPECT_EQ(FormatStrPos("100%% done%0 and more", {}), "100% done");
  EXPECT_EQ(FormatStrPos("a%nb", {}), "a\r\nb");
  EXPECT_EQ(FormatStrPos("", {"x"}), "");
  EXPECT_EQ(FormatStrPos("%3", {"x"}), "");  // no such argument
  // The limit of 50 is on the arguments passed, not on those used: 51 raise although the format
  // names only the first.
  std::vector<AnsiString> many(51, "x");
  EXPECT_THROW(FormatStrPos("%1", many), Exception);
  many.resize(50);
  EXPECT_EQ(FormatStrPos("%50", many), "x");
}

TEST(StringRoutines, TrailingCharsAndNames) {
  // An empty string stays empty and does not become a lone separator.
  EXPECT_EQ(EnsureTrailingChar("", '\\'), "");
  EXPECT_EQ(EnsureTrailingChar("a", '\\'), "a\\");
  EXPECT_EQ(EnsureTrailingChar("a\\", '\\'), "a\\");
  AnsiString dest;
  // The index is 1-based: 2 picks "y", and it then moves past the character read.
  int i = 2;
  AppendMbcsChar(i, "xyz", dest);
  EXPECT_EQ(dest, "y");
  EXPECT_EQ(i, 3);
  STRRET s;
  s.uType = STRRET_WSTR;
  s.pOleStr = WideString(u"wide");  // (made whole first: GCC 12 at -O3 misreads the assigned literal's size)
  EXPECT_EQ(StrRetToString(nullptr, s), "wide");
  FreeStrRet(s);
  EXPECT_EQ(s.pOleStr, u"");
  std::string item = RawList({{'F', "name"}});
  s.uType = STRRET_OFFSET;
  // The offset counts from the start of the item: two size bytes and the type byte "F" come before
  // the name.
  s.uOffset = 3;
  EXPECT_EQ(StrRetToString(Bytes(item), s), "name");
  EXPECT_EQ(StrRetToString(nullptr, s), "");
  s.uOffset = 200;  // outside the item
  EXPECT_EQ(StrRetToString(Bytes(item), s), "");
  // Starts at nonzero values so that the clearing on failure shows.
  std::uint32_t version[2] = {1, 1};
  EXPECT_FALSE(GetFileVersion("comctl32.dll", version));
  EXPECT_EQ(version[0], 0u);
  // The flags for editing (0x1000) and in-folder (0x1) combined; parsing below goes without the
  // in-folder bit.
  EXPECT_EQ(DisplayNameFlags(TUiDisplayNameKind::dnkForEditing), 0x1001u);
  EXPECT_EQ(DisplayNameFlags(TUiDisplayNameKind::dnkForParsing), 0x8000u);
}

using Links = TempTree;

TEST_F(Links, ReadShortcutInfoReadsSymbolicLinks) {
  MakeDir("t");
  MakeDir("t/target dir");
  MakeFile("t/file.txt", "12345");
  MakeLink("target dir", "t/dirlink");  // relative: made absolute beside the link
  MakeLink(P("t/file.txt"), "t/filelink");
  MakeLink(P("t/none"), "t/dangling");
  MakeLink("loop", "t/loop");
  TUiShortcutInfo info;
  // The last argument asks for an id list as well, which the caller must free with ShellMemFree.
  // With false it stays null.
  ASSERT_EQ(ReadShortcutInfo(FromNativePath(P("t/dirlink")), info, true), S_OK);
  EXPECT_EQ(ToNativePath(info.Path), P("t/target dir"));
  EXPECT_EQ(info.ValidFields, 63);
  EXPECT_TRUE(info.FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_NE(info.IdList, nullptr);
  EXPECT_EQ(ToNativePath(IdListToPath(info.IdList)), P("t/target dir"));
  ShellMemFree(info.IdList);
  TUiShortcutInfo file;
  ASSERT_EQ(ReadShortcutInfo(FromNativePath(P("t/filelink")), file, false), S_OK);
  EXPECT_EQ(file.IdList, nullptr);
  // The five bytes written to file.txt: the find data describes the target, not the link.
  EXPECT_EQ(file.FindData.nFileSize, 5);
  EXPECT_EQ(file.FindData.cFileName, "file.txt");
  EXPECT_FALSE(file.FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  // One record serves all five failing calls, and ValidFields is still 0 after the last.
  TUiShortcutInfo bad;
  EXPECT_EQ(ReadShortcutInfo(FromNativePath(P("t/dangling")), bad, true), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ReadShortcutInfo(FromNativePath(P("t/loop")), bad, true), HRESULT_FROM_WIN32(ERROR_CANT_RESOLVE_FILENAME));
  // A regular file exists but is no link, so it gets a different code from a missing path.
  EXPECT_EQ(ReadShortcutInfo(FromNativePath(P("t/file.txt")), bad, true), E_FAIL);
  EXPECT_EQ(ReadShortcutInfo(FromNativePath(P("t/missing")), bad, true), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(bad.ValidFields, 0);
}

// No cut at 260 characters: the whole target comes back.
TEST_F(Links, LongTargetsComeBackWhole) {
  std::string rel = "t";
  MakeDir(rel);
  for (int i = 0; i < 3; ++i) {
    // Each name has 120 characters, short enough for one path component, while the three with
    // their slashes add 363 to the path and take it past 260.
    rel += "/" + std::string(120, static_cast<char>('k' + i));
    MakeDir(rel);
  }
  MakeLink(P(rel), "t/longlink");
  TUiShortcutInfo info;
  ASSERT_EQ(ReadShortcutInfo(FromNativePath(P("t/longlink")), info, false), S_OK);
  EXPECT_EQ(ToNativePath(info.Path), P(rel));
  EXPECT_GT(info.Path.size(), 360u);
}

}  // namespace
}  // namespace shelltests
