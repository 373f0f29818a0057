#!/usr/bin/python3
"""A stand-in for the desktop's notification service: owns org.freedesktop.Notifications on
the session bus of DBUS_SESSION_BUS_ADDRESS and records each call as one JSON line in the file
named by its argument. With --gtk it also plays the GTK notification service
(org.gtk.Notifications), as a GNOME desktop does. Prints "ready" once it owns its names. Each
line on standard input makes it emit a signal as a notification server does when the user acts:

    invoke <id> <action key>     ActionInvoked
    closed <id> <reason>         NotificationClosed

Runs on the distribution's interpreter, where python3-gi is installed."""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
    <arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""
PATH = "/org/freedesktop/Notifications"
NAME = "org.freedesktop.Notifications"

GTK_INTERFACE = """<node><interface name="org.gtk.Notifications">
  <method name="AddNotification">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
  </method>
  <method name="RemoveNotification"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""
GTK_PATH = "/org/gtk/Notifications"
GTK_NAME = "org.gtk.Notifications"


class Service:
    def __init__(self, record_path):
        self.record = open(record_path, "a", buffering=1)
        self.last_id = 0
        self.connection = None

    def write(self, entry):
        self.record.write(json.dumps(entry) + "\n")

    def emit(self, signal, parameters):
        self.connection.emit_signal(None, PATH, NAME, signal, parameters)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "test", "1", "1.2")))
        elif method == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, timeout = parameters.unpack()
            self.last_id = replaces_id or self.last_id + 1
            self.write({"method": "Notify", "id": self.last_id, "app_name": app_name, "app_icon": app_icon,
                        "summary": summary, "body": body, "actions": actions,
                        "hints": {key: value for key, value in hints.items() if isinstance(value, (str, int, bool))}})
            invocation.return_value(GLib.Variant("(u)", (self.last_id,)))
        elif method == "CloseNotification":
            (notification_id,) = parameters.unpack()
            self.write({"method": "CloseNotification", "id": notification_id})
            invocation.return_value(None)
            self.emit("NotificationClosed", GLib.Variant("(uu)", (notification_id, 3)))

    def on_gtk_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "AddNotification":
            app_id, notification_id, notification = parameters.unpack()
            self.write({"method": method, "app_id": app_id, "id": notification_id,
                        "title": notification.get("title"), "body": notification.get("body")})
        elif method == "RemoveNotification":
            app_id, notification_id = parameters.unpack()
            self.write({"method": method, "app_id": app_id, "id": notification_id})
        invocation.return_value(None)

    def on_stdin(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if not line.strip():
            return True
        command, notification_id, argument = line.split()
        if command == "invoke":
            self.emit("ActionInvoked", GLib.Variant("(us)", (int(notification_id), argument)))
        elif command == "closed":
            self.emit("NotificationClosed", GLib.Variant("(uu)", (int(notification_id), int(argument))))
        return True


def main():
    service = Service(sys.argv[1])
    names = {NAME: (PATH, INTERFACE, service.on_call)}
    if "--gtk" in sys.argv[2:]:
        names[GTK_NAME] = (GTK_PATH, GTK_INTERFACE, service.on_gtk_call)
    owned = set()

    def on_bus(connection, name):
        service.connection = connection
        path, interface, on_call = names[name]
        connection.register_object(path, Gio.DBusNodeInfo.new_for_xml(interface).interfaces[0], on_call, None, None)

    def on_name(connection, name):
        owned.add(name)
        if owned == set(names):
            print("ready", flush=True)

    def on_lost(connection, name):
        print("lost the name", name, file=sys.stderr, flush=True)
        loop.quit()

    for name in names:
        Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus, on_name, on_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      service.on_stdin)
    loop.run()


loop = GLib.MainLoop()
if __name__ == "__main__":
    main()
