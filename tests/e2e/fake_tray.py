#!/usr/bin/python3
"""A stand-in for the desktop's tray and launcher on the session bus of DBUS_SESSION_BUS_ADDRESS:
owns org.kde.StatusNotifierWatcher with a registered host (unless --no-watcher), takes the
items that register, and records as JSON lines in the file named by its argument every item
registered and every com.canonical.Unity.LauncherEntry Update signal on the bus. Prints "ready"
once it owns its name (or listens, without a watcher). Each line on standard input is a
request, its answer recorded as {"reply": <request>, ...}:

    layout                 the registered item's menu: dbusmenu GetLayout(0, -1, [])
    properties             the item's Title, ToolTip and IconPixmap sizes
    activate               the user clicks the icon: Activate(0, 0)
    click <id>             the user clicks a menu item: Event(id, "clicked", 0, 0)
    host off | host on     the host leaves or comes back (StatusNotifierHostUnregistered/Registered)

Runs on the distribution's interpreter, where python3-gi is installed."""
import json
import sys

from gi.repository import Gio, GLib

WATCHER = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""
NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


def plain(value):
    """A GVariant's value as JSON can hold it (byte arrays as their length)."""
    if isinstance(value, GLib.Variant):
        value = value.unpack()
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(v, int) for v in value) and len(value) > 64:
            return len(value)
        return [plain(v) for v in value]
    return value


class Tray:
    def __init__(self, record_path):
        self.record = open(record_path, "a", buffering=1)
        self.connection = None
        self.host = True
        self.item = None  # (bus name, object path)

    def write(self, entry):
        self.record.write(json.dumps(entry) + "\n")

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = parameters.unpack()
            self.item = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            self.write({"registered": service, "sender": sender})
            connection.emit_signal(None, PATH, NAME, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (sender + service,)))
        invocation.return_value(None)

    def on_property(self, connection, sender, path, interface, name):
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", self.host)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return GLib.Variant("as", ["%s%s" % self.item] if self.item else [])

    def on_launcher(self, connection, sender, path, interface, signal, parameters):
        uri, properties = parameters.unpack()
        self.write({"launcher": uri, "properties": plain(properties), "sender": sender})

    def call(self, path, interface, method, parameters, reply_type=None):
        return self.connection.call_sync(self.item[0], path, interface, method, parameters,
                                         GLib.VariantType(reply_type) if reply_type else None,
                                         Gio.DBusCallFlags.NONE, 5000, None)

    def item_property(self, name):
        reply = self.call(self.item[1], "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, name)))
        return reply.unpack()[0]

    def request(self, line):
        words = line.split()
        entry = {"reply": line}
        try:
            if words[0] == "layout":
                menu = self.item_property("Menu")
                reply = self.call(menu, "com.canonical.dbusmenu", "GetLayout", GLib.Variant("(iias)", (0, -1, [])))
                entry["layout"] = plain(reply)
            elif words[0] == "properties":
                entry["title"] = self.item_property("Title")
                entry["tooltip"] = plain(self.item_property("ToolTip"))
                entry["pixmaps"] = [[w, h, len(data)] for w, h, data in self.item_property("IconPixmap")]
            elif words[0] == "activate":
                self.call(self.item[1], ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
            elif words[0] == "click":
                menu = self.item_property("Menu")
                self.call(menu, "com.canonical.dbusmenu", "Event",
                          GLib.Variant("(isvu)", (int(words[1]), "clicked", GLib.Variant("i", 0), 0)))
            elif words[0] == "host":
                self.host = words[1] == "on"
                signal = "StatusNotifierHostRegistered" if self.host else "StatusNotifierHostUnregistered"
                self.connection.emit_signal(None, PATH, NAME, signal, None)
        except GLib.Error as error:
            entry["error"] = error.message
        self.write(entry)

    def on_stdin(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip():
            self.request(line.strip())
        return True


def main():
    tray = Tray(sys.argv[1])
    watcher = "--no-watcher" not in sys.argv[2:]
    tray.connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    tray.connection.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                                     Gio.DBusSignalFlags.NONE, tray.on_launcher)

    def on_name(connection, name):
        print("ready", flush=True)

    def on_lost(connection, name):
        print("lost the name", name, file=sys.stderr, flush=True)
        loop.quit()

    if watcher:
        tray.connection.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0], tray.on_call,
                                        tray.on_property, None)
        Gio.bus_own_name_on_connection(tray.connection, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_name, on_lost)
    else:
        print("ready", flush=True)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, tray.on_stdin)
    loop.run()


loop = GLib.MainLoop()
if __name__ == "__main__":
    main()
