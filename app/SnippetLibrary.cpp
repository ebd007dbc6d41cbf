// Snippet libraries: reading the lines into a tree, a snippet's text with
// its caret mark, and the edits written back at once.

#include "app/SnippetLibrary.h"

namespace {

// The name and text of a line "name=text" (a line without "=" is all name).
void SplitSnippetLine(const AnsiString& Line, AnsiString& Name, AnsiString& Text) {
  const auto eq = Line.find('=');
  Name = Line.substr(0, eq);
  Text = eq == AnsiString::npos ? AnsiString() : Line.substr(eq + 1);
}

}  // namespace

TSnippetLibrary::TSnippetLibrary() : lines_(std::make_unique<TStringList>()) {}
TSnippetLibrary::~TSnippetLibrary() = default;

void TSnippetLibrary::Load(const AnsiString& Path) {
  auto lines = std::make_unique<TStringList>();
  lines->LoadFromFile(Path);
  lines_ = std::move(lines);
  path_ = Path;
}

std::vector<TSnippetNode> TSnippetLibrary::Tree() const {
  std::vector<TSnippetNode> tree;
  int group = -1;  // the index in tree of the last group
  for (int i = 0; i < lines_->Count(); ++i) {
    AnsiString name, text;
    SplitSnippetLine(lines_->Strings(i), name, text);
    if (name.empty()) continue;
    TSnippetNode node{name, i, text.empty(), {}};
    if (node.Group) {
      tree.push_back(std::move(node));
      group = static_cast<int>(tree.size()) - 1;
    } else if (group >= 0) {
      tree[static_cast<std::size_t>(group)].Children.push_back(std::move(node));
    } else {
      tree.push_back(std::move(node));
    }
  }
  return tree;
}

void TSnippetLibrary::SnippetText(int Line, AnsiString& Text, int& Back) const {
  AnsiString name;
  SplitSnippetLine(lines_->Strings(Line), name, Text);
  Back = 0;
  const auto bar = Text.find('|');
  if (bar == AnsiString::npos) return;
  Back = static_cast<int>(Text.size() - bar - 1);
  Text.erase(bar, 1);
}

bool TSnippetLibrary::ValidName(const AnsiString& Name) {
  return !Name.empty() && Name.find('=') == AnsiString::npos && Name.find_first_of("\r\n") == AnsiString::npos;
}

int TSnippetLibrary::Insert(int Before, const AnsiString& Name, const AnsiString& Text, bool Group) {
  if (Before < 0 || Before > lines_->Count()) Before = lines_->Count();
  lines_->Insert(Before, Name + "=" + (Group ? AnsiString() : Text));
  if (Group) lines_->Insert(Before + 1, "none=none");
  return Before;
}

void TSnippetLibrary::Edit(int Line, const AnsiString& Name, const AnsiString& Text) {
  lines_->SetStrings(Line, Name + "=" + Text);
}

void TSnippetLibrary::Delete(int Line) { lines_->Delete(Line); }

void TSnippetLibrary::Save() const { lines_->SaveToFile(path_); }
