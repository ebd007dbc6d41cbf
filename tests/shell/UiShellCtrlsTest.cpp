// The shell locator (change notices, equality, the "Pidl" property) and the
// details adapter.

#include "ShellTestTree.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Filer.h"
#include "shell/UiShellCtrls.h"

namespace shelltests {
namespace {

class Locator : public TempTree {
protected:
  void SetUp() override {
    TempTree::SetUp();
    loc.OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, &loc);
      ++changes;
    };
  }
  TUiShellLocator loc;
  int changes = 0;
};

const std::string kEmpty(2, '\0');

TEST_F(Locator, ChangeRulesOfIdListsAndSpecialFolders) {
  std::string computer = RawList({{'V', "\x01"}}), network = RawList({{'V', "\x02"}});
  // An empty list on a locator that holds nothing: no change, kept as null.
  loc.SetIdList(Bytes(kEmpty));
  loc.SetIdList(nullptr);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(loc.IdList(), nullptr);
  // The same list twice: one change.
  loc.SetIdList(Bytes(computer));
  loc.SetIdList(Bytes(computer));
  EXPECT_EQ(changes, 1);
  EXPECT_NE(loc.IdList(), Bytes(computer));  // a copy
  loc.SetIdList(loc.IdList());               // its own list: no change, nothing freed early
  EXPECT_EQ(changes, 1);
  loc.SetIdList(Bytes(network));
  EXPECT_EQ(changes, 2);
  loc.Clear();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(loc.Kind(), 0);
  // Special folders: the same id again drops the cached list silently.
  loc.SetCSIDL(CSIDL_DRIVES);
  EXPECT_EQ(changes, 4);
  LPCITEMIDLIST cached = loc.IdList();
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(CompareIdListBytes(cached, Bytes(computer)), 0);
  loc.SetCSIDL(CSIDL_DRIVES);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(CompareIdListBytes(loc.IdList(), Bytes(computer)), 0);  // built again
  // From a special folder to a list, even of the same place: a change.
  loc.SetIdList(Bytes(computer));
  EXPECT_EQ(changes, 5);
  EXPECT_EQ(loc.Kind(), 0);
  // A special folder that cannot be found answers null, the desktop.
  loc.SetCSIDL(9);
  EXPECT_EQ(loc.IdList(), nullptr);
  EXPECT_EQ(ToNativePath(loc.PathName()), desktop);
  loc.SetCSIDL(CSIDL_PERSONAL);
  EXPECT_EQ(ToNativePath(loc.PathName()), documents);
}

// A comparison the namespace cannot make (items it does not know) no longer
// counts as "unchanged": the bytes decide.
TEST_F(Locator, AFailedComparisonFallsBackToTheBytes) {
  std::string foreign1 = RawList({{'Q', "one"}}), foreign2 = RawList({{'Q', "two"}});
  loc.SetIdList(Bytes(foreign1));
  EXPECT_EQ(changes, 1);
  loc.SetIdList(Bytes(foreign2));
  EXPECT_EQ(changes, 2);
  loc.SetIdList(Bytes(foreign2));
  EXPECT_EQ(changes, 2);
}

TEST_F(Locator, EqualityAndAssignment) {
  std::string computer = RawList({{'V', "\x01"}});
  TUiShellLocator a, b;
  a.SetIdList(Bytes(computer));
  b.SetCSIDL(CSIDL_DRIVES);
  EXPECT_FALSE(a.IsEqual(&b));  // different kinds, same place
  EXPECT_TRUE(a.IsEqual(&a));
  loc.Assign(&a);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(loc.IsEqual(&a));
  loc.Assign(&a);
  EXPECT_EQ(changes, 1);
  loc.Assign(&b);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(loc.Kind(), 1);
  EXPECT_EQ(loc.CSIDL(), CSIDL_DRIVES);
  // Null: only a held list is dropped.
  loc.Assign(nullptr);
  EXPECT_EQ(changes, 2);
  loc.Assign(&a);
  loc.Assign(nullptr);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(loc.IdList(), nullptr);
  TStringList other;
  EXPECT_THROW(loc.Assign(&other), EConvertError);
}

std::string Write(TUiShellLocator& l) {
  TMemoryStream m;
  TWriter w(m);
  w.WriteProperties(&l);
  return std::string(m.Bytes());
}

void Read(TUiShellLocator& l, const std::string& bytes) {
  TStringStream s(bytes);
  TReader r(s);
  r.ReadProperties(&l);
}

// A stream of one "Pidl" record with the given bytes.
std::string Record(const std::string& payload) {
  TMemoryStream m;
  TWriter w(m);
  w.WritePropName("Pidl");
  w.WriteBinary(payload);
  w.WriteListEnd();
  return std::string(m.Bytes());
}

std::string U32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST_F(Locator, PidlPropertyRoundTripsWithoutNotifying) {
  MakeDir("place");
  LPITEMIDLIST list = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("place")), list), S_OK);
  ListHolder hold(list);
  TUiShellLocator source;
  source.SetIdList(list);
  std::string stream = Write(source);
  Read(loc, stream);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(CompareIdListBytes(loc.IdList(), list), 0);
  EXPECT_EQ(ToNativePath(loc.PathName()), P("place"));
  source.SetCSIDL(CSIDL_NETWORK);
  Read(loc, Write(source));
  EXPECT_EQ(loc.Kind(), 1);
  EXPECT_EQ(loc.CSIDL(), CSIDL_NETWORK);
  EXPECT_EQ(CompareIdListBytes(loc.IdList(), Bytes(RawList({{'V', "\x02"}}))), 0);
  // Nothing is stored for the desktop as an empty list.
  TUiShellLocator desk;
  EXPECT_EQ(Write(desk), std::string(1, '\0'));
  // Kind 0 with length 0 reads back as the desktop special folder.
  Read(loc, Record(std::string(1, '\0') + U32(0)));
  EXPECT_EQ(loc.Kind(), 1);
  EXPECT_EQ(loc.CSIDL(), 0);
  EXPECT_EQ(changes, 0);
}

// A record whose length or chain does not fit raises the read error and
// leaves the desktop; nothing is read past its end.
TEST_F(Locator, CorruptPidlRecordsRaiseAndLeaveTheDesktop) {
  std::string good = RawList({{'V', "\x01"}});
  const std::string bad[] = {
      std::string(1, '\0') + U32(0xFFFFFFF0u) + good,                        // a huge length
      std::string(1, '\0') + U32(static_cast<std::uint32_t>(good.size() + 4)) + good,  // longer than the data
      std::string(1, '\0') + U32(4) + std::string("\x09\x00\x00\x00", 4),    // cb past the end
      std::string(1, '\0') + U32(5) + std::string("\x01\x00\x00\x00\x00", 5),  // cb 1
      std::string(1, '\0') + U32(6) + std::string("\x04\x00Vx", 4) + "zz",   // no terminator
      std::string(1, '\0') + U32(1) + std::string(1, '\0'),                  // one byte
      std::string(1, '\0') + std::string("\x02\x00", 2),                     // a cut length
      std::string(1, '\x01'),                                                // a cut special folder
  };
  for (const std::string& b : bad) {
    TUiShellLocator l;
    l.SetIdList(Bytes(good));
    EXPECT_THROW(Read(l, Record(b)), EReadError) << b.size();
    if (b[0] == 0) {
      EXPECT_EQ(l.Kind(), 0);
      EXPECT_EQ(l.IdList(), nullptr);
    }
  }
}

// A folder that offers its details through IShellFolder2 only, and can be
// made to refuse the header query.
class FakeFolder : public IShellFolder2, public IShellDetails {
public:
  bool headerFails = false;
  HRESULT ParseDisplayName(const AnsiString&, ULONG*, LPITEMIDLIST*, ULONG*) override { return E_NOTIMPL; }
  HRESULT EnumObjects(SHCONTF, std::unique_ptr<IEnumIDList>*) override { return E_NOTIMPL; }
  HRESULT BindToObject(LPCITEMIDLIST, std::shared_ptr<IShellFolder>*) override { return E_NOTIMPL; }
  HRESULT CompareIDs(LPARAM, LPCITEMIDLIST, LPCITEMIDLIST) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, std::shared_ptr<IShellDetails>*) override { return E_NOINTERFACE; }
  HRESULT GetAttributesOf(UINT, const LPCITEMIDLIST*, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT GetDisplayNameOf(LPCITEMIDLIST, SHGDNF, STRRET*) override { return E_NOTIMPL; }
  HRESULT GetDefaultColumnState(UINT, SHCOLSTATEF*) override { return E_NOTIMPL; }
  HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT, SHELLDETAILS* sd) override {
    if (!pidl && headerFails) return E_FAIL;
    sd->str.cStr = "own";
    return S_OK;
  }
  HRESULT ColumnClick(UINT) override { return S_OK; }
};

TEST_F(TempTree, ShellDetailsComeThroughTheAdapterOrTheFoldersOwn) {
  MakeDir("t");
  MakeFile("t/f.php");
  auto folder = Bind("t");
  auto details = GetShellDetails(folder);
  ASSERT_TRUE(details);
  EXPECT_NE(std::dynamic_pointer_cast<TShellFolder2ToShellDetailsAdapter>(details), nullptr);
  SHELLDETAILS sd;
  ASSERT_EQ(details->GetDetailsOf(nullptr, 0, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr, "Имя"_a);
  ListHolder item(Child(folder.get(), "f.php"));
  ASSERT_EQ(details->GetDetailsOf(item.p, 1, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr, "1 КБ"_a);
  // The permissions column is not on by default: it does not exist here.
  EXPECT_EQ(details->GetDetailsOf(item.p, 4, &sd), E_INVALIDARG);
  EXPECT_EQ(details->GetDetailsOf(item.p, 9, &sd), E_INVALIDARG);
  EXPECT_EQ(details->ColumnClick(0), E_NOTIMPL);
  // Network has no details at all.
  LPITEMIDLIST net = nullptr;
  SpecialFolderIdList(nullptr, CSIDL_NETWORK, net);
  ListHolder hold(net);
  std::shared_ptr<IShellFolder> network;
  ASSERT_EQ(BindToFolder(net, network), S_OK);
  EXPECT_EQ(GetShellDetails(network), nullptr);
  EXPECT_EQ(GetShellDetails(nullptr), nullptr);
  // A folder whose header query fails falls back to its own details; a
  // column state it cannot tell passes the call on.
  auto fake = std::make_shared<FakeFolder>();
  auto adapted = GetShellDetails(fake);
  ASSERT_NE(std::dynamic_pointer_cast<TShellFolder2ToShellDetailsAdapter>(adapted), nullptr);
  ASSERT_EQ(adapted->GetDetailsOf(nullptr, 3, &sd), S_OK);
  EXPECT_EQ(sd.str.cStr, "own");
  fake->headerFails = true;
  auto own = GetShellDetails(fake);
  EXPECT_EQ(own.get(), static_cast<IShellDetails*>(fake.get()));
}

}  // namespace
}  // namespace shelltests
