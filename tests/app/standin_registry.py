"""A stand-in for the AT-SPI registry, with a screen reader behind it whose answers a test sets:
it owns org.a11y.atspi.Registry on a private accessibility bus of its own (a dbus-daemon, whose
address it gives as org.a11y.Bus on the session bus, as at-spi-bus-launcher does) and answers NotifyListenersSync after a delay the test
sets for each key, or never, taking the keys the test names (by keysym: the program offers a key's
text empty where it is a control character). It records every key offered: "+KP_Enter" for a
press, "-KP_Enter" for its release.

It runs on a thread of its own with its own GLib main context, so that a test can wait and type
while it answers.
"""
import os
import threading
import time

from gi.repository import Gio, GLib

from desktop import Failed, line_from

INTROSPECTION = """
<node>
  <interface name="org.a11y.atspi.DeviceEventController">
    <method name="NotifyListenersSync">
      <arg direction="in" type="(uiiiisb)"/>
      <arg direction="out" type="b"/>
    </method>
  </interface>
  <interface name="org.a11y.atspi.Socket">
    <method name="Embed">
      <arg direction="in" type="(so)"/>
      <arg direction="out" type="(so)"/>
    </method>
  </interface>
  <interface name="org.a11y.atspi.Registry">
    <method name="GetRegisteredEvents">
      <arg direction="out" type="a(ss)"/>
    </method>
  </interface>
  <interface name="org.a11y.Bus">
    <method name="GetAddress">
      <arg direction="out" type="s"/>
    </method>
  </interface>
</node>
"""

NEVER = None


def keysym_name(code):
    """X keysym names of the keys the tests type."""
    names = {0xff8d: "KP_Enter", 0xff0d: "Return", 0xff1b: "Escape", 0x20: "space",
             0xff09: "Tab", 0xff08: "BackSpace"}
    if code in names:
        return names[code]
    if 0x20 < code < 0x7f:
        return chr(code)
    return "0x%x" % code


class Registry:
    """The stand-in registry. answer(key, index) gives the delay in seconds before the answer to
    the index-th press or release offered (None: never); takes is the set of keys taken."""

    def __init__(self, procs, env):
        self.session = env["DBUS_SESSION_BUS_ADDRESS"]
        r, w = os.pipe()
        self.bus = procs.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--print-address=%d" % w], pass_fds=(w,), env=env)
        os.close(w)
        self.address = line_from(r, 10, "the accessibility bus")
        self.lock = threading.Lock()
        self.offered = []
        self.answer = lambda key, index: 0
        self.takes = set()
        self.unanswered = []
        # Set when a program embeds itself in the registry, as Qt's bridge does at its start.
        self.embedded = False
        self.context = GLib.MainContext()
        self.loop = GLib.MainLoop(self.context)
        ready = threading.Event()
        self.thread = threading.Thread(target=self._run, args=(ready,), daemon=True)
        self.thread.start()
        if not ready.wait(10):
            raise RuntimeError("the stand-in registry did not start")

    def set(self, answer, takes=()):
        with self.lock:
            self.answer = answer
            self.takes = set(takes)
            self.offered = []

    def keys(self):
        with self.lock:
            return list(self.offered)

    def _run(self, ready):
        self.context.push_thread_default()
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.connection = Gio.DBusConnection.new_for_address_sync(self.address, flags, None, None)
        info = Gio.DBusNodeInfo.new_for_xml(INTROSPECTION)
        for path, interface in (("/org/a11y/atspi/registry/deviceeventcontroller",
                                 "org.a11y.atspi.DeviceEventController"),
                                ("/org/a11y/atspi/accessible/root", "org.a11y.atspi.Socket"),
                                ("/org/a11y/atspi/registry", "org.a11y.atspi.Registry")):
            self.connection.register_object(path, info.lookup_interface(interface), self._call,
                                            None, None)
        owned = []
        Gio.bus_own_name_on_connection(self.connection, "org.a11y.atspi.Registry",
                                       Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: owned.append("registry"), None)
        self.launcher = Gio.DBusConnection.new_for_address_sync(self.session, flags, None, None)
        self.launcher.register_object("/org/a11y/bus", info.lookup_interface("org.a11y.Bus"),
                                      self._call, None, None)
        Gio.bus_own_name_on_connection(self.launcher, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: owned.append("bus"), None)
        while len(owned) < 2:
            self.context.iteration(True)
        ready.set()
        self.loop.run()

    def _call(self, connection, sender, path, interface, method, params, invocation):
        if method == "GetAddress":
            invocation.return_value(GLib.Variant("(s)", (self.address,)))
        elif method == "Embed":
            self.embedded = True
            invocation.return_value(GLib.Variant("((so))", ((connection.get_unique_name(),
                                                             "/org/a11y/atspi/accessible/root"),)))
        elif method == "GetRegisteredEvents":
            invocation.return_value(GLib.Variant("(a(ss))", ([],)))
        elif method == "NotifyListenersSync":
            kind, code = params.unpack()[0][:2]
            key = keysym_name(code)
            with self.lock:
                index = len(self.offered)
                self.offered.append(("+" if kind == 0 else "-") + key)
                delay = self.answer(key, index)
                taken = kind == 0 and key in self.takes
            if delay is NEVER:
                # Kept, never answered: a hung screen reader.
                self.unanswered.append(invocation)
                return
            reply = GLib.Variant("(b)", (taken,))
            if delay <= 0:
                invocation.return_value(reply)
                return
            source = GLib.timeout_source_new(int(delay * 1000))
            source.set_callback(lambda *_: invocation.return_value(reply) or False)
            source.attach(self.context)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def stop(self):
        self.context.invoke_full(GLib.PRIORITY_DEFAULT, lambda *_: self.loop.quit() or False)
        self.thread.join(5)


def wait(test, seconds, what):
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            raise Failed("timed out waiting for " + what)
        time.sleep(0.02)
