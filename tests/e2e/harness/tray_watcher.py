#!/usr/bin/python3
"""A tray host for tests: owns org.kde.StatusNotifierWatcher on the session bus
and records which items register, without drawing anything.

    tray_watcher.py --log FILE [--no-host]

It counts itself as a registered tray host unless --no-host is given (a
watcher without a host: items should then behave as if there were no tray).
Items are dropped, with StatusNotifierItemUnregistered, when their bus
connection goes away. Log lines: {"event": "item-registered" |
"item-unregistered" | "host-registered" | "host-unregistered", ...}.

Exits with 2 if the name is already owned.
"""

import argparse
import sys

import dbus
import dbus.service

import bus_service
import jsonlog

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
IFACE = "org.kde.StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"
ITEM_PATH = "/StatusNotifierItem"
PROTOCOL_VERSION = 0

PROPERTIES_XML = f"""  <interface name="{IFACE}">
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, log, own_host):
        super().__init__(bus, PATH)
        self._bus = bus
        self._log = log
        self._items = {}  # "bus-name/path" -> unique name of the owner
        self._hosts = {}  # service -> unique name of the owner
        if own_host:
            self._hosts["(this watcher)"] = bus.get_unique_name()
        bus.add_signal_receiver(self._name_owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus", path="/org/freedesktop/DBus")

    def _owner(self, name):
        return name if name.startswith(":") else str(self._bus.get_name_owner(name))

    def _pid(self, unique_name):
        try:
            return int(self._bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                               "s", (unique_name,)))
        except dbus.exceptions.DBusException:
            return None

    @dbus.service.method(IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names either its bus name (object at /StatusNotifierItem) or
        # only its object path (on the caller's own connection).
        service = str(service)
        if service.startswith("/"):
            bus_name, path = str(sender), service
        else:
            bus_name, path = service, ITEM_PATH
        item = bus_name + path
        try:
            owner = self._owner(bus_name)
        except dbus.exceptions.DBusException as e:
            raise dbus.exceptions.DBusException(f"{bus_name} has no owner",
                                                name="org.freedesktop.DBus.Error.InvalidArgs") from e
        already = item in self._items
        self._items[item] = owner
        self._log.write({"event": "item-registered", "item": item, "service": service,
                         "sender": str(sender), "sender_pid": self._pid(str(sender)), "again": already})
        if not already:
            self.StatusNotifierItemRegistered(item)
            self._items_changed()

    @dbus.service.method(IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender=None):
        service = str(service)
        first = not self._hosts
        self._hosts[service] = str(sender)
        self._log.write({"event": "host-registered", "service": service, "sender": str(sender)})
        if first:
            self.StatusNotifierHostRegistered()
            self.PropertiesChanged(IFACE, {"IsStatusNotifierHostRegistered": dbus.Boolean(True)}, [])

    @dbus.service.signal(IFACE, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(IFACE, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(IFACE, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(IFACE, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    def _name_owner_changed(self, name, old_owner, new_owner):
        if not old_owner:
            return
        for item, owner in list(self._items.items()):
            # The item's connection closed, or its well-known name moved on.
            if owner == old_owner and (name == old_owner or item.startswith(name + "/")):
                del self._items[item]
                self._log.write({"event": "item-unregistered", "item": item})
                self.StatusNotifierItemUnregistered(item)
                self._items_changed()
        for service, owner in list(self._hosts.items()):
            if owner == old_owner and name == old_owner:
                del self._hosts[service]
                self._log.write({"event": "host-unregistered", "service": service})
                if not self._hosts:
                    self.StatusNotifierHostUnregistered()
                    self.PropertiesChanged(IFACE, {"IsStatusNotifierHostRegistered": dbus.Boolean(False)}, [])

    def _items_changed(self):
        self.PropertiesChanged(IFACE, {"RegisteredStatusNotifierItems": self._item_list()}, [])

    def _item_list(self):
        return dbus.Array(list(self._items), signature="s")

    def _all(self):
        return {
            "RegisteredStatusNotifierItems": self._item_list(),
            "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self._hosts)),
            "ProtocolVersion": dbus.Int32(PROTOCOL_VERSION),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        values = self._all() if interface == IFACE else {}
        if name not in values:
            raise dbus.exceptions.DBusException(f"no property {interface}.{name}",
                                                name="org.freedesktop.DBus.Error.UnknownProperty")
        return values[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self._all() if interface == IFACE else {}, signature="sv")

    @dbus.service.method(PROPERTIES, in_signature="ssv", out_signature="")
    def Set(self, interface, name, value):
        raise dbus.exceptions.DBusException(f"{interface}.{name} is read-only",
                                            name="org.freedesktop.DBus.Error.PropertyReadOnly")

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        # dbus-python lists methods and signals only; add the properties.
        xml = super().Introspect(object_path, connection)
        return xml.replace(f'  <interface name="{IFACE}">\n', PROPERTIES_XML, 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--no-host", action="store_true")
    args = parser.parse_args()

    return bus_service.run(NAME, lambda bus: Watcher(bus, jsonlog.Writer(args.log), own_host=not args.no_host),
                           "tray_watcher")


if __name__ == "__main__":
    sys.exit(main())
