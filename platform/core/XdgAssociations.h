#pragma once
// File associations on the Linux desktop, kept in the user's freedesktop
// files:
//   $XDG_CONFIG_HOME/mimeapps.list           the default application of a MIME type
//   $XDG_DATA_HOME/applications/<id>.desktop the application's desktop entry
//   $XDG_DATA_HOME/mime/packages/<id>-<ext>.xml a glob for an extension the
//                                            MIME database does not know
// ($XDG_CONFIG_HOME defaults to ~/.config, $XDG_DATA_HOME to ~/.local/share,
// $XDG_DATA_DIRS to /usr/local/share:/usr/share). The application is named by
// its display name ("Vellumar"); its desktop entry id is the name in lower
// case + ".desktop".
//
// Every file is written the safe way (a failure leaves the old file whole);
// mimeapps.list keeps every line the change does not need byte for byte.
// After a change the MIME database (update-mime-database) and the desktop
// entries' cache (update-desktop-database, when installed) are brought up to
// date. Failures raise EDesktopAssociationError naming the file or the tool
// and the reason.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SysUtils.h"

VELLUMAR_EXCEPTION(EDesktopAssociationError, Exception);

// An extension ("php", without the dot) that can be associated: ASCII
// letters, digits and "-", "_", "+", ".", not starting or ending with ".";
// false with the reason otherwise (blanks, "/", wildcards, other bytes).
bool DesktopExtensionAcceptable(const AnsiString& Ext, AnsiString& Why);

// The MIME type the user's and the system's MIME databases give files with
// the extension (a simple glob "*.ext"); empty when none does.
AnsiString DesktopMimeTypeOfExtension(const AnsiString& Ext);

// True when mimeapps.list names the application's desktop entry as the
// default application of the extension's MIME type. False for an extension
// that cannot be associated or has no type.
bool DesktopIsAssociated(const AnsiString& Ext, const AnsiString& AppName);

// Makes the application the default for the extension: writes its desktop
// entry (Exec=<Program> %F, our icon, the MIME types it is associated with),
// a MIME package with a glob when the extension has no type yet, and the
// default in mimeapps.list. Program is the program's full path.
void DesktopAssociate(const AnsiString& Ext, const AnsiString& AppName, const AnsiString& Program);

// Takes the application off the extension's MIME type in mimeapps.list and
// out of its desktop entry's types, and removes our MIME package of the
// extension. False (and nothing written) when it was not associated.
bool DesktopDissociate(const AnsiString& Ext, const AnsiString& AppName);

// The program's path in a command line "\"<path>\" \"%1\"" (or an unquoted
// path up to the first blank); empty when there is none.
AnsiString DesktopProgramOfCommand(const AnsiString& Command);

// Desktop entries' values by the format's rules, read and written alike.
// A value as the file holds it with the key file's escapes resolved ("\s"
// a blank, "\n", "\t", "\r", "\\" one backslash); any other escape is
// kept as written (an Exec line's own rules read it next).
std::string DesktopEntryString(std::string_view Raw);
// The Exec value our desktop entry holds for Program, as written into the
// file: the program's path quoted by the Exec rules where it needs it, the
// key file's escapes over that, and " %F".
std::string DesktopExecLine(const AnsiString& Program);
// One argument of an Exec value (DesktopEntryString applied): its text with
// the quoting undone, and whether it was quoted (a quoted argument holds
// no field code).
struct TDesktopExecArg {
  std::string Text;
  bool Quoted = false;
};
// Splits an Exec value into its arguments: blanks and tabs part them;
// "..." holds blanks, and \" \` \$ \\ stand for the character inside it;
// outside quotes a backslash takes the next character as it is. False for
// an unclosed quote, a bad escape inside quotes, or a backslash at the end.
bool SplitDesktopExec(std::string_view Exec, std::vector<TDesktopExecArg>& Args);
