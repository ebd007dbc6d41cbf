// Dragging shell items: the formats and their enumerator, the drop source,
// the data objects, the effect a drop takes by its keys, the folder's drop
// target, and real mouse drags through the layer's drag loop between
// windows and from other programs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/SysUtils.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/TestSupport.h"
#include "platform/shell/ShellDropTarget.h"
#include "shell/UiShellDataObjects.h"
#include "shell/UiShellUtils.h"

namespace {

namespace fs = std::filesystem;

// Checks dragging of shell items, from format lists and data objects up to whole mouse drags that
// copy, move and link real files. The fixture builds a small tree on disk, and ItemsOf turns names
// in it into a data object. DragWindows hands that object to DoDragDrop when its source window is
// pressed, and the drop ends in a folder target or in a window that accepts files. References are
// counted by hand: what ItemsOf or CreateFolderDropTarget returns is released by the test. Steps
// within a test build on the files that earlier steps left.
class DragDrop : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/x3dragXXXXXX";
    root = ::mkdtemp(tmpl);
    fs::create_directories(root + "/src/sub");
    fs::create_directories(root + "/dst");
    std::ofstream(root + "/src/a.txt") << "alpha";
  }
  void TearDown() override { fs::remove_all(root); }

  // A data object of items of a folder, as the tree and list make them.
  IDataObject* ItemsOf(const std::string& dir, const std::vector<std::string>& names) {
    LPITEMIDLIST parent = nullptr;
    EXPECT_EQ(PathToIdList(FromNativePath(dir), parent), S_OK);
    std::shared_ptr<IShellFolder> folder;
    EXPECT_EQ(BindToFolder(parent, folder), S_OK);
    // Both lists hold the same pointers: this one to free them afterwards, the next as the const
    // view that Create takes.
    std::vector<LPITEMIDLIST> owned;
    std::vector<LPCITEMIDLIST> items;
    std::vector<AnsiString> paths;
    for (const auto& n : names) {
      LPITEMIDLIST rel = nullptr;
      EXPECT_EQ(folder->ParseDisplayName(FromNativePath(n), nullptr, &rel, nullptr), S_OK);
      owned.push_back(rel);
      items.push_back(rel);
      paths.push_back(FromNativePath(dir + "/" + n));
    }
    IDataObject* o = TUiShellDataObject::Create(parent, items, paths);
    // The ID lists go as soon as the object is made, so the object cannot lean on them later. Its
    // one reference passes to the caller.
    for (auto p : owned) ShellMemFree(p);
    ShellMemFree(parent);
    return o;
  }

  std::string root;
};

std::string GotBytes(IDataObject* o, UINT format) {
  FORMATETC f{format};
  STGMEDIUM m;
  if (FAILED(o->GetData(&f, &m))) return "<none>";
  std::string b(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  return b;
}

TEST(FormatList, QueryEnumerateSkipAndClone) {
  TUiFormatEtcList list;
  list.AddFormats({ShellIdListFormat(), CF_HDROP});
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(1).lindex, -1);
  EXPECT_EQ(list.QueryFormat(FORMATETC{CF_HDROP}), S_OK);
  // A known format in another aspect is refused like an unknown format, while the next line, where
  // only the medium differs, gets DV_E_TYMED. A caller can thus tell that the same data would be
  // had in another medium.
  EXPECT_EQ(list.QueryFormat(FORMATETC{CF_HDROP, nullptr, 4 /* a thumbnail */}), DV_E_FORMATETC);
  EXPECT_EQ(list.QueryFormat(FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, 4 /* a stream */}), DV_E_TYMED);
  EXPECT_EQ(list.QueryFormat(FORMATETC{CF_TEXT}), DV_E_FORMATETC);
  // A target device is copied whole.
  struct {
    // The first field gives the length of the whole block in bytes, 12, and the comparison below
    // covers that many.
    DVTARGETDEVICE head{12};
    DWORD rest[2]{7, 9};
  } device;
  list.Add(FORMATETC{CF_TEXT, &device.head});
  EXPECT_NE(list.Items(2).ptd, &device.head);
  EXPECT_EQ(std::memcmp(list.Items(2).ptd, &device, 12), 0);

  // The list now holds three formats. Next(2) takes the first two, so the clone is made at the
  // third, and asking the original for four more yields one and S_FALSE.
  IEnumFORMATETC* e = list.CreateEnumerator();
  FORMATETC got[4];
  ULONG n = 0;
  EXPECT_EQ(e->Next(2, got, &n), S_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(got[1].cfFormat, static_cast<UINT>(CF_HDROP));
  IEnumFORMATETC* c = nullptr;
  ASSERT_EQ(e->Clone(&c), S_OK);
  EXPECT_EQ(e->Next(4, got, &n), S_FALSE);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(c->Next(1, got, nullptr), S_OK);  // the clone stayed where it was made
  EXPECT_EQ(got[0].cfFormat, static_cast<UINT>(CF_TEXT));
  // One step is behind the clone and none is left, so skipping five falls short and stays at the
  // end. After Reset, skipping exactly three succeeds, as S_FALSE means fewer than asked and not
  // the end reached.
  EXPECT_EQ(c->Skip(5), S_FALSE);
  EXPECT_EQ(c->Next(1, got, &n), S_FALSE);
  EXPECT_EQ(c->Reset(), S_OK);
  EXPECT_EQ(c->Skip(3), S_OK);
  void* p = nullptr;
  EXPECT_EQ(e->QueryInterface(IID_IDropTarget, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  c->Release();
  e->Release();
}

TEST(DropSourceTest, ButtonsEscapeAndCursors) {
  // Escape or a button other than the starting one cancels, even when the starting one is already
  // up: a left drag with just MK_MBUTTON set is a cancel, not a drop. Otherwise the drag goes on
  // while its own button is down and drops when it is up. Ctrl, Shift and Alt play no part here.
  struct Case {
    TMouseButton button;
    bool escape;
    DWORD keys;
    HRESULT want;
  } cases[] = {
      {TMouseButton::mbLeft, false, MK_LBUTTON, S_OK},
      {TMouseButton::mbLeft, false, MK_LBUTTON | MK_CONTROL | MK_SHIFT | MK_ALT, S_OK},
      {TMouseButton::mbLeft, false, 0, DRAGDROP_S_DROP},
      {TMouseButton::mbLeft, false, MK_CONTROL, DRAGDROP_S_DROP},
      {TMouseButton::mbLeft, true, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {TMouseButton::mbLeft, false, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
      {TMouseButton::mbLeft, false, MK_MBUTTON, DRAGDROP_S_CANCEL},
      {TMouseButton::mbRight, false, MK_RBUTTON, S_OK},
      {TMouseButton::mbRight, false, 0, DRAGDROP_S_DROP},
      {TMouseButton::mbRight, false, MK_RBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL},
      {TMouseButton::mbMiddle, false, MK_MBUTTON, S_OK},
  };
  for (const auto& c : cases) {
    auto* s = new TDropSource(c.button);
    EXPECT_EQ(s->QueryContinueDrag(c.escape, c.keys), c.want) << static_cast<int>(c.button) << " " << c.keys;
    EXPECT_EQ(s->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    // A new source starts with one reference, so this release brings the count to zero and frees
    // it.
    EXPECT_EQ(s->Release(), 0u);
  }
}

TEST_F(DragDrop, DataObjectOfOneItem) {
  IDataObject* o = ItemsOf(root + "/src", {"a.txt"});
  std::vector<AnsiString> names;
  // The same file is offered in two ways: CF_HDROP carries full paths, the ID list array a parent
  // folder and items relative to it.
  ASSERT_TRUE(DecodeDropFiles(GotBytes(o, CF_HDROP), &names));
  EXPECT_EQ(names, std::vector<AnsiString>{FromNativePath(root + "/src/a.txt")});
  std::string parent;
  std::vector<std::string> items;
  ASSERT_TRUE(ReadIdListArray(GotBytes(o, ShellIdListFormat()), &parent, &items));
  ASSERT_EQ(items.size(), 1u);
  // The string holds the raw bytes of the parent's ID list, so the cast pointer is good just as
  // long as the string lives.
  EXPECT_EQ(IdListToPath(reinterpret_cast<LPCITEMIDLIST>(parent.data())), FromNativePath(root + "/src"));

  // Each request gets its own copy.
  FORMATETC f{CF_HDROP};
  STGMEDIUM a, b;
  ASSERT_EQ(o->GetData(&f, &a), S_OK);
  ASSERT_EQ(o->GetData(&f, &b), S_OK);
  EXPECT_NE(a.hGlobal, b.hGlobal);
  EXPECT_EQ(a.tymed, TYMED_HGLOBAL);
  // With no owner named here, the receiver frees the block itself, so each of the two media needs
  // its own ReleaseStgMedium.
  EXPECT_EQ(a.pUnkForRelease, nullptr);
  ReleaseStgMedium(&a);
  ReleaseStgMedium(&b);

  FORMATETC text{CF_TEXT};
  EXPECT_EQ(o->QueryGetData(&text), DV_E_FORMATETC);
  EXPECT_EQ(o->GetData(&text, &a), DV_E_FORMATETC);
  EXPECT_EQ(o->SetData(&f, &a, false), E_NOTIMPL);
  EXPECT_EQ(o->GetDataHere(&f, &a), E_NOTIMPL);
  // The device pointer starts as a non-null value that is never followed, so the null check shows
  // that the call cleared it although it failed.
  FORMATETC out{CF_TEXT, reinterpret_cast<DVTARGETDEVICE*>(&f)};
  EXPECT_EQ(o->GetCanonicalFormatEtc(&f, &out), E_NOTIMPL);
  EXPECT_EQ(out.ptd, nullptr);
  EXPECT_EQ(o->DAdvise(&f, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(o->DUnadvise(0), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(o->EnumDAdvise(nullptr), OLE_E_ADVISENOTSUPPORTED);

  // Again a non-null start value, to show that the refused direction sets the pointer to null.
  IEnumFORMATETC* e = reinterpret_cast<IEnumFORMATETC*>(&f);
  EXPECT_EQ(o->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(o->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  // The enumerator outlives the object's last other reference.
  o->Release();
  FORMATETC got[3];
  ULONG n = 0;
  // Three are asked for and two exist, hence S_FALSE with a count of 2. The ID list array comes
  // first, ahead of the plain paths.
  EXPECT_EQ(e->Next(3, got, &n), S_FALSE);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(got[0].cfFormat, ShellIdListFormat());
  EXPECT_EQ(got[1].cfFormat, static_cast<UINT>(CF_HDROP));
  e->Release();
}

TEST_F(DragDrop, NothingOfferedWithoutItems) {
  // Without items the object is still made, but it lists no formats, so a target that asks for
  // files is turned away.
  IDataObject* o = TUiShellDataObject::Create(nullptr, {}, {});
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(o->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC f;
  EXPECT_EQ(e->Next(1, &f, nullptr), S_FALSE);
  e->Release();
  FORMATETC h{CF_HDROP};
  EXPECT_EQ(o->QueryGetData(&h), DV_E_FORMATETC);
  o->Release();
}

TEST_F(DragDrop, EffectsOfDraggedItems) {
  IDataObject* o = ItemsOf(root + "/src", {"a.txt"});
  EXPECT_EQ(GetDataObjectEffects(o), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  o->Release();
  // From a folder that cannot be written the items can be copied and
  // linked, not moved (skipped as root, who may write anyway).
  if (geteuid() != 0) {
    o = ItemsOf(root + "/src", {"a.txt"});
    ::chmod((root + "/src").c_str(), 0555);
    // Moving an item out takes its name from the folder, which needs write permission there. The
    // object was made before the mode changed, so the permission is looked up at the time of this
    // call. The mode is put back afterwards so that the files can be removed in TearDown.
    EXPECT_EQ(GetDataObjectEffects(o), DROPEFFECT_COPY | DROPEFFECT_LINK);
    ::chmod((root + "/src").c_str(), 0755);
    o->Release();
  }
  // Data from elsewhere without an array allows everything; an array whose
  // offsets point outside its block allows nothing and reads nothing.
  TDataObject plain;
  plain.SetData(CF_TEXT, "x");
  o = CreateDataObject(plain);
  EXPECT_EQ(GetDataObjectEffects(o), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  o->Release();
  TDataObject bad;
  // The length is passed because the literal contains zero bytes, at the first of which the string
  // would otherwise end.
  std::string block("\x01\0\0\0\x0c\0\0\0\xff\xff\0\0\0\0", 14);
  bad.SetData(ShellIdListFormat(), block);
  o = CreateDataObject(bad);
  EXPECT_EQ(GetDataObjectEffects(o), DROPEFFECT_NONE);
  o->Release();
}

TEST_F(DragDrop, EffectByKeys) {
  const std::vector<std::string> a{root + "/src/a.txt"};
  const std::vector<std::string> dir{root + "/src"};
  const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  // Keys name one effect: Ctrl copies, Shift moves, both together or Alt alone link. If the source
  // does not allow that effect the answer is none, with no second choice: Shift with only copy
  // allowed gives DROPEFFECT_NONE. Without keys the choice falls back: move on one file system,
  // then copy if move is not allowed, then link.
  struct Case {
    DWORD keys;
    DWORD allowed;
    const std::vector<std::string>* sources;
    // A target equal to a source or below it is refused even for a copy, with or without a slash
    // at the end. The comparison goes by whole path parts, so /srcx does not count as inside /src.
    // These rows hold Ctrl to keep the file system out of the result.
    std::string target;
    DWORD want;
  } cases[] = {
      {0, all, &a, root + "/dst", DROPEFFECT_MOVE},  // one file system
      {MK_CONTROL, all, &a, root + "/dst", DROPEFFECT_COPY},
      {MK_SHIFT, all, &a, root + "/dst", DROPEFFECT_MOVE},
      {MK_CONTROL | MK_SHIFT, all, &a, root + "/dst", DROPEFFECT_LINK},
      {MK_ALT, all, &a, root + "/dst", DROPEFFECT_LINK},
      {MK_SHIFT, DROPEFFECT_COPY, &a, root + "/dst", DROPEFFECT_NONE},
      {0, DROPEFFECT_COPY | DROPEFFECT_LINK, &a, root + "/dst", DROPEFFECT_COPY},
      {0, DROPEFFECT_LINK, &a, root + "/dst", DROPEFFECT_LINK},
      {0, 0, &a, root + "/dst", DROPEFFECT_NONE},
      {MK_CONTROL, all, &dir, root + "/src", DROPEFFECT_NONE},      // onto itself
      {MK_CONTROL, all, &dir, root + "/src/sub", DROPEFFECT_NONE},  // onto its child
      {MK_CONTROL, all, &dir, root + "/src/sub/", DROPEFFECT_NONE},
      {MK_CONTROL, all, &dir, root + "/srcx", DROPEFFECT_COPY},  // a name that only begins alike
      {0, all, &a, "", DROPEFFECT_NONE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shellops::DropEffectFor(c.keys, c.allowed, *c.sources, c.target), c.want) << c.keys << " " << c.target;
  // Across file systems the plain drop copies.
  if (fs::is_directory("/dev/shm")) {
    EXPECT_EQ(shellops::DropEffectFor(0, all, a, "/dev/shm"), DROPEFFECT_COPY);
  }
}

// ---------------------------------------------------------------------------
// Real drags

struct DragWindows {
  // The windows are 200 wide and start at 10, 300 and 600, so they do not overlap and a point
  // falls in one of them at most.
  HWND source = nullptr;
  HWND target = nullptr;
  HWND files = nullptr;
  // Borrowed: the destructor does not release it, so the test does. While it is null a press in
  // the source starts no drag.
  IDataObject* data = nullptr;
  HRESULT result = 0;
  // Starts at a value that no single effect has, so a drag that never wrote it would show in the
  // checks.
  DWORD effect = 0xFF;
  int drags = 0;
  std::vector<AnsiString> dropped;

  DragWindows() {
    WNDCLASS wc;
    wc.lpszClassName = "X3DragWindow";
    // The result is not looked at, since each test that makes a DragWindows registers the same
    // class name again.
    RegisterClass(wc);
    source = Make(10, 10);
    target = Make(300, 10);
    files = Make(600, 10);
    DragAcceptFiles(files, true);
  }
  ~DragWindows() {
    // Called for tests that registered no target as well, so its result is ignored.
    RevokeDragDrop(target);
    DestroyWindow(source);
    DestroyWindow(target);
    DestroyWindow(files);
  }
  HWND Make(int x, int y) {
    // The window procedure holds this object's address, so the object must stay where it is until
    // its destructor has destroyed the windows. During the making of the source window the member
    // is still null, and its first messages go to DefWindowProc.
    return CreateWindowWithProc(0, "X3DragWindow", "", WS_POPUP | WS_VISIBLE, x, y, 200, 150, nullptr, nullptr, nullptr,
                                [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                  if (m == WM_LBUTTONDOWN && w == source && data) {
                                    ++drags;
                                    auto* s = new TDropSource(TMouseButton::mbLeft);
                                    // Does not return until the drag is over, so result and effect
                                    // hold the outcome of the last finished drag.
                                    result = DoDragDrop(data, s, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                                                        &effect);
                                    s->Release();
                                    return 0;
                                  }
                                  if (m == WM_DROPFILES) {
                                    auto d = reinterpret_cast<HDROP>(wp);
                                    // The index 0xFFFFFFFF asks for the number of files instead of
                                    // a name.
                                    for (UINT i = 0; i < DragQueryFile(d, 0xFFFFFFFF, nullptr, 0); ++i)
                                      dropped.push_back(DragQueryFileName(d, i));
                                    // Frees the drop handle, so the names have to be copied out
                                    // before this.
                                    DragFinish(d);
                                    return 0;
                                  }
                                  return DefWindowProc(w, m, wp, lp);
                                });
  }
  // Press in the source, move over a window in steps, let go there.
  void DragTo(HWND over, unsigned mods = guitest::None) {
    // The keys go with the moves and the release but not with the press, since the effect depends
    // on the keys held over the target and at the drop.
    guitest::MouseDown(source, 20, 20);
    guitest::MouseMove(source, 40, 30, mods, true);
    guitest::MouseMove(over, 30, 30, mods, true);
    guitest::MouseMove(over, 50, 40, mods, true);
    guitest::MouseUp(over, 50, 40, guitest::Button::Left, mods);
    guitest::RunUntilIdle();
  }
};

TEST_F(DragDrop, MouseDragsIntoAFolderWindowByKeys) {
  DragWindows w;
  IDropTarget* t = shellops::CreateFolderDropTarget(w.target, root + "/dst");
  ASSERT_EQ(RegisterDragDrop(w.target, t), S_OK);
  // A window takes one target at a time: even the same one is refused, and the later steps revoke
  // before they register another.
  EXPECT_EQ(RegisterDragDrop(w.target, t), DRAGDROP_E_ALREADYREGISTERED);
  // The window keeps its own reference, so the target lives on until it is revoked.
  t->Release();

  // Ctrl copies.
  w.data = ItemsOf(root + "/src", {"a.txt"});
  w.DragTo(w.target, guitest::Ctrl);
  EXPECT_EQ(w.drags, 1);
  EXPECT_EQ(w.result, DRAGDROP_S_DROP);
  EXPECT_EQ(w.effect, DROPEFFECT_COPY);
  EXPECT_TRUE(fs::exists(root + "/dst/a.txt"));
  EXPECT_TRUE(fs::exists(root + "/src/a.txt"));
  // Clears the way for the next drag, which brings a file of the same name into this folder using
  // the same data object.
  fs::remove(root + "/dst/a.txt");

  // No key on one file system moves.
  w.DragTo(w.target);
  EXPECT_EQ(w.effect, DROPEFFECT_MOVE);
  EXPECT_TRUE(fs::exists(root + "/dst/a.txt"));
  EXPECT_FALSE(fs::exists(root + "/src/a.txt"));
  w.data->Release();

  // Ctrl+Shift links.
  w.data = ItemsOf(root + "/dst", {"a.txt"});
  // The file lies in dst since the move above, so the links get an empty folder of their own.
  fs::create_directories(root + "/links");
  RevokeDragDrop(w.target);
  t = shellops::CreateFolderDropTarget(w.target, root + "/links");
  RegisterDragDrop(w.target, t);
  t->Release();
  w.DragTo(w.target, guitest::Ctrl | guitest::Shift);
  EXPECT_EQ(w.effect, DROPEFFECT_LINK);
  EXPECT_TRUE(fs::is_symlink(root + "/links/a.txt"));
  w.data->Release();

  // A folder dropped into its own child: nothing happens.
  w.data = ItemsOf(root, {"src"});
  RevokeDragDrop(w.target);
  t = shellops::CreateFolderDropTarget(w.target, root + "/src/sub");
  RegisterDragDrop(w.target, t);
  t->Release();
  w.DragTo(w.target, guitest::Ctrl);
  // The button was let go over the window, yet a drop that the target refuses is reported as a
  // cancel with no effect.
  EXPECT_EQ(w.result, DRAGDROP_S_CANCEL);
  EXPECT_EQ(w.effect, DROPEFFECT_NONE);
  EXPECT_FALSE(fs::exists(root + "/src/sub/src"));
  w.data->Release();
  w.data = nullptr;
}

TEST_F(DragDrop, EscapeOrASecondButtonCancels) {
  DragWindows w;
  IDropTarget* t = shellops::CreateFolderDropTarget(w.target, root + "/dst");
  RegisterDragDrop(w.target, t);
  t->Release();
  w.data = ItemsOf(root + "/src", {"a.txt"});

  guitest::MouseDown(w.source, 20, 20);
  guitest::MouseMove(w.target, 30, 30, guitest::None, true);
  // The second button ends the drag while the left one is still down. The releases that follow
  // must not turn into a drop, and they leave the buttons up for the next press.
  guitest::MouseDown(w.target, 30, 30, guitest::Button::Right);
  guitest::MouseUp(w.target, 30, 30, guitest::Button::Right);
  guitest::MouseUp(w.target, 30, 30);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.result, DRAGDROP_S_CANCEL);
  EXPECT_EQ(w.effect, DROPEFFECT_NONE);

  guitest::MouseDown(w.source, 20, 20);
  guitest::MouseMove(w.target, 30, 30, guitest::None, true);
  guitest::Key(w.target, VK_ESCAPE);
  guitest::MouseUp(w.target, 30, 30);
  guitest::RunUntilIdle();
  // The result still holds the cancel of the first drag, so the count is what shows that the
  // second press began a drag of its own.
  EXPECT_EQ(w.drags, 2);
  EXPECT_EQ(w.result, DRAGDROP_S_CANCEL);
  EXPECT_FALSE(fs::exists(root + "/dst/a.txt"));
  EXPECT_TRUE(fs::exists(root + "/src/a.txt"));
  // A cancelled drag has to give the mouse back, or later mouse input would still go to the window
  // that held it.
  EXPECT_EQ(GetCapture(), nullptr);
  w.data->Release();
  w.data = nullptr;
}

TEST_F(DragDrop, OntoAWindowThatAcceptsFiles) {
  DragWindows w;
  w.data = ItemsOf(root + "/src", {"a.txt"});
  // This window has no drop target, just DragAcceptFiles, so the drop reaches it as WM_DROPFILES.
  // The effect is a copy even though a move was allowed and no key was held, and the source file
  // stays.
  w.DragTo(w.files);
  EXPECT_EQ(w.result, DRAGDROP_S_DROP);
  EXPECT_EQ(w.effect, DROPEFFECT_COPY);
  EXPECT_EQ(w.dropped, std::vector<AnsiString>{FromNativePath(root + "/src/a.txt")});
  EXPECT_TRUE(fs::exists(root + "/src/a.txt"));
  w.data->Release();
  w.data = nullptr;
}

TEST_F(DragDrop, FromAnotherProgram) {
  DragWindows w;
  IDropTarget* t = shellops::CreateFolderDropTarget(w.target, root + "/dst");
  RegisterDragDrop(w.target, t);
  t->Release();
  // A name that is not UTF-8 arrives whole.
  const std::string odd = "b\xff\xfe.txt";
  std::ofstream(root + "/src/" + odd) << "beta";
  DWORD taken = 0xFF;
  guitest::DesktopDrop(w.target, 20, 20, "text/uri-list", EncodeUriList({root + "/src/" + odd}),
                       DROPEFFECT_COPY | DROPEFFECT_MOVE, guitest::Ctrl, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(taken, DROPEFFECT_COPY);
  EXPECT_TRUE(fs::exists(root + "/dst/" + odd));
  EXPECT_TRUE(fs::exists(root + "/src/" + odd));
  // Without files, or only allowing what the keys do not ask, it is refused.
  guitest::DesktopDrop(w.target, 20, 20, "text/plain", "hello", DROPEFFECT_COPY, guitest::None, &taken);
  guitest::RunUntilIdle();
  // Plain text names no files, so the folder target takes nothing and the effect reported to the
  // other program is 0.
  EXPECT_EQ(taken, 0u);
  // Shift asks for a move while the other program allows just a copy, the same case that gives
  // none in EffectByKeys.
  guitest::DesktopDrop(w.target, 20, 20, "text/uri-list", EncodeUriList({root + "/src/a.txt"}), DROPEFFECT_COPY,
                       guitest::Shift, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(taken, 0u);
  EXPECT_FALSE(fs::exists(root + "/dst/a.txt"));
  // A window that takes files without a target: the odd name whole.
  w.dropped.clear();
  guitest::DesktopDrop(w.files, 20, 20, "text/uri-list", EncodeUriList({root + "/src/" + odd}), DROPEFFECT_COPY,
                       guitest::None, &taken);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.dropped, std::vector<AnsiString>{FromNativePath(root + "/src/" + odd)});
}

TEST_F(DragDrop, ARegistrationGoesWithItsWindow) {
  // A window destroyed without revoking: its target is let go, and a later
  // window (at whatever address) has none.
  struct Counted final : TUnknownImpl<IDropTarget> {
    // Points to a flag outside the object, so the test can still read it after the destructor has
    // run.
    bool* gone;
    explicit Counted(bool* g) : gone(g) {}
    ~Counted() override { *gone = true; }
    // The comma clears the effect first and then returns S_OK, so this target answers each call
    // but accepts nothing.
    HRESULT DragEnter(IDataObject*, DWORD, TPoint, DWORD* e) override { return *e = 0, S_OK; }
    HRESULT DragOver(DWORD, TPoint, DWORD* e) override { return *e = 0, S_OK; }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject*, DWORD, TPoint, DWORD* e) override { return *e = 0, S_OK; }
  };
  WNDCLASS wc;
  wc.lpszClassName = "X3GoneWindow";
  RegisterClass(wc);
  bool gone = false;
  auto* t = new Counted(&gone);
  // Just the first window gets the target. The others are made and destroyed in turn so that an
  // old address may come up again, and each must start without a target.
  for (int i = 0; i < 20; ++i) {
    HWND w = CreateWindowEx(0, "X3GoneWindow", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RegisteredDropTarget(w), nullptr);
    if (i == 0) {
      ASSERT_EQ(RegisterDragDrop(w, t), S_OK);
    }
    DestroyWindow(w);
  }
  // The test's own reference keeps the target alive up to here. That the next release frees it
  // proves the destroyed window gave up its reference; had it kept one, the flag would stay false.
  EXPECT_FALSE(gone);
  t->Release();
  EXPECT_TRUE(gone);
}

}  // namespace
