#!/usr/bin/python3
"""A desktop notification service for tests: owns org.freedesktop.Notifications on the
session bus it is started on and appends every Notify call to a file, one line per call:
application, summary and body separated by tabs.

Usage: notification_recorder.py CALLS_FILE READY_FILE
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, calls):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.calls = calls
        self.next_id = 1

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        with open(self.calls, "a", encoding="utf-8") as out:
            out.write(f"{app}\t{summary}\t{body}\n")
        self.next_id += 1
        return self.next_id

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("recorder", "test", "1", "1.2")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus)
    service = Notifications(bus, sys.argv[1])
    with open(sys.argv[2], "w") as ready:
        ready.write("ready\n")
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
