/*
 * Encodes and decodes type-tagged binary values and drives objects through their DefineProperties.
 * On writing, each definition with data emits its name and then its value at once. On reading, the
 * stream leads: for each stored name the reader runs the object's DefineProperties and lets the
 * matching definition consume the value, so stored order need not match declared order. The reader
 * keeps the current name and whether a definition took it. Lists end with a zero byte that the
 * reader peeks at, so its stream must be able to seek backwards.
 */
#include "platform/core/Filer.h"

#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"

namespace {
// Spelled as four characters because a string literal would add a terminating zero that does not
// fit; the signature is written and compared as exactly four bytes.
constexpr char kSignature[4] = {'T', 'P', 'F', '0'};
}

// ---------------------------------------------------------------------------
// TWriter

void TWriter::WriteValue(TValueType v) {
  Byte b = static_cast<Byte>(v);
  stream_.WriteBuffer(&b, 1);
}

// The length takes one byte, so 255 characters is the limit, checked before anything is written.
// The error quotes at most the first 32 characters.
void TWriter::WriteShortStr(const AnsiString& s) {
  if (s.size() > 255) throw EFilerError(Format("Property name too long: %s", {s.substr(0, 32)}));
  Byte n = static_cast<Byte>(s.size());
  stream_.WriteBuffer(&n, 1);
  stream_.WriteBuffer(s.data(), n);
}

void TWriter::WriteSignature() { stream_.WriteBuffer(kSignature, 4); }
void TWriter::WriteListBegin() { WriteValue(TValueType::vaList); }
void TWriter::WriteListEnd() { WriteValue(TValueType::vaNull); }

// Picks the narrowest type that holds the value: 127 becomes vaInt8 with one byte, 128 becomes
// vaInt16 with two. ReadInteger accepts all four widths, so its caller need not know which was
// chosen. The number is copied from memory, in the machine's own byte order.
void TWriter::WriteInteger(Int64 Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(TValueType::vaInt8);
    auto v = static_cast<std::int8_t>(Value);
    stream_.WriteBuffer(&v, 1);
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(TValueType::vaInt16);
    auto v = static_cast<std::int16_t>(Value);
    stream_.WriteBuffer(&v, 2);
  } else if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteValue(TValueType::vaInt32);
    auto v = static_cast<std::int32_t>(Value);
    stream_.WriteBuffer(&v, 4);
  } else {
    WriteValue(TValueType::vaInt64);
    stream_.WriteBuffer(&Value, 8);
  }
}

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }

void TWriter::WriteString(const AnsiString& Value) {
  if (Value.size() <= 255) {
    WriteValue(TValueType::vaString);
    WriteShortStr(Value);
  } else {
    WriteValue(TValueType::vaLString);
    auto n = static_cast<std::int32_t>(Value.size());
    stream_.WriteBuffer(&n, 4);
    stream_.WriteBuffer(Value.data(), n);
  }
}

void TWriter::WriteWideString(const WideString& Value) {
  WriteValue(TValueType::vaWString);
  auto n = static_cast<std::int32_t>(Value.size());
  stream_.WriteBuffer(&n, 4);
  // Characters are split by hand, low byte first on any machine, and ReadWideString joins them the
  // same way: U+0416 is stored as the bytes 16 04.
  for (char16_t c : Value) {
    const Byte b[2] = {static_cast<Byte>(c & 0xFF), static_cast<Byte>(c >> 8)};
    stream_.WriteBuffer(b, 2);
  }
}

// The four reserved words become a bare type byte with no text. ReadIdent gives them back in one
// fixed spelling, so the case the caller used is not kept.
void TWriter::WriteIdent(const AnsiString& Ident) {
  if (SameText(Ident, "False")) {
    WriteValue(TValueType::vaFalse);
  } else if (SameText(Ident, "True")) {
    WriteValue(TValueType::vaTrue);
  } else if (SameText(Ident, "nil")) {
    WriteValue(TValueType::vaNil);
  } else if (SameText(Ident, "Null")) {
    WriteValue(TValueType::vaNull);
  } else {
    WriteValue(TValueType::vaIdent);
    WriteShortStr(Ident);
  }
}

// The 8-byte width is shared with ReadFloat and with the vaExtended case of SkipValue; the three
// must change together.
void TWriter::WriteFloat(double Value) {
  // Stored as a double; the class library's 10-byte format is not needed.
  WriteValue(TValueType::vaExtended);
  stream_.WriteBuffer(&Value, 8);
}

void TWriter::WriteBinary(std::string_view Data) {
  WriteValue(TValueType::vaBinary);
  auto n = static_cast<std::int32_t>(Data.size());
  stream_.WriteBuffer(&n, 4);
  stream_.WriteBuffer(Data.data(), n);
}

void TWriter::WriteCollection(TCollection* Value) {
  WriteValue(TValueType::vaCollection);
  if (Value) {
    for (int i = 0; i < Value->Count(); ++i) {
      WriteListBegin();
      // WriteProperties itself writes the vaNull that closes this item's list, so the loop has no
      // WriteListEnd. The one after the loop closes the collection, and a null collection is
      // stored like an empty one.
      WriteProperties(Value->Items(i));
    }
  }
  WriteListEnd();
}

void TWriter::WriteProperties(TPersistent* Instance) {
  if (Instance) Instance->DefineProperties(this);
  WriteListEnd();
}

// A name must not be empty: its length byte would be 0, which EndOfList takes for the end of the
// property list.
void TWriter::WritePropName(const AnsiString& Name) { WriteShortStr(Name); }

// WriteData must emit exactly one value, because a reader passing over a property skips one value
// per name.
void TWriter::DefineProperty(const AnsiString& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  WriteData(*this);
}

void TWriter::DefineBinaryProperty(const AnsiString& Name, TStreamProc, TStreamProc WriteData,
                                   bool HasData) {
  if (!HasData || !WriteData) return;
  WritePropName(Name);
  // The data is gathered in memory first, since WriteBinary has to put the byte count ahead of it.
  TMemoryStream m;
  WriteData(m);
  WriteBinary(m.Bytes());
}

// ---------------------------------------------------------------------------
// TReader

void TReader::PropValueError() { throw EReadError("Invalid property value"); }

TValueType TReader::ReadValue() {
  Byte b;
  stream_.ReadBuffer(&b, 1);
  // The enumerators run from 0 to vaUTF8String without a gap, so this one bound keeps unknown
  // bytes out of the cast. A type added after vaUTF8String needs the bound moved.
  if (b > static_cast<Byte>(TValueType::vaUTF8String)) PropValueError();
  return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
  TValueType v = ReadValue();
  stream_.Seek(-1, TSeekOrigin::soCurrent);
  return v;
}

AnsiString TReader::ReadShortStr() {
  Byte n;
  stream_.ReadBuffer(&n, 1);
  AnsiString s(n, '\0');
  stream_.ReadBuffer(s.data(), n);
  return s;
}

void TReader::ReadSignature() {
  char sig[4];
  stream_.ReadBuffer(sig, 4);
  if (std::memcmp(sig, kSignature, 4) != 0) throw EFilerError("Invalid stream format");
}

void TReader::ReadListBegin() {
  if (ReadValue() != TValueType::vaList) PropValueError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != TValueType::vaNull) PropValueError();
}

// The next byte may be the length of a property name rather than a value
// type, so it is compared as a plain byte.
bool TReader::EndOfList() {
  Byte b;
  stream_.ReadBuffer(&b, 1);
  stream_.Seek(-1, TSeekOrigin::soCurrent);
  return b == static_cast<Byte>(TValueType::vaNull);
}

Int64 TReader::ReadInteger() {
  switch (ReadValue()) {
    case TValueType::vaInt8: {
      std::int8_t v;
      stream_.ReadBuffer(&v, 1);
      return v;
    }
    case TValueType::vaInt16: {
      std::int16_t v;
      stream_.ReadBuffer(&v, 2);
      return v;
    }
    case TValueType::vaInt32: {
      std::int32_t v;
      stream_.ReadBuffer(&v, 4);
      return v;
    }
    case TValueType::vaInt64: {
      Int64 v;
      stream_.ReadBuffer(&v, 8);
      return v;
    }
    default:
      PropValueError();
  }
}

bool TReader::ReadBoolean() {
  switch (ReadValue()) {
    case TValueType::vaTrue: return true;
    case TValueType::vaFalse: return false;
    default: PropValueError();
  }
}

AnsiString TReader::ReadString() {
  switch (ReadValue()) {
    case TValueType::vaString:
      return ReadShortStr();
    case TValueType::vaLString: {
      std::int32_t n;
      stream_.ReadBuffer(&n, 4);
      // The count is checked against the bytes left before the string is allocated, so a damaged
      // length fails here instead of first claiming up to 2 GB.
      if (n < 0 || n > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
      AnsiString s(static_cast<size_t>(n), '\0');
      stream_.ReadBuffer(s.data(), n);
      return s;
    }
    default:
      PropValueError();
  }
}

WideString TReader::ReadWideString() {
  // Only peeks, because ReadString reads the type byte itself; the vaUTF8String branch therefore
  // has to consume it with ReadValue.
  TValueType v = NextValue();
  if (v == TValueType::vaString || v == TValueType::vaLString) return AnsiToWide(ReadString());
  if (v == TValueType::vaUTF8String) {
    ReadValue();
    std::int32_t n;
    stream_.ReadBuffer(&n, 4);
    if (n < 0 || n > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
    std::string bytes(static_cast<size_t>(n), '\0');
    stream_.ReadBuffer(bytes.data(), n);
    return Utf8ToWide(bytes);
  }
  if (ReadValue() != TValueType::vaWString) PropValueError();
  std::int32_t n;
  stream_.ReadBuffer(&n, 4);
  // The count is in characters, so it is doubled, in 64 bits: a count of 1073741824 doubled would
  // overflow 32.
  if (n < 0 || Int64{n} * 2 > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
  WideString w(static_cast<size_t>(n), u'\0');
  for (char16_t& c : w) {
    Byte b[2];
    stream_.ReadBuffer(b, 2);
    c = static_cast<char16_t>(b[0] | (b[1] << 8));
  }
  return w;
}

AnsiString TReader::ReadIdent() {
  switch (ReadValue()) {
    case TValueType::vaIdent: return ReadShortStr();
    case TValueType::vaFalse: return "False";
    case TValueType::vaTrue: return "True";
    case TValueType::vaNil: return "nil";
    case TValueType::vaNull: return "Null";
    default: PropValueError();
  }
}

// Any integer type is accepted too, so a whole number stored with WriteInteger loads as a double.
double TReader::ReadFloat() {
  TValueType v = NextValue();
  if (v != TValueType::vaExtended) return static_cast<double>(ReadInteger());
  ReadValue();
  double d;
  stream_.ReadBuffer(&d, 8);
  return d;
}

AnsiString TReader::ReadBinary() {
  if (ReadValue() != TValueType::vaBinary) PropValueError();
  std::int32_t n;
  stream_.ReadBuffer(&n, 4);
  if (n < 0 || n > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
  AnsiString s(static_cast<size_t>(n), '\0');
  stream_.ReadBuffer(s.data(), n);
  return s;
}

void TReader::ReadCollection(TCollection* Value) {
  if (ReadValue() != TValueType::vaCollection) PropValueError();
  if (Value) Value->BeginUpdate();
  // The reads below can throw, so EndUpdate is left to the guard instead of being called at the
  // end.
  ScopeGuard endUpdate([Value] {
    if (Value) Value->EndUpdate();
  });
  if (Value) Value->Clear();
  while (!EndOfList()) {
    ReadListBegin();
    if (Value) {
      ReadProperties(Value->Add());
    } else {
      // Without a collection to fill, the item's names and values are still walked, so the stream
      // ends up just past the collection.
      while (!EndOfList()) {
        ReadPropName();
        SkipValue();
      }
      ReadListEnd();
    }
  }
  ReadListEnd();
}

AnsiString TReader::ReadPropName() { return ReadShortStr(); }

void TReader::ReadProperties(TPersistent* Instance) {
  while (!EndOfList()) {
    // Reading a value may re-enter ReadProperties through ReadCollection and overwrite both
    // fields. That does no harm: a nested list that returns normally leaves handled_ true, and the
    // error below needs pending_ only when no value was read.
    pending_ = ReadPropName();
    handled_ = false;
    if (Instance) Instance->DefineProperties(this);
    if (!handled_) throw EReadError(Format("Property %s does not exist", {pending_}));
  }
  ReadListEnd();
}

void TReader::DefineProperty(const AnsiString& Name, TReaderProc ReadData, TWriterProc, bool) {
  // Testing handled_ first matters after a nested read: pending_ may then hold an inner name that
  // a later definition of the outer object would match by accident.
  if (handled_ || !ReadData || !SameText(Name, pending_)) return;
  handled_ = true;
  ReadData(*this);
}

void TReader::DefineBinaryProperty(const AnsiString& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (handled_ || !ReadData || !SameText(Name, pending_)) return;
  handled_ = true;
  // ReadData gets a stream holding just this value, so however much it reads, the main stream
  // already stands at the next property.
  TStringStream s(ReadBinary());
  ReadData(s);
}

// Each case must consume exactly what the value occupies, or the next name would be read from the
// middle of this one.
void TReader::SkipValue() {
  const TValueType v = ReadValue();
  switch (v) {
    case TValueType::vaNull: case TValueType::vaFalse: case TValueType::vaTrue: case TValueType::vaNil:
      break;
    case TValueType::vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case TValueType::vaInt8: stream_.Seek(1, TSeekOrigin::soCurrent); break;
    case TValueType::vaInt16: stream_.Seek(2, TSeekOrigin::soCurrent); break;
    case TValueType::vaInt32: case TValueType::vaSingle: stream_.Seek(4, TSeekOrigin::soCurrent); break;
    case TValueType::vaInt64: case TValueType::vaExtended: case TValueType::vaCurrency:
    case TValueType::vaDate:
      stream_.Seek(8, TSeekOrigin::soCurrent);
      break;
    case TValueType::vaString: case TValueType::vaIdent:
      ReadShortStr();
      break;
    case TValueType::vaLString: case TValueType::vaBinary: case TValueType::vaWString:
    case TValueType::vaUTF8String: {
      std::int32_t n;
      stream_.ReadBuffer(&n, 4);
      // A wide string counts characters of two bytes.
      Int64 bytes = Int64{n} * (v == TValueType::vaWString ? 2 : 1);
      if (n < 0 || bytes > stream_.Size() - stream_.Position()) throw EReadError("Stream read error");
      stream_.Seek(bytes, TSeekOrigin::soCurrent);
      break;
    }
    // A set is a run of short strings closed by an empty one.
    case TValueType::vaSet:
      while (!ReadShortStr().empty()) {
      }
      break;
    case TValueType::vaCollection:
      // Items hold name and value pairs, so each name is read before its value is skipped; a plain
      // vaList above holds values alone.
      while (!EndOfList()) {
        ReadListBegin();
        while (!EndOfList()) {
          ReadPropName();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}
