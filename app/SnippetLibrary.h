#pragma once
// A snippet library: a text file of lines "name=text". A line with an empty
// text heads a group; the other lines are snippets of the group above them
// (lines before the first group stand on their own at the top). In a
// snippet's text "|" marks where the caret goes. Every node knows the index
// of its own line, so snippets that share a name are told apart.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"

struct TSnippetNode {
  AnsiString Name;
  int Line = -1;  // index in Lines
  bool Group = false;
  std::vector<TSnippetNode> Children;  // a group's snippets
};

class TSnippetLibrary {
public:
  TSnippetLibrary();
  ~TSnippetLibrary();

  // Reads the file (raises on failure, the library left as it was).
  void Load(const AnsiString& Path);
  AnsiString Path() const { return path_; }
  // Where Save writes from now on.
  void SetPath(const AnsiString& Value) { path_ = Value; }
  TStringList* Lines() const { return lines_.get(); }
  // The tree of the lines: groups with their snippets, and snippets before
  // the first group at the top. Lines without a name are left out.
  std::vector<TSnippetNode> Tree() const;

  // The text of a snippet's line without the caret mark, and how many
  // columns the caret goes back after writing it (0 without a mark).
  void SnippetText(int Line, AnsiString& Text, int& Back) const;

  // A name can be stored: not empty and without "=" (which ends the name
  // of a line).
  static bool ValidName(const AnsiString& Name);
  // Inserts "Name=Text" before the line Before; a group gets the
  // placeholder child "none=none" after it. Answers the new line's index.
  int Insert(int Before, const AnsiString& Name, const AnsiString& Text, bool Group);
  void Edit(int Line, const AnsiString& Name, const AnsiString& Text);
  void Delete(int Line);
  // Writes the lines back to the file safely (raises on failure, the old
  // file whole).
  void Save() const;

private:
  std::unique_ptr<TStringList> lines_;
  AnsiString path_;
};
