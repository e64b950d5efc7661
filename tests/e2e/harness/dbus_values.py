"""The test side's view of the session bus: blocking calls, plain Python values."""

import dbus

BUS_NAME = "org.freedesktop.DBus"
BUS_PATH = "/org/freedesktop/DBus"
PROPERTIES = "org.freedesktop.DBus.Properties"


def connect(address):
    """A private connection to the bus at `address`, for blocking calls only."""
    return dbus.bus.BusConnection(address)


def plain(value):
    """Turns a value received from dbus-python into plain Python: str, int,
    float, bool, bytes (for byte arrays), list, tuple (for structs and for
    several return values), dict."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, int):  # every integer type, dbus.Byte included
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, str):  # String, ObjectPath, Signature
        return str(value)
    if isinstance(value, (bytes, dbus.ByteArray)):
        return bytes(value)
    if isinstance(value, dbus.Array) and value.signature == "y":
        return bytes(int(b) for b in value)
    if isinstance(value, dict):
        return {plain(k): plain(v) for k, v in value.items()}
    if isinstance(value, tuple):
        return tuple(plain(v) for v in value)
    if isinstance(value, list):
        return [plain(v) for v in value]
    return value


def name_owner_pid(bus, name):
    """The pid of the process that owns `name` on `bus`, or None if nobody does."""
    try:
        owner = bus.get_name_owner(name)
    except dbus.exceptions.DBusException:
        return None
    return int(bus.call_blocking(BUS_NAME, BUS_PATH, BUS_NAME, "GetConnectionUnixProcessID", "s", (owner,)))
