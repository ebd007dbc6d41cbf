/*
 * Makes an application the default for a file extension, asks whether it is, and undoes it, by
 * editing freedesktop files below the user's configuration and data folders. An extension is first
 * turned into a MIME type through the globs2 files, and that type then keys both the line in
 * mimeapps.list and the MimeType value of the desktop entry. Associating writes the package and
 * the desktop entry before the list, so the list does not name an entry that is still to be
 * written; dissociating starts with the list. Nothing is cached between calls, so an answer
 * reflects the files as they are at that moment.
 */
#include "platform/core/XdgAssociations.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/core/Process.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/XdgMimeApps.h"
#include "platform/core/UserFolders.h"

namespace {

// The type we give an extension the MIME database does not know; a text
// type, so other programs still see the file as text.
constexpr const char* kOwnTypePrefix = "text/x-vellumar-";
// How long RunTool lets a tool run before it kills it: one minute.
constexpr int kToolMilliseconds = 60000;

// homeRelative must begin with "/": it is appended as it stands to a home folder without a
// trailing delimiter ("/home/u" + "/.config"). A relative value in the variable is ignored like an
// unset one.
AnsiString EnvFolder(const char* name, const char* homeRelative) {
  if (const char* v = std::getenv(name); v && *v == '/') return FromNativePath(v);
  // Without a home folder, a private folder of the user's own.
  const AnsiString home = UserHomeDir();
  // The + 1 steps the pointer over the leading "/", so "/.local/share" is appended as
  // ".local/share".
  return home.empty() ? UserConfigDir() + (homeRelative + 1) : home + homeRelative;
}

AnsiString ConfigHome() { return EnvFolder("XDG_CONFIG_HOME", "/.config"); }
AnsiString DataHome() { return EnvFolder("XDG_DATA_HOME", "/.local/share"); }

// The absolute folders of a ":" list from the environment (Default when
// the variable is unset or empty).
std::vector<AnsiString> FolderList(const char* name, const char* Default) {
  std::vector<AnsiString> dirs;
  const char* v = std::getenv(name);
  std::string list = v && *v ? v : Default;
  size_t start = 0;
  // For "/a:/b" (5 characters) start goes 0, 3, 6, and 6 ends the loop. A list ending in ":" gives
  // one more, empty piece, which is dropped below.
  while (start <= list.size()) {
    size_t sep = list.find(':', start);
    if (sep == std::string::npos) sep = list.size();
    std::string dir = list.substr(start, sep - start);
    // Empty and relative pieces are dropped. For PATH this means the current folder is not
    // searched, though a shell reads an empty piece as that folder.
    if (!dir.empty() && dir.front() == '/') dirs.push_back(FromNativePath(dir));
    start = sep + 1;
  }
  return dirs;
}

std::vector<AnsiString> DataDirs() { return FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }

AnsiString MimeAppsFile() { return JoinPath(ConfigHome(), "mimeapps.list"); }
// This string is both the file name below "applications" and the id stored in mimeapps.list, so
// both uses must take it from here to match.
AnsiString DesktopId(const AnsiString& appName) { return AnsiLowerCase(appName) + ".desktop"; }
AnsiString DesktopFile(const AnsiString& appName) {
  return JoinPath(JoinPath(DataHome(), "applications"), DesktopId(appName));
}
AnsiString UserMimeFolder() { return JoinPath(DataHome(), "mime"); }
// ext must have passed CheckExtension: without a "/" in it the file stays inside the packages
// folder.
AnsiString PackageFile(const AnsiString& ext, const AnsiString& appName) {
  return JoinPath(JoinPath(UserMimeFolder(), "packages"), AnsiLowerCase(appName) + "-" + ext + ".xml");
}

// The file's bytes, or empty when it does not exist; raises when it exists
// and cannot be read.
AnsiString ReadIfExists(const AnsiString& fileName) {
  // A missing and an empty file give the same result, so a caller that must tell them apart has to
  // ask FileExists itself.
  if (!FileExists(fileName)) return {};
  try {
    return ReadFileBytes(fileName, kDataReadLimit);
  } catch (const Exception& e) {
    throw EDesktopAssociationError(e.Message());
  }
}

void Write(const AnsiString& fileName, std::string_view bytes) {
  try {
    if (!ForceDirectories(ExtractFileDir(fileName)))
      throw EDesktopAssociationError(Format("Cannot create the folder \"%s\"", {ExtractFileDir(fileName)}));
    WriteFileAtomic(fileName, bytes);
  } catch (const EDesktopAssociationError&) {
    // This handler has to stand before the one for Exception, its base, which would otherwise
    // catch the error raised above and throw it again as a new object.
    throw;
  } catch (const Exception& e) {
    throw EDesktopAssociationError(e.Message());
  }
}

// The program of that name on the search path; empty when there is none.
AnsiString FindTool(const char* name) {
  for (const AnsiString& dir : FolderList("PATH", "/usr/local/bin:/usr/bin:/bin")) {
    AnsiString candidate = JoinPath(dir, name);
    // The first match in the order of the search path wins, as in a shell.
    if (FileIsExecutable(candidate)) return candidate;
  }
  return {};
}

// Runs a tool on a folder and waits for it; raises with its own words when
// it fails. A tool that is not installed is an error only when Needed.
void RunTool(const char* name, const AnsiString& folder, bool needed) {
  AnsiString program = FindTool(name);
  if (program.empty()) {
    if (needed) throw EDesktopAssociationError(Format("The program \"%s\" is not installed", {AnsiString(name)}));
    return;
  }
  // An array and not a pointer to a literal, because mkstemp writes the chosen name into it.
  char tmpl[] = "/tmp/vellumar-tool-XXXXXX";
  // The file is created only to reserve a unique name. The descriptor is closed at once, since the
  // process is given the path.
  int fd = ::mkstemp(tmpl);
  if (fd < 0) throw EDesktopAssociationError(Format("Cannot run \"%s\": %s", {AnsiString(name), SysErrorMessage(errno)}));
  ::close(fd);
  AnsiString output = FromNativePath(tmpl);
  // Declared before the process, so on leaving, by return or by exception, the process object is
  // destroyed first and the file removed after it.
  ScopeGuard removeOutput([&] { ::unlink(tmpl); });
  TProcess process;
  if (!process.Start(program, {folder}, "", output, false))
    throw EDesktopAssociationError(Format("Cannot run \"%s\": %s", {AnsiString(name), process.Error()}));
  if (!process.WaitFor(kToolMilliseconds)) {
    process.Kill();
    // The second wait lets the killed process end before its output file is removed on the way
    // out.
    process.WaitFor(-1);
    throw EDesktopAssociationError(Format("\"%s\" did not finish", {AnsiString(name)}));
  }
  if (process.ExitCode() != 0) {
    // The tool's output only adds to the message. When it cannot be read, the error still goes out
    // with the exit status.
    AnsiString said;
    try {
      said = Trim(ReadFileBytes(output, kDataReadLimit));
    } catch (const Exception&) {
    }
    throw EDesktopAssociationError(Format("\"%s %s\" failed with status %d%s",
                                          {AnsiString(name), folder, process.ExitCode(),
                                           said.empty() ? AnsiString() : ": " + said}));
  }
}

// A desktop entry's string value: the escapes of the format (a line break
// or a tab in a path would otherwise end or change the entry's line).
AnsiString EntryString(const AnsiString& s) {
  // The backslash is escaped as well, or a path that holds a backslash followed by "n" would be
  // read back as a line break.
  AnsiString out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

// One argument of an Exec line: quoted when it holds a reserved character,
// "%" doubled.
AnsiString ExecArgument(const std::string& arg) {
  // Inside the quotes only the quote, backquote, "$" and backslash get a backslash: /opt/my app
  // becomes "/opt/my app", and /opt/a$b becomes "/opt/a\$b". A "%" alone does not call for quotes,
  // so a%b becomes a%%b.
  static const std::string_view kReserved = " \t\"'\\><~|&;$*?#()`";
  bool quote = arg.find_first_of(kReserved) != std::string::npos;
  AnsiString out;
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  return quote ? "\"" + out + "\"" : out;
}

// The MIME types listed in a desktop entry's MimeType key.
std::vector<std::string> EntryMimeTypes(std::string_view entry) {
  size_t start = 0;
  bool inEntry = false;
  while (start < entry.size()) {
    size_t nl = entry.find('\n', start);
    if (nl == std::string_view::npos) nl = entry.size();
    std::string_view line = entry.substr(start, nl - start);
    start = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Other groups of the file may hold keys of the same name, so only lines under [Desktop Entry]
    // count, and the first match ends the search. 9 is the length of "MimeType=".
    if (!line.empty() && line.front() == '[') inEntry = line == "[Desktop Entry]";
    else if (inEntry && line.substr(0, 9) == "MimeType=") return SplitDesktopIds(line.substr(9));
  }
  return {};
}

// The icon for the entry: our picture beside the program when it is there
// (an absolute path works wherever the program is installed), else the
// icon theme's name.
AnsiString IconFor(const AnsiString& program, const AnsiString& appName) {
  AnsiString dir = ExtractFileDir(program);
  AnsiString base = AnsiLowerCase(appName);
  // The .svg is tried first and wins when both pictures exist.
  for (const char* ext : {".svg", ".png"}) {
    AnsiString candidate = JoinPath(JoinPath(dir, "icons"), base + ext);
    if (FileExists(candidate)) return ToNativePath(candidate);
  }
  return base;
}

// The whole entry is written anew, so mimeTypes must also hold the types the old entry had, or
// they are lost. The Exec value skips EntryString here because DesktopExecLine has applied it
// already; a second pass would double the backslashes again.
void WriteDesktopEntry(const AnsiString& appName, const AnsiString& program,
                       const std::vector<std::string>& mimeTypes) {
  std::string types;
  for (const std::string& t : mimeTypes) types += t + ";";
  AnsiString entry = "[Desktop Entry]\n"
                     "Type=Application\n"
                     "Name=" + EntryString(appName) + "\n"
                     "GenericName=Text Editor\n"
                     "Exec=" + DesktopExecLine(program) + "\n"
                     "Icon=" + EntryString(IconFor(program, appName)) + "\n"
                     "Terminal=false\n"
                     "Categories=Utility;TextEditor;\n"
                     "MimeType=" + types + "\n";
  Write(DesktopFile(appName), entry);
}

// ext and type go into the XML without escaping. This relies on DesktopExtensionAcceptable, which
// lets no "<", "&" or quote through.
AnsiString OwnPackage(const AnsiString& ext, const AnsiString& type) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + type + "\">\n"
         "    <comment>" + AnsiUpperCase(ext) + " file</comment>\n"
         "    <sub-class-of type=\"text/plain\"/>\n"
         "    <glob pattern=\"*." + ext + "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// The raising form of the check, for the calls that change files; the queries answer with an empty
// type or false instead.
void CheckExtension(const AnsiString& ext) {
  AnsiString why;
  if (!DesktopExtensionAcceptable(ext, why)) throw EDesktopAssociationError(why);
}

}  // namespace

bool DesktopExtensionAcceptable(const AnsiString& Ext, AnsiString& Why) {
  if (Ext.empty()) {
    Why = "The extension is empty";
    return false;
  }
  for (char c : Ext) {
    // The ranges are spelled out so the result does not depend on the locale. The accepted
    // characters need no escaping in a file name, in XML or in a glob.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '+' || c == '.';
    if (!ok) {
      Why = Format("The extension \"%s\" holds a character a file type cannot have", {Ext});
      return false;
    }
  }
  // "tar.gz" passes, ".php" and "php." do not. front() and back() are valid because the empty case
  // has returned above.
  if (Ext.front() == '.' || Ext.back() == '.') {
    Why = Format("The extension \"%s\" starts or ends with a dot", {Ext});
    return false;
  }
  return true;
}

AnsiString DesktopMimeTypeOfExtension(const AnsiString& Ext) {
  AnsiString why;
  if (!DesktopExtensionAcceptable(Ext, why)) return {};
  // The user's folder comes first, and a later folder must have a strictly greater weight to
  // replace its answer: at 50 against 50 the user's type stays, at 50 against 60 the system's
  // wins.
  std::vector<AnsiString> dirs{DataHome()};
  for (AnsiString& d : DataDirs()) dirs.push_back(std::move(d));
  AnsiString best;
  int bestWeight = -1;
  for (const AnsiString& dir : dirs) {
    AnsiString globs;
    try {
      globs = ReadIfExists(JoinPath(JoinPath(dir, "mime"), "globs2"));
    } catch (const Exception&) {
      continue;  // an unreadable database is one that knows nothing
    }
    int weight = -1;
    std::string type = MimeTypeOfGlob(globs, Ext, weight);
    if (!type.empty() && weight > bestWeight) {
      best = type;
      bestWeight = weight;
    }
  }
  return best;
}

bool DesktopIsAssociated(const AnsiString& Ext, const AnsiString& AppName) {
  AnsiString type = DesktopMimeTypeOfExtension(Ext);
  if (type.empty()) return false;
  AnsiString list;
  try {
    list = ReadIfExists(MimeAppsFile());
  } catch (const Exception&) {
    // A list that cannot be read counts as not associated, so this query does not raise for it.
    return false;
  }
  return TMimeAppsList(list).IsDefault(type, DesktopId(AppName));
}

void DesktopAssociate(const AnsiString& Ext, const AnsiString& AppName, const AnsiString& Program) {
  CheckExtension(Ext);
  if (Program.empty() || Program.front() != '/')
    throw EDesktopAssociationError(Format("The program \"%s\" is not a full path", {Program}));
  // The cast matters where char is signed: the bytes of a non-ASCII character would be negative
  // there, and so be taken for control characters.
  for (char c : Program)
    if (static_cast<unsigned char>(c) < ' ')
      throw EDesktopAssociationError(Format("The program's path \"%s\" holds a control character", {Program}));

  // Read everything first: a file that cannot be read is not overwritten.
  const AnsiString listFile = MimeAppsFile();
  const AnsiString oldList = ReadIfExists(listFile);
  const AnsiString oldEntry = ReadIfExists(DesktopFile(AppName));

  AnsiString type = DesktopMimeTypeOfExtension(Ext);
  if (type.empty()) {
    // "Foo" gets the type text/x-vellumar-foo.
    type = kOwnTypePrefix + AnsiLowerCase(Ext);
    const AnsiString package = PackageFile(Ext, AppName);
    Write(package, OwnPackage(Ext, type));
    try {
      // The tool is required here: until it has rebuilt globs2, later calls find no type for the
      // extension. When it fails, the package is deleted again, so no package stays behind that
      // the database does not reflect.
      RunTool("update-mime-database", UserMimeFolder(), true);
    } catch (const Exception&) {
      DeleteFile(package);
      throw;
    }
  }

  // Types from earlier associations are carried over, and a type already present is not added
  // twice. The entry is written in either case, which brings the program's path and the icon up to
  // date.
  std::vector<std::string> types = EntryMimeTypes(oldEntry);
  if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  WriteDesktopEntry(AppName, Program, types);

  TMimeAppsList list(oldList);
  list.SetDefault(type, DesktopId(AppName));
  // A list that already says what is wanted is not written again.
  if (list.Bytes() != oldList || !FileExists(listFile)) Write(listFile, list.Bytes());

  // This tool only refreshes a cache, so it may be missing. The association is already written by
  // now, and an error from the tool does not undo it.
  RunTool("update-desktop-database", ExtractFileDir(DesktopFile(AppName)), false);
}

bool DesktopDissociate(const AnsiString& Ext, const AnsiString& AppName) {
  CheckExtension(Ext);
  // The type has to be looked up before the package is deleted below, because it may come from
  // that very package.
  const AnsiString type = DesktopMimeTypeOfExtension(Ext);
  if (type.empty()) return false;
  const AnsiString listFile = MimeAppsFile();
  const AnsiString oldList = ReadIfExists(listFile);
  TMimeAppsList list(oldList);
  // Only the first application of the type counts as associated; standing further back in the list
  // gives false, before anything is written.
  if (!list.IsDefault(type, DesktopId(AppName))) return false;
  list.Remove(type, DesktopId(AppName));
  Write(listFile, list.Bytes());

  const AnsiString entryFile = DesktopFile(AppName);
  AnsiString entry = ReadIfExists(entryFile);
  std::vector<std::string> types = EntryMimeTypes(entry);
  // The leading line break makes the key match only at the start of a line. The pattern has 10
  // characters: with at = 20 the value starts at 30, and "a;b;" there ends at 34.
  const size_t at = entry.find("\nMimeType=");
  if (at != AnsiString::npos && std::find(types.begin(), types.end(), type) != types.end()) {
    types.erase(std::remove(types.begin(), types.end(), type), types.end());
    std::string joined;
    for (const std::string& t : types) joined += t + ";";
    // Only the MimeType line changes; the rest of the entry stays.
    const size_t start = at + 10;
    size_t end = entry.find('\n', start);
    if (end == AnsiString::npos) end = entry.size();
    if (end > start && entry[end - 1] == '\r') --end;
    entry.replace(start, end - start, joined);
    Write(entryFile, entry);
  }

  const AnsiString package = PackageFile(Ext, AppName);
  // A package exists only when the extension had no type of its own at association time. Its
  // removal needs the database rebuilt, or globs2 would go on naming the type.
  if (FileExists(package)) {
    if (!DeleteFile(package))
      throw EDesktopAssociationError(Format("Cannot delete \"%s\": %s", {package, SysErrorMessage(errno)}));
    RunTool("update-mime-database", UserMimeFolder(), true);
  }
  if (DirectoryExists(ExtractFileDir(entryFile))) RunTool("update-desktop-database", ExtractFileDir(entryFile), false);
  return true;
}

AnsiString DesktopProgramOfCommand(const AnsiString& Command) {
  AnsiString c = TrimLeft(Command);
  if (c.empty()) return {};
  if (c.front() == '"') {
    // The path runs to the next quote, with no escapes inside; an unclosed quote gives an empty
    // result.
    size_t close = c.find('"', 1);
    return close == AnsiString::npos ? AnsiString() : c.substr(1, close - 1);
  }
  // Without a blank, find gives npos and substr returns the whole command.
  return c.substr(0, c.find(' '));
}

std::string DesktopEntryString(std::string_view Raw) {
  std::string out;
  for (std::size_t i = 0; i < Raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (Raw[i] != '\\' || i + 1 == Raw.size()) {
      out += Raw[i];
      continue;
    }
    switch (Raw[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:
        // Both characters are kept, so \$ reaches SplitDesktopExec unchanged.
        out += '\\';
        out += Raw[i];
        break;
    }
  }
  return out;
}

std::string DesktopExecLine(const AnsiString& Program) {
  // Exec quoting goes first and the file's escapes over it, so reading must undo them in reverse:
  // DesktopEntryString, then SplitDesktopExec. A single backslash in the path becomes two by the
  // first step and four in the file. " %F" is added last, so its "%" is not doubled.
  return EntryString(ExecArgument(ToNativePath(Program))) + " %F";
}

bool SplitDesktopExec(std::string_view Exec, std::vector<TDesktopExecArg>& Args) {
  // On a false return Args may still hold the arguments read before the error.
  Args.clear();
  const std::string_view e = Exec;
  for (std::size_t i = 0; i < e.size();) {
    if (e[i] == ' ' || e[i] == '\t') {
      ++i;
      continue;
    }
    TDesktopExecArg a;
    // Quoted and plain pieces without a blank between them join into one argument: a"b c"d gives
    // the text ab cd with Quoted set. "%%" is not reduced here.
    while (i < e.size() && e[i] != ' ' && e[i] != '\t') {
      if (e[i] == '"') {
        a.Quoted = true;
        ++i;
        bool closed = false;
        while (i < e.size()) {
          if (e[i] == '"') {
            closed = true;
            ++i;
            break;
          }
          if (e[i] == '\\') {
            if (i + 1 >= e.size()) return false;
            const char n = e[i + 1];
            if (n != '"' && n != '`' && n != '$' && n != '\\') return false;
            a.Text += n;
            i += 2;
            continue;
          }
          a.Text += e[i++];
        }
        if (!closed) return false;
        continue;
      }
      if (e[i] == '\\') {
        if (i + 1 >= e.size()) return false;
        a.Text += e[i + 1];
        i += 2;
        continue;
      }
      a.Text += e[i++];
    }
    // A bare "" also arrives here, as an argument with empty text and Quoted set.
    Args.push_back(std::move(a));
  }
  return true;
}
