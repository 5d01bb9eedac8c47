"""The desktop the tests of the real program run it on, each process of its own: Xvfb, a session
bus, openbox, and where asked the accessibility bus and its registry; and what they share to wait, to read a
line from a process and to end every process they started by its id.
"""
import os
import select
import signal
import subprocess
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
REGISTRYD = "/usr/libexec/at-spi2-registryd"


class Failed(Exception):
    pass


def say(text):
    print(text, flush=True)


class Processes:
    """Every process started here, ended by its id at the end (its children first)."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kw):
        p = subprocess.Popen(argv, stdout=kw.pop("stdout", subprocess.DEVNULL),
                             stderr=kw.pop("stderr", subprocess.DEVNULL), **kw)
        self.started.append(p)
        return p

    @staticmethod
    def children(pid):
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as f:
                    stat = f.read()
                if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
                    found.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
        return found

    def end(self, pid):
        for child in self.children(pid):
            self.end(child)
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass

    def end_all(self):
        for p in reversed(self.started):
            if p.poll() is None:
                self.end(p.pid)
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def line_from(fd, seconds, what):
    data = b""
    deadline = time.monotonic() + seconds
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failed("timed out waiting for " + what)
        chunk = os.read(fd, 4096)
        if not chunk:
            raise Failed(what + " ended")
        data += chunk
    os.close(fd)
    return data.decode().strip()


# How long a test waits for what it needs before it fails, at least: ample on a loaded machine
# and under the sanitizers; a test that passes never waits for it.
BOUND = 30


def until(test, seconds, pump, what):
    deadline = time.monotonic() + max(seconds, BOUND)
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed("timed out waiting for " + what)
        pump(0.02)


def start_x(procs, folder):
    """Xvfb, a private session bus (without any accessibility service) and openbox; their
    environment."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY",
                        "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    runtime = os.path.join(folder, "run")
    os.mkdir(runtime, 0o700)
    env.update(XDG_RUNTIME_DIR=runtime, HOME=folder, NO_AT_BRIDGE="0")
    r, w = os.pipe()
    # -noreset: else the server starts afresh when its last client goes, and refuses one that
    # connects meanwhile.
    procs.start(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset"], pass_fds=(w,), env=env)
    os.close(w)
    env["DISPLAY"] = ":" + line_from(r, 10, "Xvfb")
    r, w = os.pipe()
    procs.start(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                 "--address=unix:dir=" + runtime, "--print-address=%d" % w], pass_fds=(w,), env=env)
    os.close(w)
    env["DBUS_SESSION_BUS_ADDRESS"] = line_from(r, 10, "the session bus")
    procs.start(["openbox", "--sm-disable"], env=env)
    until(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
        text=True).stdout, 10, time.sleep, "the window manager")
    return env


def start_desktop(procs, folder):
    """start_x's desktop with the accessibility bus and its registry; their environment, the
    accessibility bus's address and a connection to it."""
    env = start_x(procs, folder)
    procs.start([LAUNCHER, "--launch-immediately"], env=env)

    from gi.repository import Gio, GLib
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    session = Gio.DBusConnection.new_for_address_sync(env["DBUS_SESSION_BUS_ADDRESS"], flags,
                                                      None, None)

    def owned(bus, name):
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                             None, Gio.DBusCallFlags.NONE, 2000, None).unpack()[0]

    until(lambda: owned(session, "org.a11y.Bus"), 10, time.sleep, "the accessibility bus")
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    procs.start([REGISTRYD], env=env)
    a11y = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    until(lambda: owned(a11y, "org.a11y.atspi.Registry"), 10, time.sleep, "the registry")
    return env, address, a11y
