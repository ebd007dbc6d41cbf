#!/usr/bin/python3
# Lists the toolbars example's menu bar and toolbars with their buttons as a
# screen reader sees them over AT-SPI, then presses Save and shows that the
# call returned before the button's click ran (the title changes after).
# Needs python3-pyatspi and a session bus with the accessibility bus:
#
#   dbus-run-session -- sh -c '/usr/libexec/at-spi-bus-launcher --launch-immediately &
#     sleep 1; QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 toolbars-example & sleep 4;
#     /usr/bin/python3 examples/toolbars/atspi-check.py; kill %2 %1'
import sys
import time

import pyatspi


def find_app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is None:
            continue
        for i in range(a.childCount):
            if (a.getChildAtIndex(i).name or "").startswith("Toolbars"):
                return a
    return None


def bars_of(node, found):
    if node.getRoleName() in ("tool bar", "menu bar"):
        found.append(node)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            bars_of(child, found)
    return found


app = find_app()
if app is None:
    sys.exit("the toolbars example is not running")
save = None
for bar in bars_of(app, []):
    print("%s %r:" % (bar.getRoleName(), bar.name))
    for i in range(bar.childCount):
        item = bar.getChildAtIndex(i)
        try:
            action = item.queryAction()
            names = [action.getName(k) for k in range(action.nActions)]
            key = action.getKeyBinding(0) if action.nActions else ""
        except NotImplementedError:
            names, key = [], ""
        print("   %-12s %-14r actions=%s key=%r" % (item.getRoleName(), item.name, names, key))
        if bar.name == "Standard" and item.name == "Save":
            save = item
if save is None:
    sys.exit("no Save button on the Standard toolbar")
frame = app.getChildAtIndex(0)
started = time.time()
save.queryAction().doAction(0)
print("doAction returned after %.3f s; the title then: %r" % (time.time() - started, frame.name))
time.sleep(1.0)
print("a second later: %r" % app.getChildAtIndex(0).name)
