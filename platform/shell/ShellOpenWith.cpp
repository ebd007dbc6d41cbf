// The applications that open a file: desktop entries found in the data
// folders, the user's defaults and associations from mimeapps.list, and
// their Exec lines turned into argument lists.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QMimeType>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UserFolders.h"
#include "platform/core/XdgAssociations.h"
#include "platform/gui/DataObject.h"
#include "platform/shell/ShellMenu.h"
#include "platform/shell/detail/Shell.h"

namespace shellns {

// Encodes the path as a one-entry uri-list and strips the line end; ExpandExec uses the result for
// %u and %U.
std::string FileUrl(const std::string& path) {
  // The uri-list codec's form of one path, without the line's end.
  std::string url = EncodeUriList({path});
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
  return url;
}

// A path without "/" comes back whole and one ending in "/" gives an empty name: "/a/b.txt" yields
// "b.txt", "/a/" yields "".
std::string BaseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace shellns

namespace shellmenu {

using shellns::FileUrl;

namespace {

// Takes the variable only when it holds an absolute path; unset, empty and relative values give
// the fallback.
std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : fallback;
}

std::string Home() {
  return ToNativePath(UserHomeDir());
}

// Empty pieces are dropped, so "a;;b;" gives "a" and "b". Callers rely on this when they look at
// the first character of a piece without testing its length.
std::vector<std::string> SplitList(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The data folders, the user's first.
std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs{Env("XDG_DATA_HOME", Home() + "/.local/share")};
  const char* sys = std::getenv("XDG_DATA_DIRS");
  // The order matters: ScanApplications keeps the first entry of an id, so a folder earlier in
  // this list wins. Relative folders are left out.
  for (const std::string& d : SplitList(sys && *sys ? sys : "/usr/local/share:/usr/share", ':'))
    if (d[0] == '/') dirs.push_back(d);
  return dirs;
}

// Built like DataDirs. ReadAssociations reads mimeapps.list in this order, so the user's defaults
// come before the system's for the same type.
std::vector<std::string> ConfigDirs() {
  std::vector<std::string> dirs{Env("XDG_CONFIG_HOME", Home() + "/.config")};
  const char* sys = std::getenv("XDG_CONFIG_DIRS");
  for (const std::string& d : SplitList(sys && *sys ? sys : "/etc/xdg", ':'))
    if (d[0] == '/') dirs.push_back(d);
  return dirs;
}

using Group = std::map<std::string, std::string>;

// The groups of a key file ("[Group]" lines and "key=value" lines).
std::map<std::string, Group> ReadKeyFile(const std::string& path) {
  std::map<std::string, Group> groups;
  // A file that can't be opened yields no lines and so an empty map; callers need no separate
  // check for a missing file.
  std::ifstream in(path);
  std::string line, group;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      const auto end = line.find(']');
      // A header without "]" clears the group, so the lines below it are skipped until the next
      // proper header instead of landing in the previous group.
      group = end == std::string::npos ? std::string() : line.substr(1, end - 1);
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos || group.empty()) continue;
    // Spaces around "=" don't count: "Name = Editor" gives the key "Name" and the value "Editor".
    // Spaces at the end of the value stay.
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    groups[group].emplace(key, value);  // the first of a key holds
  }
  return groups;
}

// A name with a "/" is tested as the path it is; only a bare name is looked up in the folders of
// PATH.
bool InPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  for (const std::string& d : SplitList(path ? path : "/usr/bin:/bin", ':'))
    if (::access((d + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// An entry has three states. With an empty app.Exec it can't be started and only occupies its id;
// with Exec set but usable false it is offered only when an association names it; with usable true
// its own types count too.
struct Entry {
  TDesktopApp app;
  std::vector<std::string> types;
  bool usable = false;
};

// Every desktop entry by id; an entry of an earlier data folder hides the
// later ones of the same id.
void ScanApplications(const std::string& dir, const std::string& prefix, std::map<std::string, Entry>& out,
                      int depth = 0) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  // The names are collected and the folder closed before any subfolder is entered, so the
  // recursion holds no more than one folder open.
  std::vector<std::string> names;
  while (dirent* de = ::readdir(d)) names.emplace_back(de->d_name);
  ::closedir(d);
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // Subfolders become part of the id: "applications/office/writer.desktop" gets the id
      // "office-writer.desktop". The depth limit also ends the walk when a link leads back to a
      // parent folder, as stat follows links.
      if (depth < 4) ScanApplications(path, prefix + name + "-", out, depth + 1);
      continue;
    }
    if (name.size() <= 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
    const std::string id = prefix + name;
    if (out.count(id)) continue;
    auto groups = ReadKeyFile(path);
    // The entry is stored before its contents are checked. A user's file with Hidden=true
    // therefore still occupies the id, and the system's entry of that id stays hidden; creating it
    // only after the checks would bring that one back.
    Entry& e = out[id];
    e.app.Id = id;
    e.app.File = path;
    auto g = groups.find("Desktop Entry");
    if (g == groups.end()) continue;
    Group& k = g->second;
    auto get = [&](const char* key) {
      auto f = k.find(key);
      return f == k.end() ? std::string() : DesktopEntryString(f->second);
    };
    // A missing key reads as an empty string, so an entry without Type is refused while one
    // without Hidden or Terminal passes.
    if (get("Type") != "Application" || get("Hidden") == "true" || get("Terminal") == "true") continue;
    std::string tryExec = get("TryExec");
    if (!tryExec.empty() && !InPath(tryExec)) continue;
    e.app.Exec = get("Exec");
    if (e.app.Exec.empty()) continue;
    std::string name1 = get("Name[ru_RU]");
    if (name1.empty()) name1 = get("Name[ru]");
    if (name1.empty()) name1 = get("Name");
    if (name1.empty()) name1 = id;
    // The name is kept in the 1251 form; ExpandExec turns it back to UTF-8 for %c and for
    // messages.
    e.app.Name = Utf8ToAnsi(name1);
    e.app.Icon = get("Icon");
    e.types = SplitList(get("MimeType"), ';');
    e.usable = get("NoDisplay") != "true";
  }
}

// Each string is a MIME type and a desktop id joined by a newline, such as "text/plain", newline,
// "editor.desktop". An id comes from a single line of a file, so it can't contain the separator.
struct Associations {
  std::vector<std::string> defaults;  // in order of preference
  std::vector<std::string> added;
  std::set<std::string> removed;
};

Associations ReadAssociations(const std::vector<std::string>& types) {
  Associations a;
  std::vector<std::string> files;
  for (const std::string& d : ConfigDirs()) files.push_back(d + "/mimeapps.list");
  for (const std::string& d : DataDirs()) {
    files.push_back(d + "/applications/mimeapps.list");
    files.push_back(d + "/applications/defaults.list");
  }
  // Types form the outer loop, so a default for the exact type, even from the last file, comes
  // before a default for one of its ancestors from the first file.
  for (const std::string& type : types)
    for (const std::string& file : files) {
      auto groups = ReadKeyFile(file);
      auto ids = [&](const char* group) {
        auto g = groups.find(group);
        if (g == groups.end()) return std::vector<std::string>();
        auto f = g->second.find(type);
        return f == g->second.end() ? std::vector<std::string>() : SplitList(f->second, ';');
      };
      for (const std::string& id : ids("Removed Associations")) a.removed.insert(type + "\n" + id);
      for (const std::string& id : ids("Default Applications")) a.defaults.push_back(type + "\n" + id);
      for (const std::string& id : ids("Added Associations")) a.added.push_back(type + "\n" + id);
    }
  return a;
}

}  // namespace

std::string MimeTypeOf(const std::string& Path) {
  struct stat st {};
  // Folders are answered before the MIME database is asked. stat follows links, so a link to a
  // folder is a folder here as well.
  if (::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "inode/directory";
  QMimeDatabase db;
  return db.mimeTypeForFile(QString::fromLocal8Bit(Path.c_str())).name().toStdString();
}

// The result runs from the best choice down: one default, then the added associations, then the
// programs whose entries list the type or an ancestor of it. An id appears once, at its earliest
// place.
std::vector<TDesktopApp> ApplicationsFor(const std::string& MimeType) {
  std::vector<std::string> types{MimeType};
  QMimeDatabase db;
  const QMimeType t = db.mimeTypeForName(QString::fromStdString(MimeType));
  if (t.isValid()) {
    if (t.name().toStdString() != MimeType) types.push_back(t.name().toStdString());  // an alias
    for (const QString& p : t.allAncestors()) types.push_back(p.toStdString());
  }
  std::map<std::string, Entry> entries;
  for (const std::string& d : DataDirs()) ScanApplications(d + "/applications", "", entries);
  const Associations assoc = ReadAssociations(types);

  std::vector<TDesktopApp> out;
  std::set<std::string> taken;
  // Associations pass evenHidden, which lets in entries with NoDisplay=true; matches by an entry's
  // own type list don't. Ids that aren't installed or have no Exec are ignored.
  auto add = [&](const std::string& id, bool evenHidden) {
    auto e = entries.find(id);
    if (e == entries.end() || e->second.app.Exec.empty() || taken.count(id)) return;
    if (!evenHidden && !e->second.usable) return;
    taken.insert(id);
    out.push_back(e->second.app);
  };
  auto removed = [&](const std::string& type, const std::string& id) {
    return assoc.removed.count(type + "\n" + id) != 0;
  };
  // The default: the first one named that is installed.
  for (const std::string& pair : assoc.defaults) {
    const std::string type = pair.substr(0, pair.find('\n')), id = pair.substr(pair.find('\n') + 1);
    // These tests repeat those of add because the break below must come only after a program was
    // really added; otherwise a default that isn't installed would end the search. The count test
    // also keeps entries[id] from creating an entry.
    if (removed(type, id) || !entries.count(id) || entries[id].app.Exec.empty()) continue;
    add(id, true);
    break;
  }
  for (const std::string& pair : assoc.added) {
    const std::string type = pair.substr(0, pair.find('\n')), id = pair.substr(pair.find('\n') + 1);
    if (!removed(type, id)) add(id, true);
  }
  // The exact type is tried for all entries before its ancestors, so specific programs precede
  // general ones. Within one type the order is that of the ids.
  for (const std::string& type : types)
    for (auto& [id, e] : entries)
      for (const std::string& et : e.types)
        if (et == type && !removed(type, id)) add(id, false);
  return out;
}

// Builds one argument list per process to start. The codes in the line decide how many: with three
// paths, "%F" gives one command with three arguments, "%f" gives three commands with one path
// each.
bool ExpandExec(const TDesktopApp& App, const std::vector<std::string>& Paths,
                std::vector<std::vector<std::string>>* Commands, std::string* Error) {
  Commands->clear();
  auto fail = [&] {
    if (Error) *Error = "Неверная строка запуска программы " + AnsiToUtf8(App.Name) + " (" + App.File + ")";
    return false;
  };
  // Arguments, with the Exec line's quoting undone.
  std::vector<TDesktopExecArg> args;
  if (!SplitDesktopExec(App.Exec, args)) return fail();
  if (args.empty() || args[0].Text.empty()) return fail();

  // Which field codes the line uses.
  bool many = false, single = false;
  for (const TDesktopExecArg& a : args) {
    if (a.Quoted) continue;
    for (size_t i = 0; i + 1 < a.Text.size(); ++i)
      if (a.Text[i] == '%') {
        // Stepping past the character after "%" keeps "%%f" from counting as a file code: it is a
        // percent sign followed by the letter f.
        const char c = a.Text[++i];
        if (c == 'F' || c == 'U') many = true;
        if (c == 'f' || c == 'u') single = true;
      }
  }
  // A line without any file code still gets the paths, added at the end of the arguments.
  const bool appendFile = !many && !single && !Paths.empty();
  const size_t runs = single && !many && Paths.size() > 1 ? Paths.size() : 1;
  for (size_t run = 0; run < runs; ++run) {
    std::vector<std::string> argv;
    for (const TDesktopExecArg& a : args) {
      if (a.Quoted) {
        // Only "%%" means anything inside quotes: a percent sign.
        std::string out;
        for (size_t i = 0; i < a.Text.size(); ++i) {
          out += a.Text[i];
          // Skipping the second sign turns "100%%" into "100%"; a quoted "%f" stays as those two
          // characters.
          if (a.Text[i] == '%' && i + 1 < a.Text.size() && a.Text[i + 1] == '%') ++i;
        }
        argv.push_back(out);
        continue;
      }
      // Each path becomes an argument of its own, so spaces in a path need no quoting. Without
      // paths the argument vanishes.
      if (a.Text == "%F" || a.Text == "%U") {
        for (const std::string& p : Paths) argv.push_back(a.Text == "%F" ? p : FileUrl(p));
        continue;
      }
      if (a.Text == "%i") {
        if (!App.Icon.empty()) argv.insert(argv.end(), {"--icon", App.Icon});
        continue;
      }
      std::string out;
      bool drop = false;
      for (size_t i = 0; i < a.Text.size(); ++i) {
        if (a.Text[i] != '%') {
          out += a.Text[i];
          continue;
        }
        if (i + 1 >= a.Text.size()) return fail();
        switch (a.Text[++i]) {
          case '%': out += '%'; break;
          case 'f':
          case 'u':
            if (Paths.empty()) {
              // With no path, an argument that is only the code is left out, while "--file=%f"
              // stays as "--file=".
              drop = a.Text.size() == 2;
            } else {
              // The index follows run only when there is one command per path. If the line has
              // both a single and a many code there is one run, and %f gets the first path.
              const std::string& p = Paths[std::min(run, Paths.size() - 1)];
              out += a.Text[i] == 'f' ? p : FileUrl(p);
            }
            break;
          case 'c': out += AnsiToUtf8(App.Name); break;
          case 'k': out += App.File; break;
          case 'd': case 'D': case 'n': case 'N': case 'v': case 'm':  // no longer used
            drop = a.Text.size() == 2;
            break;
          case 'F': case 'U': case 'i': return fail();  // only as a whole argument
          default: return fail();
        }
      }
      if (!drop) argv.push_back(out);
    }
    if (appendFile) argv.insert(argv.end(), Paths.begin(), Paths.end());
    // Expansion can remove the program itself: a line that is only "%f" has no arguments left when
    // there are no paths.
    if (argv.empty() || argv[0].empty()) return fail();
    Commands->push_back(std::move(argv));
  }
  return true;
}

// All commands are expanded before the first is started, so a malformed line starts nothing. A
// failed start ends the loop, and programs started before it are left running.
bool LaunchApplication(const TDesktopApp& App, const std::vector<std::string>& Paths, std::string* Error) {
  std::vector<std::vector<std::string>> commands;
  if (!ExpandExec(App, Paths, &commands, Error)) return false;
  for (const auto& argv : commands)
    if (!shellns::Spawn(argv, 300)) {
      if (Error) *Error = "Не удалось запустить программу " + AnsiToUtf8(App.Name) + " (" + argv[0] + ")";
      return false;
    }
  return true;
}

}  // namespace shellmenu
