/*
 * Builds a private directory tree under /tmp for each test and points the shell code at it, so
 * that results do not depend on the user's real folders or mounts. SetUp creates the tree and
 * installs its folders and mount table; TearDown undoes both. The helpers make entries below the
 * root and turn relative paths into bound folders, items and attributes. RawList builds id lists
 * byte by byte, so tests can check the format without the code under test.
 */
#include "ShellTestTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/SysUtils.h"
#include "platform/shell/ShellTestSupport.h"
#include "shell/UiShellTree.h"

namespace shelltests {

void TempTree::SetUp() {
  // Each test's lists start with no widths kept from lists before.
  columnsBefore_ = TUiCustomShellList::ColumnMemory();
  TUiCustomShellList::SetColumnMemory({});
  char tmpl[] = "/tmp/vellumar-shell-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  root = tmpl;
  // P prefixes the root, so the root has to be set first. The parent folder is made before its
  // children, as mkdir creates one level only.
  home = P("home");
  desktop = P("home/Desktop");
  documents = P("home/Documents");
  MakeDir("home");
  MakeDir("home/Desktop");
  MakeDir("home/Documents");
  shelltest::SetFolders(home, desktop, documents);
  shelltest::SetNetworkPlaces("");
  Mounts("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
         "23 22 0:5 / /proc rw - proc proc rw\n");
}

void TempTree::Mounts(const std::string& mountinfo) {
  MakeFile("mountinfo", mountinfo);
  shelltest::SetMountTable(P("mountinfo"));
}

void TempTree::TearDown() {
  shelltest::Reset();
  TUiCustomShellList::SetColumnMemory(columnsBefore_);
  // Unreadable folders of a test are opened again so the tree can go.
  std::error_code ec;
  // Each folder is opened before the iterator steps into it, so folders below a closed one are
  // reached too. Links are left out because chmod would change their target, perhaps outside the
  // tree.
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
  ::chmod(root.c_str(), 0755);
  std::filesystem::remove_all(root, ec);
}

void TempTree::MakeDir(const std::string& rel) { ASSERT_EQ(::mkdir(P(rel).c_str(), 0755), 0) << rel; }

// An existing file is emptied and rewritten, which lets a test replace its mount table.
void TempTree::MakeFile(const std::string& rel, const std::string& content) {
  int fd = ::open(P(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << rel;
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::close(fd);
}

void TempTree::SetBaseFolder(TUiCustomShellTree* tree, const std::string& rel) {
  TUiShellLocator base;
  LPITEMIDLIST l = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P(rel)), l), S_OK) << rel;
  base.SetIdList(l);
  ShellMemFree(l);
  tree->SetBaseFolder(&base);
}

// The target is stored as given, not placed below the root; a relative one is resolved from the
// link's own folder.
void TempTree::MakeLink(const std::string& target, const std::string& rel) {
  ASSERT_EQ(::symlink(target.c_str(), P(rel).c_str()), 0) << rel;
}

std::vector<std::string> TempTree::Names(IShellFolder* folder, SHCONTF flags) {
  std::vector<std::string> out;
  std::unique_ptr<IEnumIDList> e;
  // A marker entry keeps a failure from looking like an empty folder.
  if (FAILED(folder->EnumObjects(flags, &e))) return {"<failed>"};
  LPITEMIDLIST item;
  ULONG got;
  while (e->Next(1, &item, &got) == S_OK) {
    STRRET name;
    folder->GetDisplayNameOf(item, SHGDN_INFOLDER, &name);
    out.push_back(ToNativePath(name.cStr));
    CoTaskMemFree(item);
  }
  return out;
}

std::shared_ptr<IShellFolder> TempTree::Bind(const std::string& rel) {
  LPITEMIDLIST list = nullptr;
  EXPECT_EQ(PathToIdList(FromNativePath(P(rel)), list), S_OK) << rel;
  ListHolder hold(list);
  std::shared_ptr<IShellFolder> folder;
  EXPECT_EQ(BindToFolder(list, folder), S_OK) << rel;
  return folder;
}

LPITEMIDLIST TempTree::Child(IShellFolder* folder, const std::string& native) {
  LPITEMIDLIST list = nullptr;
  ULONG eaten = 0;
  // The result code is dropped; callers see a failure as a null list. They own the list returned.
  folder->ParseDisplayName(FromNativePath(native), &eaten, &list, nullptr);
  return list;
}

SFGAOF TempTree::Attributes(IShellFolder* folder, const std::string& name, SFGAOF mask) {
  ListHolder item(Child(folder, name));
  EXPECT_NE(item.p, nullptr) << name;
  LPCITEMIDLIST items[] = {item.p};
  SFGAOF attrs = mask;
  EXPECT_EQ(folder->GetAttributesOf(1, items, &attrs), S_OK) << name;
  return attrs;
}

std::string RawList(const std::vector<std::pair<char, std::string>>& items) {
  std::string s;
  for (auto& [type, data] : items) {
    // Two length bytes and the type are added to the data: "deep" gives 7, stored as 07 00.
    std::size_t cb = data.size() + 3;
    s += static_cast<char>(cb & 0xFF);
    s += static_cast<char>(cb >> 8);
    s += type;
    s += data;
  }
  s += std::string(2, '\0');
  return s;
}

}  // namespace shelltests
