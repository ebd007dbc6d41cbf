#pragma once
// The registry: a per-user store of keys and typed values kept in one file.
//
// Keys form a tree under the root keys; names of keys and values compare
// without regard to case (1251 letters included). The store file is
// VELLUMAR_REGISTRY from the environment when set, else "registry.dat" in
// the user's configuration folder. Every TRegistry of the process shares one
// copy of the store, read again whenever the file changed on disk, and every
// change saves the whole file the safe way (a temporary file renamed over
// it). A store file that exists but cannot be read whole (unreadable, not
// a store, or holding a key deeper than 512 levels) is never overwritten:
// changes to it fail, and their messages say why. Keys deeper than 512
// levels cannot be created.
//
// One key is not kept in the store but shown from the desktop's file
// associations (platform/core/XdgAssociations.h): the program's verb on a
// file type, HKEY_CLASSES_ROOT\<ext>file\shell\Vellumar, with its sub-key
// "Command". It exists while the user's mimeapps.list makes us the default
// application of the extension's MIME type; writing the default value of
// "Command" (the program's quoted path and "%1") makes the association, and
// deleting either key takes it away (an unchanged desktop answers false).
// A failure to change the desktop's files raises ERegistryException ("Failed
// to set data for '%s'", "Failed to delete key %s") with the reason, and
// leaves those files as they were. The values written to these keys are
// kept in the store as written.

#include "platform/core/Classes.h"

using HKEY = Cardinal;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// Access rights. A key opened without KEY_SET_VALUE (or with
// OpenKeyReadOnly) refuses writes of values.
enum : Cardinal {
  KEY_QUERY_VALUE = 0x0001,
  KEY_SET_VALUE = 0x0002,
  KEY_CREATE_SUB_KEY = 0x0004,
  KEY_ENUMERATE_SUB_KEYS = 0x0008,
  KEY_NOTIFY = 0x0010,
  KEY_CREATE_LINK = 0x0020,
  KEY_READ = 0x20019,
  KEY_WRITE = 0x20006,
  KEY_EXECUTE = 0x20019,
  KEY_ALL_ACCESS = 0xF003F,
};

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };
using enum TRegDataType;

struct TRegDataInfo {
  TRegDataType RegData = TRegDataType::rdUnknown;
  // Bytes of the data; a string counts its terminating zero, as stored.
  int DataSize = 0;
};

class TRegistry : public TObject {
public:
  TRegistry();
  explicit TRegistry(Cardinal AAccess);
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // HKEY_CURRENT_USER unless set; changing it closes the current key.
  HKEY RootKey() const { return rootKey_; }
  void SetRootKey(HKEY Value);
  // Rights asked for by OpenKey; KEY_ALL_ACCESS unless set.
  Cardinal Access() const { return access_; }
  void SetAccess(Cardinal Value) { access_ = Value; }

  // Path of the current key below the root, without a leading "\"; empty
  // when no key is open or the root itself is.
  const AnsiString& CurrentPath() const { return currentPath_; }
  // True while a key is open.
  bool HasCurrentKey() const { return open_; }

  // Key is relative to the current key, or to the root when it starts with
  // "\" or no key is open. With CanCreate the missing keys of the path are
  // created. On success the key becomes the current key.
  bool OpenKey(const AnsiString& Key, bool CanCreate);
  // Opens an existing key for reading only; this key refuses writes, the
  // Access of the object is unchanged.
  bool OpenKeyReadOnly(const AnsiString& Key);
  void CloseKey();
  // Creates the key (and its missing parents) without opening it; false when
  // it exists already. Raises ERegistryException "Failed to create key %s"
  // when it cannot be created, followed by the reason when one is known.
  bool CreateKey(const AnsiString& Key);
  // Deletes the key with all its sub-keys and values; false when it does not
  // exist or cannot be deleted. Root keys cannot be deleted.
  bool DeleteKey(const AnsiString& Key);
  bool KeyExists(const AnsiString& Key);
  bool HasSubKeys();

  bool ValueExists(const AnsiString& Name);
  bool DeleteValue(const AnsiString& Name);
  // Names of the current key's sub-keys (in name order) and values (in the
  // order they were created); Strings is cleared first.
  void GetKeyNames(TStrings* Strings);
  void GetValueNames(TStrings* Strings);
  bool GetDataInfo(const AnsiString& ValueName, TRegDataInfo& Value);
  // -1 when the value does not exist.
  int GetDataSize(const AnsiString& ValueName);
  // rdUnknown when the value does not exist.
  TRegDataType GetDataType(const AnsiString& ValueName);

  // Values. An empty name stands for the key's default value.
  // Reading a missing value raises ERegistryException "Failed to get data
  // for '%s'" (a string or binary read answers "" or 0 instead); a value of
  // another type raises "Invalid data type for '%s'"; a write that fails
  // raises "Failed to set data for '%s'", followed by the reason when the
  // store could not be read or saved.
  AnsiString ReadString(const AnsiString& Name);
  void WriteString(const AnsiString& Name, const AnsiString& Value);
  void WriteExpandString(const AnsiString& Name, const AnsiString& Value);
  int ReadInteger(const AnsiString& Name);
  void WriteInteger(const AnsiString& Name, int Value);
  bool ReadBool(const AnsiString& Name);
  void WriteBool(const AnsiString& Name, bool Value);
  // Copies the binary value into Buffer and answers its size; 0 when it does
  // not exist; "Invalid data type for '%s'" when it is not binary or larger
  // than BufSize.
  int ReadBinaryData(const AnsiString& Name, void* Buffer, int BufSize);
  void WriteBinaryData(const AnsiString& Name, const void* Buffer, int BufSize);

  // The file that holds the store.
  static AnsiString StoreFileName();

private:
  bool Open(const AnsiString& Key, bool CanCreate, bool ReadOnly);
  void PutData(const AnsiString& Name, TRegDataType Type, std::string_view Data);

  HKEY rootKey_ = HKEY_CURRENT_USER;
  Cardinal access_ = KEY_ALL_ACCESS;
  bool open_ = false;
  bool writable_ = false;
  AnsiString currentPath_;
};
