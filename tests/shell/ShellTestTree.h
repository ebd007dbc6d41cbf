#pragma once
// A temporary tree for namespace tests: the user's folders and a mount
// table of its own, names written with their raw bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/UiShellList.h"
#include "shell/UiShellUtils.h"

class TUiCustomShellTree;

namespace shelltests {

class TempTree : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Paths below the tree's root.
  std::string P(const std::string& rel) const { return root + "/" + rel; }
  void MakeDir(const std::string& rel);
  void MakeFile(const std::string& rel, const std::string& content = "x");
  void MakeLink(const std::string& target, const std::string& rel);

  // The names of a folder's items in the order enumerated.
  std::vector<std::string> Names(IShellFolder* folder, SHCONTF flags);
  // A folder of the tree bound from its path.
  std::shared_ptr<IShellFolder> Bind(const std::string& rel);
  // A relative one-item list of a name.
  static LPITEMIDLIST Child(IShellFolder* folder, const std::string& native);
  SFGAOF Attributes(IShellFolder* folder, const std::string& name, SFGAOF mask);
  // Writes the tree's mount table (mountinfo lines) and makes it the one read.
  void Mounts(const std::string& mountinfo);
  // Makes a folder of the tree the shell tree's base folder.
  void SetBaseFolder(TUiCustomShellTree* tree, const std::string& rel);

  std::string root;
  std::string home, desktop, documents;

private:
  // What the shell lists share of their columns, as the test found it.
  TUiCustomShellList::TColumnMemory columnsBefore_;
};

// Frees an id list when the scope ends.
struct ListHolder {
  LPITEMIDLIST p = nullptr;
  ListHolder() = default;
  explicit ListHolder(LPITEMIDLIST q) : p(q) {}
  ~ListHolder() { ShellMemFree(p); }
  ListHolder(const ListHolder&) = delete;
  ListHolder& operator=(const ListHolder&) = delete;
  LPITEMIDLIST* operator&() = delete;
};

// A list of raw items: (type byte, data) pairs.
std::string RawList(const std::vector<std::pair<char, std::string>>& items);
inline LPCITEMIDLIST Bytes(const std::string& s) { return reinterpret_cast<LPCITEMIDLIST>(s.data()); }

}  // namespace shelltests
