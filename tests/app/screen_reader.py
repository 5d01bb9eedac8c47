#!/usr/bin/python3
"""The real program as a screen reader meets it: through the AT-SPI bus.

Starts, each of its own: Xvfb, a session bus, openbox, the accessibility bus and its registry,
then a copy of the program on the simulated card with accessibility on; then reads and drives the
window and the keypad with pyatspi, as a screen reader does, and ends every process it started by
its id.

Usage: screen_reader.py PROGRAM DRIVER_LIBRARY
Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (LAUNCHER, REGISTRYD, Failed, Processes, say, start_desktop,  # noqa: E402
                     until)


class Reader:
    """What a screen reader does: find objects by role and name, read them, act on them."""

    def __init__(self, address, env, a11y, program):
        # libatspi takes the bus from the environment when pyatspi is loaded. The program must not
        # have AT_SPI_BUS_ADDRESS: Qt 6.4 then never joins the bus.
        os.environ.update(AT_SPI_BUS_ADDRESS=address, DISPLAY=env["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"])
        import pyatspi
        from gi.repository import GLib
        self.pyatspi = pyatspi
        self.GLib = GLib
        self.a11y = a11y
        self.program = program
        self.events = []
        pyatspi.Registry.registerEventListener(self.events.append, "object:text-changed")

    def pump(self, seconds):
        done = []
        self.GLib.timeout_add(max(1, int(seconds * 1000)), lambda: done.append(1) and False)
        while not done:
            self.GLib.MainContext.default().iteration(True)

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)

        def found():
            if self.program.poll() is not None:
                raise Failed("the program ended with status %d" % self.program.returncode)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name == "countertest":
                    return child
            return None
        self.app = until(found, 15, self.pump, "the program on the AT-SPI bus")

    def everything(self, node=None):
        node = node or self.app
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from self.everything(child)

    def find(self, role, name, seconds=5):
        def found():
            for node in self.everything():
                try:
                    if node.getRoleName() == role and node.name == name:
                        return node
                except Exception:
                    pass
            return None
        return until(found, seconds, self.pump, "%s %r" % (role, name))

    def gone(self, role, name, seconds=5):
        until(lambda: not any(n.getRoleName() == role and n.name == name
                              for n in self.everything()), seconds, self.pump,
              "%s %r to go" % (role, name))

    def text(self, node):
        if "Text" not in self.pyatspi.listInterfaces(node):
            raise Failed("%s %r has no Text interface" % (node.getRoleName(), node.name))
        return node.queryText().getText(0, -1)

    def states(self, node):
        return {self.pyatspi.stateToString(s) for s in node.getState().getStates()}

    def act(self, node, action="Press"):
        actions = node.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise Failed("%s %r has no action %s (only %s)" % (node.getRoleName(), node.name,
                                                               action, names))
        # A click that opens a modal window must not hold up the caller: were it run before the
        # call returns, the call would wait for the window to close and time out.
        if not actions.doAction(names.index(action)):
            raise Failed("%s on %r failed" % (action, node.name))


def raw_count_agrees(reader, raw, hexadecimal):
    """The raw count and its hexadecimal show the same 32 bits; read again when a 300 ms tick came
    between the two reads."""
    for _ in range(5):
        number = int(reader.text(raw).replace(",", ""))
        shown = reader.text(hexadecimal)
        if len(shown) == 8 and int(shown.strip(), 16) == number & 0xFFFFFFFF:
            return number, shown
        reader.pump(0.05)
    raise Failed("the raw count %r and its hexadecimal %r disagree" % (reader.text(raw), shown))


def refused(r, name, calls):
    """Each (path, interface, method, arguments) is refused, and the program lives on: the bridge
    would read the arguments it expects unchecked. Arguments None: called without any."""
    from gi.repository import Gio, GLib
    refusals = ("InvalidArgs", "UnknownInterface", "UnknownMethod", "UnknownProperty")
    for path, interface, method, arguments in calls:
        what = "%s.%s%s" % (interface, method, arguments.unpack() if arguments else "()")
        try:
            r.a11y.call_sync(name, path, interface, method, arguments, None,
                             Gio.DBusCallFlags.NONE, 5000, None)
            raise Failed("%s was answered" % what)
        except GLib.Error as e:
            if not any(refusal in e.message for refusal in refusals):
                raise Failed("%s: %s" % (what, e.message))
        r.pump(0.2)
        if r.program.poll() is not None:
            raise Failed("%s ended the program" % what)
    say("calls the bridge would read wrongly are refused: %s" % [m for _, _, m, _ in calls])


def check(reader, folder):
    from gi.repository import Gio, GLib
    r = reader
    r.application()
    window = r.find("frame", "Input/Output", 10)
    say("the window is a frame named 'Input/Output'")
    # Before any client used them: interfaces the application's root does not have.
    root = "/org/a11y/atspi/accessible/root"
    refused(r, window.app.bus_name,
            [(root, "org.a11y.atspi.Action", "DoAction", None),
             (root, "org.a11y.atspi.Component", "Contains", None),
             (root, "org.a11y.atspi.Application", "SetId", None)])

    values = ["Counter 1 reading", "Counter 1 speed", "Raw count, hexadecimal",
              "Raw count", "Raw count before the last jump", "Raw count after the last jump",
              "Size of the last jump"]
    nodes = {}
    for name in values:
        node = r.find("text", name)
        if "read only" not in r.states(node):
            raise Failed("%r is not read-only" % name)
        nodes[name] = node
        say("  %-32s reads %r" % (name, r.text(node)))
    # The Multiplier opens the keypad: a push button, labelled by its caption and its value.
    multiplier = r.find("push button", "Multiplier")
    if multiplier.description != "= OldFactor * ( Measured / Counter )":
        raise Failed("the Multiplier's description is %r" % multiplier.description)
    labels = [t.name for rel in multiplier.getRelationSet()
              if rel.getRelationType() == r.pyatspi.RELATION_LABELLED_BY
              for t in [rel.getTarget(i) for i in range(rel.getNTargets())]]
    if labels != ["Multiplier 0.071439"] or r.text(multiplier) != "Multiplier 0.071439":
        raise Failed("the Multiplier is labelled %r and shows %r" % (labels, r.text(multiplier)))
    say("  %-32s is a push button showing %r" % ("Multiplier", r.text(multiplier)))
    number, shown = raw_count_agrees(r, nodes["Raw count"], nodes["Raw count, hexadecimal"])
    say("the raw count %d shows as %r" % (number, shown))

    # Update on: the reading changes, and each change is told as a text change.
    update = r.find("check box", "Update")
    r.act(update, "Toggle" if "Toggle" in [update.queryAction().getName(i) for i in
                                           range(update.queryAction().nActions)] else "Press")
    reading = nodes["Counter 1 reading"]
    seen = {r.text(reading)}
    until(lambda: seen.add(r.text(reading)) or len(seen) >= 3, 10, r.pump,
          "the reading to change while Update is on")
    until(lambda: any(e.source.name == "Counter 1 reading" for e in r.events), 5, r.pump,
          "a text change of the reading")
    say("with Update on the reading changes: %s" % sorted(seen)[:3])

    # Properties.GetAll, as clients built on zbus send it, must not end the program.
    name, path = multiplier.app.bus_name, multiplier.path
    reply = r.a11y.call_sync(name, path, "org.freedesktop.DBus.Properties", "GetAll",
                             GLib.Variant("(s)", ("org.a11y.atspi.Accessible",)), None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    if reply.get("Name") != "Multiplier":
        raise Failed("GetAll gave %r" % reply)
    r.pump(0.2)
    if r.program.poll() is not None:
        raise Failed("GetAll ended the program")
    say("GetAll is answered: %s" % {k: reply[k] for k in ("Name", "Description")})
    # Get answers the properties an interface has.
    for interface, prop, want in (("org.a11y.atspi.Accessible", "Name", "Multiplier"),
                                  ("org.a11y.atspi.Text", "CharacterCount",
                                   len(r.text(multiplier)))):
        value = r.a11y.call_sync(name, path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", (interface, prop)), None,
                                 Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        if value != want:
            raise Failed("Get %s.%s gave %r" % (interface, prop, value))
    # A method called without the arguments it takes is refused, not run; so is a property
    # that is none, which the bridge would take for a method of that name.
    props = "org.freedesktop.DBus.Properties"
    refused(r, name, [
        (path, "org.a11y.atspi.Accessible", "GetChildAtIndex", None),
        (path, "org.a11y.atspi.Text", "GetText", None),
        (window.path, props, "Get",
         GLib.Variant("(ss)", ("org.a11y.atspi.Component", "AccessibleAtPoint"))),
        (path, props, "Get", GLib.Variant("(ss)", ("org.a11y.atspi.Text", "RangeExtents"))),
        (path, props, "Set",
         GLib.Variant("(ssv)", ("org.a11y.atspi.Text", "Selection", GLib.Variant("i", 0)))),
        (path, props, "Get", GLib.Variant("(si)", ("org.a11y.atspi.Accessible", 1)))])

    # The Multiplier opens the keypad, a dialog that says its question.
    r.act(multiplier)
    keypad = r.find("dialog", "Input", 10)
    if "OldFactor" not in keypad.description:
        raise Failed("the keypad's description is %r" % keypad.description)
    display = r.find("text", "Keypad display")
    until(lambda: r.text(display) == "0.071439", 5, r.pump, "the starting value on the display")
    # What the display shows is told through OK, which has the focus; the display's selection is
    # a mark for the eye alone.
    ok = r.find("push button", "OK")
    until(lambda: ok.description == "0.071439", 5, r.pump, "OK to tell the display")
    if display.queryText().getNSelections() != 0:
        raise Failed("the keypad's display tells a selection")
    say("  %-32s reads %r" % ("Question", r.text(r.find("text", "Question"))))
    start = r.find("push button", "Starting value")  # a press takes it back
    say("  %-32s reads %r" % ("Starting value", r.text(start)))
    for name in ("Step up", "Step down", "Backspace", "Change sign", "Cancel"):
        r.find("push button", name)
    say("the keypad is a dialog; its display shows 0.071439, which OK tells; its keys are named")

    # Keys through their actions, each awaited on the display (a push button's Press clicks a
    # moment later, as a press of the mouse would): a product over the upper limit, the Over
    # marker, back to the starting value, then x 2 and OK.
    def key(name, shown, role="push button"):
        r.act(r.find(role, name))
        until(lambda: r.text(display) == shown, 5, r.pump,
              "%r after %s (it shows %r)" % (shown, name, r.text(display)))

    key("Multiply", "0.071x")
    for typed in ["9", "99", "999", "9999", "99999", "999999", "9999999"]:
        key(typed[-1], "0.071x" + typed)
    over = r.find("radio button", "Over the upper limit")
    if "upper limit, 100,000.000000" not in over.description:
        raise Failed("the Over marker's description is %r" % over.description)
    key("Over the upper limit", "100,000.000000", "radio button")
    key("Back to the starting value", "0.071439")
    key("Multiply", "0.071x")
    key("2", "0.071x2")
    r.act(r.find("push button", "OK"))
    r.gone("dialog", "Input")
    until(lambda: r.text(multiplier) == "Multiplier 0.142878", 5, r.pump,
          "the new Multiplier (it reads %r)" % r.text(multiplier))
    say("the keys, the marker and the arrow act through AT-SPI; the Multiplier reads 0.142878")

    r.act(r.find("push button", "Close"))
    status = r.program.wait(timeout=10)
    if status != 0:
        raise Failed("the program ended with status %d" % status)
    with open(os.path.join(folder, "countertest.ini"), newline="") as f:
        if "Mult=0.142878\r\n" not in f.read():
            raise Failed("the new Multiplier was not kept")


def main():
    program, library = sys.argv[1:3]
    for tool in ("Xvfb", "dbus-daemon", "openbox", "xprop", LAUNCHER, REGISTRYD):
        if not shutil.which(tool):
            say("SKIP: %s is not installed (tools/install-deps.sh installs it)" % tool)
            return 77
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        say("SKIP: python3-pyatspi is not installed (tools/install-deps.sh installs it)")
        return 77
    procs = Processes()
    folder = tempfile.mkdtemp(prefix="screen-reader-")
    log = os.path.join(folder, "countertest.log")
    try:
        env, address, a11y = start_desktop(procs, folder)
        shutil.copy(program, folder)
        shutil.copy(library, folder)
        app_env = dict(env, ZELKDRV_DEVICE="sim", ZELKDRV_RATE="2000", LC_ALL="C.UTF-8",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        with open(log, "w") as out:
            app = procs.start([os.path.join(folder, "countertest")], cwd=folder, env=app_env,
                              stdout=out, stderr=out)
        check(Reader(address, env, a11y, app), folder)
        say("PASS")
        return 0
    except Failed as e:
        say("FAIL: %s" % e)
        with open(log) as f:
            say("--- countertest.log\n" + f.read())
        return 1
    finally:
        procs.end_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
