#pragma once
// Exceptions, string and number routines, file names and files, dates.

#include <exception>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

// ---------------------------------------------------------------------------
// Exceptions

class Exception : public std::exception {
public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const { return message_; }
  void SetMessage(const AnsiString& m) { message_ = m; }
  const char* what() const noexcept override { return message_.c_str(); }
  // The exception's class name ("EListError").
  AnsiString ClassName() const;

private:
  AnsiString message_;
};

#define VELLUMAR_EXCEPTION(Name, Parent)                 \
  class Name : public Parent {                           \
  public:                                                \
    using Parent::Parent;                                \
  }

VELLUMAR_EXCEPTION(EAbort, Exception);
VELLUMAR_EXCEPTION(EConvertError, Exception);
VELLUMAR_EXCEPTION(EListError, Exception);
VELLUMAR_EXCEPTION(EStringListError, Exception);
VELLUMAR_EXCEPTION(EInvalidOperation, Exception);
VELLUMAR_EXCEPTION(EInvalidArgument, Exception);
VELLUMAR_EXCEPTION(EOutOfResources, Exception);
VELLUMAR_EXCEPTION(EAssertionFailed, Exception);
VELLUMAR_EXCEPTION(EOSError, Exception);
VELLUMAR_EXCEPTION(EStreamError, Exception);
VELLUMAR_EXCEPTION(EFileStreamError, EStreamError);
VELLUMAR_EXCEPTION(EFOpenError, EFileStreamError);
VELLUMAR_EXCEPTION(EFCreateError, EFileStreamError);
VELLUMAR_EXCEPTION(EReadError, EStreamError);
VELLUMAR_EXCEPTION(EWriteError, EStreamError);
VELLUMAR_EXCEPTION(EFilerError, EStreamError);
VELLUMAR_EXCEPTION(EIniFileException, Exception);
VELLUMAR_EXCEPTION(ERegistryException, Exception);

// Raises EAbort with "Operation aborted": a silent exception that ends the
// current handler without a message.
[[noreturn]] void Abort();

// An assertion that stays on in release builds and raises EAssertionFailed
// with the file and line.
#define VASSERT(cond)                                               \
  do {                                                              \
    if (!(cond)) ::AssertFailed(#cond, __FILE__, __LINE__);         \
  } while (0)
[[noreturn]] void AssertFailed(const char* expr, const char* file, int line);

// ---------------------------------------------------------------------------
// Format

// One argument of Format, like the class library's open array of constants.
struct TVarRec {
  enum class Kind { Int, Float, Str, Char, Pointer } kind;
  Int64 i = 0;
  double f = 0;
  AnsiString s;
  const void* p = nullptr;

  TVarRec(int v) : kind(Kind::Int), i(v) {}
  TVarRec(long v) : kind(Kind::Int), i(v) {}
  TVarRec(long long v) : kind(Kind::Int), i(v) {}
  TVarRec(unsigned v) : kind(Kind::Int), i(v) {}
  TVarRec(unsigned long v) : kind(Kind::Int), i(static_cast<Int64>(v)) {}
  TVarRec(unsigned long long v) : kind(Kind::Int), i(static_cast<Int64>(v)) {}
  TVarRec(double v) : kind(Kind::Float), f(v) {}
  TVarRec(char c) : kind(Kind::Char), s(1, c) {}
  TVarRec(const char* v) : kind(Kind::Str), s(v ? v : "") {}
  TVarRec(const AnsiString& v) : kind(Kind::Str), s(v) {}
  TVarRec(std::string_view v) : kind(Kind::Str), s(v) {}
  TVarRec(const void* v) : kind(Kind::Pointer), p(v) {}
};

// The class library's Format: %d %u %x %X %s %c %e %f %g %n %m %p %%, with
// optional "index:", "-", width and ".precision" (each may be "*").
// A mismatch of format and arguments raises EConvertError
// "Format '%s' invalid or incompatible with argument".
AnsiString Format(std::string_view fmt, std::initializer_list<TVarRec> args);
AnsiString Format(std::string_view fmt, const std::vector<TVarRec>& args);

// ---------------------------------------------------------------------------
// Numbers

AnsiString IntToStr(Int64 value);
AnsiString IntToHex(Int64 value, int digits);
// Decimal with optional sign, or hexadecimal after "$" or "0x"; surrounding
// blanks allowed. Raises EConvertError "'%s' is not a valid integer value".
int StrToInt(const AnsiString& s);
Int64 StrToInt64(const AnsiString& s);
int StrToIntDef(const AnsiString& s, int def);
bool TryStrToInt(const AnsiString& s, int& value);
bool TryStrToInt64(const AnsiString& s, Int64& value);
AnsiString FloatToStr(double value);

// Numbers with the separators of FormatSettings().
// The pattern of FormatFloat: up to three sections split by ";" (positive,
// negative, zero); "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal separator's place, "," (anywhere before it)
// thousands separated, "quoted" or 'quoted' text and any other character
// copied. The negative section is written
// without a minus sign; an empty one falls back on the positive section with
// a minus. An empty pattern gives the general format.
AnsiString FormatFloat(const AnsiString& format, long double value);
// ffFixed: fixed-point, Digits (0..18) after the separator; values of more
// than Precision (2..18) significant integer digits come out in exponent form.
enum class TFloatFormat { ffFixed };
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
// A number with optional sign, the decimal separator, and an exponent;
// surrounding blanks allowed. Raises EConvertError
// "'%s' is not a valid floating point value".
long double StrToFloat(const AnsiString& s);
bool TryStrToFloat(const AnsiString& s, long double& value);
// Rounds to the nearest integer, halves to the even one; a value beyond the
// 64-bit range is clamped to it.
Int64 RoundToEven(long double value);
// "True"/"False"; StrToBool also takes numbers (non-zero is True).
AnsiString BoolToStr(bool value, bool useBoolStrs = true);
bool StrToBool(const AnsiString& s);
bool StrToBoolDef(const AnsiString& s, bool def);

// ---------------------------------------------------------------------------
// Strings. Positions are 1-based as in the class library.

// 1-based position of sub in s, 0 when absent.
int Pos(std::string_view sub, std::string_view s);
int PosEx(std::string_view sub, std::string_view s, int offset);
// Count characters from the 1-based index; out-of-range parts are cut.
AnsiString Copy(const AnsiString& s, int index, int count);
void Delete(AnsiString& s, int index, int count);
void Insert(const AnsiString& sub, AnsiString& s, int index);
AnsiString StringOfChar(char c, int count);

// Blanks and control characters (code below 33) are trimmed.
AnsiString Trim(const AnsiString& s);
AnsiString TrimLeft(const AnsiString& s);
AnsiString TrimRight(const AnsiString& s);

// ASCII-only case routines and comparisons.
AnsiString UpperCase(const AnsiString& s);
AnsiString LowerCase(const AnsiString& s);
int CompareStr(const AnsiString& a, const AnsiString& b);
int CompareText(const AnsiString& a, const AnsiString& b);
bool SameText(const AnsiString& a, const AnsiString& b);

// Locale (1251) case routines and comparisons, letters include Cyrillic.
AnsiString AnsiUpperCase(const AnsiString& s);
AnsiString AnsiLowerCase(const AnsiString& s);
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
bool AnsiSameText(const AnsiString& a, const AnsiString& b);
bool AnsiSameStr(const AnsiString& a, const AnsiString& b);
int AnsiPos(const AnsiString& sub, const AnsiString& s);

AnsiString QuotedStr(const AnsiString& s);
AnsiString AnsiQuotedStr(const AnsiString& s, char quote);
// Removes the quotes and undoubles inner ones; a string that does not start
// with the quote comes back unchanged.
AnsiString AnsiDequotedStr(const AnsiString& s, char quote);
// Reads a quoted string at p (p advances past it); see TStrings::DelimitedText.
AnsiString AnsiExtractQuotedStr(const char*& p, const char* end, char quote);

enum class TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag>;
AnsiString StringReplace(const AnsiString& s, const AnsiString& oldPattern,
                         const AnsiString& newPattern, TReplaceFlags flags);

// Splits at CR LF, CR or LF. Used by message texts and the like.
AnsiString AdjustLineBreaks(const AnsiString& s);
// Every line break (CR LF, LF CR, a lone CR or LF) as one lineBreak.
AnsiString UnifyLineBreaks(const AnsiString& s, const AnsiString& lineBreak);

// ---------------------------------------------------------------------------
// File names. Both "\" and "/" separate folders; names are 1251.

constexpr char PathDelim = '/';
bool IsPathDelimiter(const AnsiString& s, int index);
AnsiString IncludeTrailingPathDelimiter(const AnsiString& s);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s);
AnsiString ExtractFilePath(const AnsiString& fileName);   // with trailing delimiter
AnsiString ExtractFileDir(const AnsiString& fileName);    // without
AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);    // with the dot
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& ext);
AnsiString ExpandFileName(const AnsiString& fileName);
// Joins a folder and a relative name ("Patterns\AComplete.dci") with "/".
AnsiString JoinPath(const AnsiString& folder, const AnsiString& relative);

// The file system's name (UTF-8, "/" separators) for a 1251 name, and back.
// A character that 1251 cannot hold, and a backslash inside a name (which the
// 1251 form reads as a separator), is kept as the byte 0x98 followed by six
// hexadecimal digits of its code point, so every name survives the round trip.
std::string ToNativePath(const AnsiString& fileName);
AnsiString FromNativePath(const std::string& nativeName);

bool FileExists(const AnsiString& fileName);
bool DirectoryExists(const AnsiString& dir);
bool ForceDirectories(const AnsiString& dir);
bool CreateDir(const AnsiString& dir);
bool RemoveDir(const AnsiString& dir);
bool DeleteFile(const AnsiString& fileName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);
Int64 FileSize(const AnsiString& fileName);  // -1 when missing
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& dir);
// The folder that holds the running program, with a trailing delimiter.
AnsiString ExeDir();
// The running program's path from the system's link to it (native bytes).
// A program whose file was replaced while it runs (rebuilt, upgraded) is
// linked to as the old file's name with " (deleted)" after it: the path is
// then the name it was started under, which now holds its successor.
std::string ProgramPathOfLink(const std::string& link);
// ParamStr(0) is the running program's path (ProgramPathOfLink).
AnsiString ParamStr(int index);
int ParamCount();
void SetCommandLine(int argc, char** argv);
// The user's configuration folder for this program (created on demand):
// $XDG_CONFIG_HOME/vellumar, else <home>/.config/vellumar. Without a home
// folder it is a folder inside UserTempDir, or, when even that is taken, a
// private folder made for this process alone; never a folder other users
// could have made (platform/core/UserFolders.h).
AnsiString UserConfigDir();
// Names (not paths) of the entries in dir that match a mask with * and ?
// (case-insensitive); folders only or files only.
std::vector<AnsiString> ListDirectory(const AnsiString& dir, const AnsiString& mask,
                                      bool folders);
bool MatchesMask(const AnsiString& name, const AnsiString& mask);

// The most bytes read from a file, by what the file is: a document opened
// in the editor; the program's own data (templates, snippets, patterns,
// syntax and completion lists, colour schemes); a settings file. A file
// that reports no size (the kernel's own files say 0, and some never end) is
// held to kDataReadLimit whatever it is read as.
constexpr Int64 kDocumentReadLimit = Int64{16} << 30;
constexpr Int64 kDataReadLimit = Int64{16} << 20;
constexpr Int64 kSettingsReadLimit = Int64{1} << 20;

// Reads a whole regular file; raises EFOpenError when it cannot be opened
// (a folder, a pipe or a device is refused at once) and EReadError when
// reading fails, each naming the file and the reason. With MaxSize (>= 0) a
// file larger than that raises EReadError "Cannot read file \"%s\". The
// file is too large (more than %d bytes)", before it is read when its size
// says so, else as soon as more bytes than that have been read (procfs
// reports 0). A file that reports no size is held to kDataReadLimit.
AnsiString ReadFileBytes(const AnsiString& fileName, Int64 MaxSize = -1);
// Writes a whole file the safe way: a temporary file beside the target,
// flushed and renamed over it, with the target's permissions, owner and
// group. A file with several hard links, or one in a folder the user may not
// write, is written in place after a copy is taken and restored from it on
// failure. A symbolic link is written through (a loop is an error); a file
// the user may not write is refused. Raises EFCreateError or EWriteError
// naming the file and the reason, and leaves the old file whole on failure.
void WriteFileAtomic(const AnsiString& fileName, std::string_view data);

// Text of the last error of the operating system.
AnsiString SysErrorMessage(int errorCode);

// ---------------------------------------------------------------------------
// Dates and times: days since 30 December 1899, the time as the fraction.

using TDateTime = double;

TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// Modification time of a file, -1 when it does not exist.
TDateTime FileAgeDateTime(const AnsiString& fileName);

struct TFormatSettings {
  char DateSeparator = '.';
  char TimeSeparator = ':';
  AnsiString ShortDateFormat = "dd.mm.yyyy";
  AnsiString LongTimeFormat = "hh:nn:ss";
  AnsiString ShortTimeFormat = "h:nn";
  // Numbers: the locale's decimal and thousands separators (1251 bytes; a
  // no-break space is 0xA0).
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};
// The user's locale's formats, read once from the environment's locale.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& fs);

// Specifiers: d dd m mm yy yyyy h hh n nn s ss z zzz, "/" and ":" for the
// separators, 'quoted' and "quoted" text; c = short date and long time.
AnsiString FormatDateTime(const AnsiString& format, TDateTime dt);
AnsiString DateToStr(TDateTime dt);
AnsiString TimeToStr(TDateTime dt);
AnsiString DateTimeToStr(TDateTime dt);
