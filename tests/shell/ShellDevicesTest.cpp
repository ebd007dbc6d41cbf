// Device changes: the mount monitor over fixture mount tables, drive types,
// and the relay that hands the changes to registered methods.

#include <gtest/gtest.h>

#include "ShellTestTree.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/shell/Dbt.h"
#include "shell/UiShellUtils.h"

namespace shelltests {
namespace {

// Checks that changes in a made-up mount table come out as device messages and drive types, and
// that a relay hands such messages on to registered methods. Line builds a table row, Mounts puts
// the table in place, and the fixture's window collects what the monitor posts until Told drains
// it. The monitor compares with the table it last saw, so the first table has to be set before the
// monitor is built.
class Devices : public TempTree {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    TempTree::SetUp();
    wnd = AllocateHWnd([](TMessage&) {});
  }
  void TearDown() override {
    DeallocateHWnd(wnd);
    TempTree::TearDown();
  }
  // Gives one row in the form of Linux's mountinfo: Line(22, "/", "ext4", "8:1") makes "22 1 8:1 /
  // / rw - ext4 src rw" and a line end.
  std::string Line(int id, const std::string& point, const std::string& type, const std::string& dev = "0:40") {
    return std::to_string(id) + " 1 " + dev + " / " + point + " rw - " + type + " src rw\n";
  }
  std::vector<WPARAM> Told() {
    std::vector<WPARAM> out;
    MSG m;
    while (PeekMessage(&m, wnd, WM_DEVICECHANGE, WM_DEVICECHANGE, PM_REMOVE)) out.push_back(m.wParam);
    return out;
  }
  HWND wnd = nullptr;
};

TEST_F(Devices, MonitorTellsMountsFoundAndGone) {
  MakeDir("usb");
  MakeDir("share");
  const std::string base = Line(22, "/", "ext4", "8:1");
  Mounts(base + Line(30, P("usb"), "vfat"));
  TMountMonitor monitor(wnd);
  EXPECT_EQ(monitor.Check(), 0);
  // Row 30 goes and row 31 comes within one check, which makes two changes; the arrival is told
  // before the removal.
  Mounts(base + Line(31, P("share"), "nfs4"));
  EXPECT_EQ(monitor.Check(), 2);
  EXPECT_EQ(Told(), (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}));
  // Pseudo file systems come and go unseen.
  Mounts(base + Line(31, P("share"), "nfs4") + "40 1 0:5 / /proc rw - proc proc rw\n");
  EXPECT_EQ(monitor.Check(), 0);
}

TEST_F(Devices, DriveTypesByMount) {
  struct Case {
    const char* dir;
    const char* type;
    UINT expected;
  };
  const Case cases[] = {{"nfs", "nfs", DRIVE_REMOTE},      {"smb", "cifs", DRIVE_REMOTE},
                        {"ram", "tmpfs", DRIVE_RAMDISK},   {"cd", "iso9660", DRIVE_CDROM},
                        {"dvd", "udf", DRIVE_CDROM},       {"disk", "ext4", DRIVE_FIXED}};
  std::string table = Line(22, "/", "ext4", "8:1");
  int id = 30;
  for (const auto& c : cases) {
    MakeDir(c.dir);
    table += Line(id++, P(c.dir), c.type);
  }
  Mounts(table);
  for (const auto& c : cases) {
    // The inner folder is no mount point, so its type has to come from the mount that holds it:
    // nfs/inner is remote because nfs is.
    MakeDir(std::string(c.dir) + "/inner");
    EXPECT_EQ(GetDriveType(P(c.dir) + "/inner"), c.expected) << c.dir;
  }
  EXPECT_EQ(GetDriveType(P("missing")), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveType(""), DRIVE_NO_ROOT_DIR);
}

struct Listener {
  TUiDeviceChangeHandler* relay = nullptr;
  Listener* other = nullptr;  // taken out by this one's first call
  std::vector<WPARAM> heard;
  void Heard(TMessage& m) {
    heard.push_back(m.WParam);
    // Runs while the relay is going through its methods, so the list shrinks in mid-round.
    if (other) relay->Unregister(MakeMethod<&Listener::Heard>(other));
  }
};

TEST_F(Devices, RelayPostsAgainAndSkipsMethodsTakenOut) {
  TUiDeviceChangeHandler relay;
  Listener first, second, third;
  first.relay = &relay;
  first.other = &second;
  relay.Register(MakeMethod<&Listener::Heard>(&first));
  relay.Register(MakeMethod<&Listener::Heard>(&second));
  relay.Register(MakeMethod<&Listener::Heard>(&third));
  // The broadcast returns before any method runs.
  SendMessage(relay.Handle(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_TRUE(first.heard.empty());
  guitest::RunUntilIdle();
  EXPECT_EQ(first.heard, std::vector<WPARAM>{DBT_DEVICEARRIVAL});
  // It was registered when the message came but was taken out before its turn; the third, behind
  // it, is still called.
  EXPECT_TRUE(second.heard.empty());
  EXPECT_EQ(third.heard, std::vector<WPARAM>{DBT_DEVICEARRIVAL});
  relay.Unregister(MakeMethod<&Listener::Heard>(&second));  // absent: nothing
  relay.SetEnabled(false);
  SendMessage(relay.Handle(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
  guitest::RunUntilIdle();
  // A message that comes while the relay is off is dropped, not kept for later: the last check
  // finds two entries, not three.
  EXPECT_EQ(third.heard.size(), 1u);
  relay.SetEnabled(true);
  PostMessage(relay.Handle(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
  guitest::RunUntilIdle();
  EXPECT_EQ(third.heard, (std::vector<WPARAM>{DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE}));
}

}  // namespace
}  // namespace shelltests
