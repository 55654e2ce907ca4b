#!/usr/bin/python3
# Reads and drives an application over the AT-SPI accessibility bus, as a screen reader does.
#   atspi_probe.py tree APP            -> JSON list of {name, role, description, value, actions}
#   atspi_probe.py do APP NAME ACTION  -> runs the named action of the control called NAME
import json
import sys
import time

from gi.repository import Gio, GLib

TIMEOUT_MS = 20000
ACCESSIBLE = "org.a11y.atspi.Accessible"


def a11y_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, GLib.VariantType("(s)"), 0, TIMEOUT_MS, None).unpack()[0]
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


BUS = a11y_bus()


def call(node, interface, method, args=None, reply=None):
    name, path = node
    result = BUS.call_sync(name, path, interface, method, args,
                           GLib.VariantType(reply) if reply else None, 0, TIMEOUT_MS, None)
    return result.unpack() if result else None


def prop(node, interface, key):
    return call(node, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (interface, key)), "(v)")[0]


def children(node):
    return [tuple(c) for c in call(node, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]]


def application(app_name):
    root = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    for app in children(root):
        try:
            if prop(app, ACCESSIBLE, "Name") == app_name:
                return app
        except GLib.Error:
            continue
    return None


def describe(node):
    interfaces = call(node, ACCESSIBLE, "GetInterfaces", None, "(as)")[0]
    entry = {
        "name": prop(node, ACCESSIBLE, "Name"),
        "role": call(node, ACCESSIBLE, "GetRoleName", None, "(s)")[0],
        "description": prop(node, ACCESSIBLE, "Description"),
        "actions": [],
        "value": None,
    }
    if "org.a11y.atspi.Action" in interfaces:
        entry["actions"] = [a[0] for a in call(node, "org.a11y.atspi.Action", "GetActions",
                                               None, "(a(sss))")[0]]
    if "org.a11y.atspi.Value" in interfaces:
        entry["value"] = prop(node, "org.a11y.atspi.Value", "CurrentValue")
    return entry


def walk(node, out, depth=0):
    entry = describe(node)
    entry["node"] = list(node)
    out.append(entry)
    # The entries of a picker's menu are not controls of the window.
    if entry["role"] in ("list", "menu", "popup menu") or depth > 30:
        return
    for child in children(node):
        walk(child, out, depth + 1)


def main():
    command, app_name = sys.argv[1], sys.argv[2]
    # The application joins the bus a moment after the bus itself is started.
    app = None
    for _ in range(100):
        app = application(app_name)
        if app is not None:
            break
        time.sleep(0.2)
    if app is None:
        print(json.dumps({"error": "application not on the bus"}))
        return 1
    found = []
    walk(app, found)
    if command == "tree":
        print(json.dumps(found))
        return 0
    name, action = sys.argv[3], sys.argv[4]
    for entry in found:
        if entry["name"] == name and action in entry["actions"]:
            call(tuple(entry["node"]), "org.a11y.atspi.Action", "DoAction",
                 GLib.Variant("(i)", (entry["actions"].index(action),)), "(b)")
            print(json.dumps({"done": True}))
            return 0
    print(json.dumps({"error": "no control with that name and action"}))
    return 1


if __name__ == "__main__":
    sys.exit(main())
