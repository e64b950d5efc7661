"""A drag source for tests: a small window whose button, dragged with the
mouse, offers one address (as text/uri-list and as text), the way a link or
a file dragged from a browser or a file manager does.

    drag_source.py URI     prints "ready X Y" (the button's centre on the
                           screen) once it is on screen, "given" each time a
                           drop target took the address, and runs until killed
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI_LIST = 0
TEXT = 1


def main():
    uri = sys.argv[1]
    window = Gtk.Window(title="Sleepbron")
    window.set_default_size(160, 80)
    window.move(0, 0)
    button = Gtk.Button(label="Sleep")
    targets = Gtk.TargetList.new([])
    targets.add_uri_targets(URI_LIST)
    targets.add_text_targets(TEXT)
    button.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    button.drag_source_set_target_list(targets)

    def give(_widget, _context, data, info, _time):
        if info == URI_LIST:
            data.set_uris([uri])
        else:
            data.set_text(uri, -1)
        print("given", flush=True)
    button.connect("drag-data-get", give)
    window.add(button)
    window.connect("destroy", Gtk.main_quit)

    def shown(*_):
        _, x, y = button.get_window().get_origin()
        a = button.get_allocation()
        print(f"ready {x + a.x + a.width // 2} {y + a.y + a.height // 2}", flush=True)
        return False
    window.connect("map-event", lambda *_: GLib.timeout_add(200, shown))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
