#pragma once
// File operations of the shell: copy, move, link, trash, rename and new
// folder over native paths (raw bytes). Nothing existing is ever replaced
// without the conflict handler's answer: renames refuse to replace
// (renameat2 with RENAME_NOREPLACE), copies are written under a temporary
// name made exclusively and put in place only when whole, so a cancel or an
// error leaves no partial file and the sources as they were.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace shellops {

enum class TConflictAnswer { Replace, Skip, Cancel };

struct TConflict {
  std::string Source;  // the item being copied, moved or linked
  std::string Target;  // the existing item of the same name
  bool SourceIsDir = false;
  bool TargetIsDir = false;
};

enum class TOpKind { Copy, Move, Link };

// One copy, move or link of items into a folder. Handlers are called on the
// thread running Execute.
class TFileOperation {
public:
  explicit TFileOperation(TOpKind kind) : kind_(kind) {}

  // Asked for every item whose name is taken in the target folder; without
  // a handler such an item is skipped. Replace merges a folder into a folder
  // of the same name (asking again for its entries) and puts a file in place
  // of a file; a file and a folder never replace each other.
  std::function<TConflictAnswer(const TConflict&)> OnConflict;
  // Told of the bytes copied so far of the job's total; answering false
  // cancels the job.
  std::function<bool(std::uint64_t done, std::uint64_t total)> OnProgress;

  // Copies, moves or links `sources` into the folder `targetDir`. An item
  // copied into its own folder is named "name (2)" ("name (3)" ...) instead.
  // A move across file systems copies everything, then deletes the sources;
  // if anything fails or the job is cancelled, the copies it made are taken
  // away again and the sources stay. A folder is never put into itself or
  // its own subtree. Symbolic links are copied as links. True when every
  // item was done or skipped on the handler's word.
  bool Execute(const std::vector<std::string>& sources, const std::string& targetDir);

  // Cancels a running job from any thread (the current file is dropped).
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // The error that stopped the job, in Russian, naming the file.
  const std::string& ErrorText() const { return error_; }
  // The new items made in the target folder, in the order made.
  const std::vector<std::string>& Made() const { return made_; }

private:
  struct Job;
  TOpKind kind_;
  std::atomic<bool> cancelled_{false};
  std::string error_;
  std::vector<std::string> made_;
};

// Renames the item `path` to `newName` in the same folder. Refuses names
// that are empty, ".", "..", hold a "/", are longer than 255 bytes, or are
// taken (nothing is replaced). On failure `error` tells why, in Russian.
bool RenameItem(const std::string& path, const std::string& newName, std::string* error);

// Makes the folder `name` in `parent`; fails on a name that is taken.
bool MakeFolder(const std::string& parent, const std::string& name, std::string* error);

// Moves items to the user's trash. An item the trash refuses is given to
// `askDeleteForGood` (default answer No: an empty handler keeps the item);
// on its yes the item is deleted for good. True when every item went.
bool TrashItems(const std::vector<std::string>& paths,
                const std::function<bool(const std::string& path)>& askDeleteForGood,
                std::string* error);

// Deletes a file, link or whole folder for good.
bool DeleteForGood(const std::string& path, std::string* error);

// The name a copy into the item's own folder takes: "name (2)" or for a
// file with an extension "name (2).ext", counting up past taken names.
std::string FreeCopyName(const std::string& dir, const std::string& name);

// The system's message for an errno value, in Russian where the system has
// no translation of its own.
std::string ErrnoText(int err);

}  // namespace shellops
