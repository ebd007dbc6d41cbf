// The device-change relay.

#include <algorithm>

#include "platform/gui/Controls.h"
#include "platform/shell/Dbt.h"
#include "shell/UiShellUtils.h"

struct TUiDeviceChangeHandler::Monitor {
  explicit Monitor(HWND wnd) : mounts(wnd) {}
  TMountMonitor mounts;
};

TUiDeviceChangeHandler::TUiDeviceChangeHandler() {
  wnd_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  monitor_ = std::make_unique<Monitor>(wnd_);
}

TUiDeviceChangeHandler::~TUiDeviceChangeHandler() {
  monitor_.reset();
  DeallocateHWnd(wnd_);
}

void TUiDeviceChangeHandler::Register(TDeviceChangeMethod Method) { methods_.push_back(Method); }

void TUiDeviceChangeHandler::Unregister(TDeviceChangeMethod Method) {
  auto it = std::find(methods_.begin(), methods_.end(), Method);
  if (it == methods_.end()) return;
  methods_.erase(it);
}

void TUiDeviceChangeHandler::WndProc(TMessage& Message) {
  if (Message.Msg == WM_DEVICECHANGE) {
    PostMessage(wnd_, WM_SHELLDEVICECHANGE, Message.WParam, Message.LParam);
    Message.Result = DefWindowProc(wnd_, Message.Msg, Message.WParam, Message.LParam);
  } else if (Message.Msg == WM_SHELLDEVICECHANGE) {
    if (!enabled_) return;
    // A handler may free a control, which unregisters: walk a copy and
    // call only those still registered.
    const std::vector<TDeviceChangeMethod> snapshot = methods_;
    for (const auto& method : snapshot) {
      if (std::find(methods_.begin(), methods_.end(), method) == methods_.end()) continue;
      method(Message);
    }
  } else {
    Message.Result = DefWindowProc(wnd_, Message.Msg, Message.WParam, Message.LParam);
  }
}

TUiDeviceChangeHandler* DeviceChangeHandler() {
  // Kept to the end of the process: its window must not go after the
  // application's loop is gone.
  static TUiDeviceChangeHandler* handler = new TUiDeviceChangeHandler;
  return handler;
}
