#include <gtest/gtest.h>

#include "platform/core/Filer.h"

namespace {

// A small persistent object with stored properties of every kind, one of
// them only when it differs from its default.
struct Item : TCollectionItem {
  using TCollectionItem::TCollectionItem;
  AnsiString caption;
  Int64 value = 0;
  void DefineProperties(TFiler* f) override {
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
  a.ident = "clHighlight";
  a.ratio = 2.5;
  a.blob = std::string("\0\x01\xFF", 3);
  a.longText = AnsiString(300, 'x');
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
  m.SetPosition(0);
  TReader r(m);
  for (int i = 0; i < 12; ++i) r.SkipValue();
  EXPECT_EQ(r.ReadString(), "end");
}
