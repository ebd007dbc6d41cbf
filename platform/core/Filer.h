#pragma once
// The class library's filer: stored properties written to and read from a
// property stream. An object declares what it stores in DefineProperties;
// TWriter::WriteProperties and TReader::ReadProperties walk those
// declarations, so a component's stored state round-trips through a stream.
//
// Stream format: the signature "TPF0", then values, each led by one type byte
// (below); a property is its name (a short string) followed by its value; a
// property list ends with vaNull.

#include <functional>

#include "platform/core/Classes.h"

class TReader;
class TWriter;

enum class TValueType : Byte {
  vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
  vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
  vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
  vaUTF8String = 20,
};

class TFiler : public TObject {
public:
  using TReaderProc = std::function<void(TReader& Reader)>;
  using TWriterProc = std::function<void(TWriter& Writer)>;
  using TStreamProc = std::function<void(TStream& Stream)>;

  explicit TFiler(TStream& Stream) : stream_(Stream) {}

  // The object the stored one inherits from; a property whose value equals
  // the ancestor's is not written.
  TPersistent* Ancestor() const { return ancestor_; }
  void SetAncestor(TPersistent* a) { ancestor_ = a; }
  // The stream read or written (a reader that gives up on a value can go
  // back to where it began and skip it).
  TStream& Stream() const { return stream_; }

  // HasData tells a writer whether to write the property at all.
  virtual void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                              bool HasData) = 0;
  virtual void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData,
                                    TStreamProc WriteData, bool HasData) = 0;

protected:
  TStream& stream_;

private:
  TPersistent* ancestor_ = nullptr;
};

class TWriter : public TFiler {
public:
  using TFiler::TFiler;

  void WriteSignature();
  void WriteListBegin();
  void WriteListEnd();
  void WriteInteger(Int64 Value);
  void WriteBoolean(bool Value);
  void WriteString(const AnsiString& Value);
  // vaWString: a 4-byte count of characters, then the UTF-16 characters.
  void WriteWideString(const WideString& Value);
  void WriteIdent(const AnsiString& Ident);
  void WriteFloat(double Value);
  void WriteBinary(std::string_view Data);
  // Writes each item's defined properties: vaCollection, then per item a
  // vaList of properties closed by vaNull, then vaNull.
  void WriteCollection(TCollection* Value);
  // Writes the defined properties of Instance, then vaNull.
  void WriteProperties(TPersistent* Instance);
  void WritePropName(const AnsiString& Name);

  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

private:
  void WriteValue(TValueType v);
  void WriteShortStr(const AnsiString& s);
};

// Raises EReadError "Invalid property value" where the stream holds another
// kind of value than asked for, "Stream read error" where it ends early, and
// "Property %s does not exist" for a stored property nobody defines.
class TReader : public TFiler {
public:
  using TFiler::TFiler;

  void ReadSignature();
  void ReadListBegin();
  void ReadListEnd();
  bool EndOfList();
  TValueType NextValue();
  Int64 ReadInteger();
  bool ReadBoolean();
  AnsiString ReadString();
  // A wide string from vaWString, or a 1251 string (vaString, vaLString)
  // widened, or vaUTF8String; any other value is "Invalid property value".
  WideString ReadWideString();
  AnsiString ReadIdent();
  double ReadFloat();
  AnsiString ReadBinary();
  void ReadCollection(TCollection* Value);
  void ReadProperties(TPersistent* Instance);
  AnsiString ReadPropName();
  // Skips one value of any kind.
  void SkipValue();

  void DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;

private:
  TValueType ReadValue();
  AnsiString ReadShortStr();
  [[noreturn]] static void PropValueError();
  AnsiString pending_;   // the property being read by ReadProperties
  bool handled_ = false; // whether a definition took it
};
