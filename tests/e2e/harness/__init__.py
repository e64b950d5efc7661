"""Harness for end-to-end tests of the desktop client: the real program in a
private desktop session (Xvfb, its own session bus, openbox if asked, our own
notification server and tray host), observed from outside.

    from harness import Session, wait_until

    with Session(window_manager=True, tray=True, lang="nl_NL.UTF-8") as s:
        app = s.launch([CREWDESK], extra_env={...})
        window = s.x.find_window(r"^Crewdesk$")          # XWindow
        window.geometry(); window.frame_geometry(); window.map_state()
        window.is_maximized(); window.is_fullscreen(); window.net_wm_state()
        window.press("ctrl+q"); window.request_close(); window.maximize()
        s.notifications.wait_for(lambda n: n["summary"] == "...")
        item = s.tray.wait_for_item(); item.tooltip().title; item.click("Quit")
        images.is_flat(s.screenshot("after-start"))
        assert app.wait(timeout=10) == 0

Run with /usr/bin/python3 (Debian's dbus, gi and Xlib modules).
"""

from . import images
from .notifications import NotificationRecorder
from .processes import ChildProcess
from .session import Program, Session
from .tray import MenuEntry, Pixmap, ToolTip, TrayHost, TrayItem, strip_mnemonic
from .waiting import Deadline, WaitTimeout, wait_until
from .xwindows import Rect, XWindow, XWindows

__all__ = [
    "ChildProcess", "Deadline", "MenuEntry", "NotificationRecorder", "Pixmap", "Program", "Rect",
    "Session", "ToolTip", "TrayHost", "TrayItem", "WaitTimeout", "XWindow", "XWindows", "images",
    "strip_mnemonic", "wait_until",
]
