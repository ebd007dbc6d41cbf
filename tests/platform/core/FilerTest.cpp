/*
 * Saves objects with hand-defined stored properties to a memory stream and loads them back,
 * checking both the restored values and the bytes between. An object's DefineProperties names each
 * property with a reading lambda, a writing lambda and a condition for writing it, so one method
 * serves both directions. Write puts down the signature and then the properties, and Read must
 * take them back in that order. Other tests damage such bytes or build streams by hand, to see
 * that bad input raises an exception and that skipping a value lands exactly on the next one.
 */
#include <gtest/gtest.h>

#include "platform/core/Cp1251.h"
#include "platform/core/Filer.h"

namespace {

// A small persistent object with stored properties of every kind, one of
// them only when it differs from its default.
struct Item : TCollectionItem {
  using TCollectionItem::TCollectionItem;
  AnsiString caption;
  Int64 value = 0;
  void DefineProperties(TFiler* f) override {
    // An empty caption is left out of the stream, so an item read back without one keeps the empty
    // string it was built with.
    f->DefineProperty("Caption", [this](TReader& r) { caption = r.ReadString(); },
                      [this](TWriter& w) { w.WriteString(caption); }, !caption.empty());
    f->DefineProperty("Value", [this](TReader& r) { value = r.ReadInteger(); },
                      [this](TWriter& w) { w.WriteInteger(value); }, true);
  }
};

struct Thing : TPersistent {
  Thing() : items([](TCollection* c) { return new Item(c); }) {}
  bool flag = false;
  AnsiString ident = "clRed";
  double ratio = 0;
  AnsiString blob;
  AnsiString longText;
  TCollection items;
  void DefineProperties(TFiler* f) override {
    f->DefineProperty("Flag", [this](TReader& r) { flag = r.ReadBoolean(); },
                      [this](TWriter& w) { w.WriteBoolean(flag); }, true);
    f->DefineProperty("Color", [this](TReader& r) { ident = r.ReadIdent(); },
                      [this](TWriter& w) { w.WriteIdent(ident); }, true);
    f->DefineProperty("Ratio", [this](TReader& r) { ratio = r.ReadFloat(); },
                      [this](TWriter& w) { w.WriteFloat(ratio); }, ratio != 0);
    // The cast is unchecked: it relies on the reader handing this lambda a TStringStream.
    f->DefineBinaryProperty("Data", [this](TStream& s) { blob = static_cast<TStringStream&>(s).DataString(); },
                            [this](TStream& s) { s.WriteString(blob); }, !blob.empty());
    f->DefineProperty("Long", [this](TReader& r) { longText = r.ReadString(); },
                      [this](TWriter& w) { w.WriteString(longText); }, !longText.empty());
    f->DefineProperty("Items", [this](TReader& r) { r.ReadCollection(&items); },
                      [this](TWriter& w) { w.WriteCollection(&items); }, items.Count() > 0);
  }
};

AnsiString Write(Thing& t) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteSignature();
  w.WriteProperties(&t);
  return AnsiString(m.Bytes());
}

// Fills t in place without resetting it, so a property absent from the data keeps the value t
// already had.
void Read(const AnsiString& data, Thing& t) {
  TStringStream s(data);
  TReader r(s);
  r.ReadSignature();
  r.ReadProperties(&t);
}

}  // namespace

TEST(Filer, DefinedPropertiesRoundTrip) {
  Thing a;
  a.flag = true;
  // Differs from the default clRed, so a property that was not read would show.
  a.ident = "clHighlight";
  a.ratio = 2.5;
  // The explicit length keeps the leading NUL, at which a plain literal would end.
  a.blob = std::string("\0\x01\xFF", 3);
  // 300 characters are more than a one-byte length can count, which calls for the long string
  // form.
  a.longText = AnsiString(300, 'x');
  // As signed integers these need one, two and four bytes. The negative one also gets no caption,
  // so the middle item covers an omitted property.
  for (int v : {5, -200, 70000}) {
    auto* i = static_cast<Item*>(a.items.Add());
    i->value = v;
    i->caption = v > 0 ? "\xCF\xF0\xE8" : "";
  }
  AnsiString data = Write(a);
  EXPECT_EQ(data.substr(0, 4), "TPF0");
  Thing b;
  Read(data, b);
  EXPECT_TRUE(b.flag);
  EXPECT_EQ(b.ident, "clHighlight");
  EXPECT_DOUBLE_EQ(b.ratio, 2.5);
  EXPECT_EQ(b.blob, a.blob);
  EXPECT_EQ(b.longText, a.longText);
  ASSERT_EQ(b.items.Count(), 3);
  EXPECT_EQ(static_cast<Item*>(b.items[1])->value, -200);
  EXPECT_EQ(static_cast<Item*>(b.items[1])->caption, "");
  EXPECT_EQ(static_cast<Item*>(b.items[2])->caption, "\xCF\xF0\xE8");
  // The same bytes once more: nothing is lost or added on the way.
  EXPECT_EQ(Write(b), data);
}

TEST(Filer, PropertiesWithoutDataAreNotWritten) {
  Thing t;
  AnsiString data = Write(t);
  EXPECT_EQ(data.find("Ratio"), AnsiString::npos);
  EXPECT_EQ(data.find("Items"), AnsiString::npos);
  // Flag is written unconditionally. Finding it shows that names stand in the bytes as plain text,
  // so the two failed searches above mean something.
  EXPECT_NE(data.find("Flag"), AnsiString::npos);
}

TEST(Filer, BadStreamsRaiseReadErrors) {
  Thing t;
  t.longText = AnsiString(300, 'y');
  AnsiString good = Write(t);
  Thing u;
  EXPECT_THROW(Read("XXXX", u), EFilerError);
  EXPECT_THROW(Read(good.substr(0, good.size() - 3), u), EReadError);  // cut short
  AnsiString wrongKind = good;
  // The index steps over the 4-byte signature, the name's length byte and the 4 letters of Flag,
  // reaching the value's marker at offset 9. It holds only while Flag is the first property
  // defined.
  wrongKind[4 + 1 + 4] = static_cast<char>(TValueType::vaString);  // Flag holds a string marker
  EXPECT_THROW(Read(wrongKind, u), EReadError);
  // A property nobody defines.
  TMemoryStream m;
  TWriter w(m);
  w.WriteSignature();
  w.WritePropName("Bogus");
  w.WriteInteger(1);
  w.WriteListEnd();
  try {
    Read(AnsiString(m.Bytes()), u);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Property Bogus does not exist");
  }
  // A long string whose length runs past the end.
  AnsiString huge = good;
  // The marker follows the name, then comes a four-byte length, lowest byte first. Setting its top
  // byte turns 300 (0x12C) into 0x7F00012C, over two thousand million characters.
  size_t at = huge.find("Long") + 4;
  ASSERT_EQ(huge[at], static_cast<char>(TValueType::vaLString));
  huge[at + 4] = '\x7F';
  EXPECT_THROW(Read(huge, u), EReadError);
}

TEST(Filer, SkipValueStepsOverEveryKind) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteInteger(1);
  w.WriteInteger(1000);
  w.WriteInteger(100000);
  // The shift must be done in 64 bits; the result is too large for a 32-bit integer.
  w.WriteInteger(Int64{1} << 40);
  w.WriteString("s");
  w.WriteString(AnsiString(400, 'z'));
  w.WriteIdent("clRed");
  w.WriteBoolean(true);
  w.WriteFloat(1.5);
  w.WriteBinary("bin");
  w.WriteListBegin();
  w.WriteInteger(3);
  w.WriteListEnd();
  TCollection c([](TCollection* col) { return new Item(col); });
  static_cast<Item*>(c.Add())->caption = "c";
  w.WriteCollection(&c);
  w.WriteString("end");
  // Writing left the position at the end, so it goes back for the reader.
  m.SetPosition(0);
  TReader r(m);
  // Twelve values precede the final string: four integers, two strings, an identifier, a boolean,
  // a float, a binary block, a list and a collection. The last two count as one each, contents
  // included.
  for (int i = 0; i < 12; ++i) r.SkipValue();
  EXPECT_EQ(r.ReadString(), "end");
}

namespace {

// After is defined behind Text on purpose: a miscount of the wide characters would spoil the value
// read for it.
struct WideThing : TPersistent {
  WideString text;
  int after = 0;
  void DefineProperties(TFiler* f) override {
    f->DefineProperty("Text", [this](TReader& r) { text = r.ReadWideString(); },
                      [this](TWriter& w) { w.WriteWideString(text); }, true);
    f->DefineProperty("After", [this](TReader& r) { after = static_cast<int>(r.ReadInteger()); },
                      [this](TWriter& w) { w.WriteInteger(after); }, true);
  }
};

}  // namespace

TEST(FilerTest, WideStringsRoundTripAndOlderFormsAreWidened) {
  WideThing a;
  a.text = u"\u041f\u0440\u0438\u0432\u0435\u0442 \u4e2d";  // Cyrillic and a character 1251 lacks
  a.after = 7;
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteSignature();
    w.WriteProperties(&a);
  }
  // "Text", vaWString (18), a count of 8 characters.
  std::string bytes(m.Bytes());
  size_t at = bytes.find("Text");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes[at + 4], 18);
  EXPECT_EQ(bytes[at + 5], 8);
  WideThing b;
  TStringStream s(bytes);
  TReader r(s);
  r.ReadSignature();
  r.ReadProperties(&b);
  EXPECT_EQ(b.text, a.text);
  EXPECT_EQ(b.after, 7);  // the reader skipped exactly the wide characters

  // A short and a long 1251 string are read as wide strings.
  for (const AnsiString& ansi : {AnsiString("\xcf\xf0\xe8"), AnsiString(300, '\xe0')}) {
    TMemoryStream m2;
    TWriter w(m2);
    w.WriteString(ansi);
    TStringStream s2{AnsiString(m2.Bytes())};
    TReader r2(s2);
    EXPECT_EQ(r2.ReadWideString(), AnsiToWide(ansi));
  }
  // Another kind of value is refused.
  TMemoryStream m3;
  TWriter w3(m3);
  w3.WriteInteger(5);
  TStringStream s3{AnsiString(m3.Bytes())};
  TReader r3(s3);
  EXPECT_THROW(r3.ReadWideString(), EReadError);
}

TEST(FilerTest, SkippingAWideStringSkipsTwoBytesACharacter) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteWideString(u"abc");
  w.WriteInteger(42);
  TStringStream s{AnsiString(m.Bytes())};
  TReader r(s);
  // The text takes six bytes. Skipping only three would leave the reader inside it, and 42 would
  // not be read.
  r.SkipValue();
  EXPECT_EQ(r.ReadInteger(), 42);
}
