#!/usr/bin/python3
"""The real program against a stand-in AT-SPI registry whose screen reader answers at once, after
400 ms, never, or stalls once and then takes KP_Enter late: what the program receives, and in
which order, keys and clicks alike, judged by what the keypad stores as the Multiplier.

Starts, each of its own: Xvfb, a session bus, openbox, a private accessibility bus with the
stand-in registry on it, then a copy of the program on the simulated card for each case.
Keys go in as a keyboard types them (XTEST, through xdotool), 150 ms apart.

Usage: registry_order.py PROGRAM DRIVER_LIBRARY
Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Failed, Processes, say, start_x, until  # noqa: E402

KEY_GAP = 0.15  # s: a person's speed
ORIGINAL = "0.071439"

# The keypad's keys, by the middle of each, in its client area.
KEYPAD = {"OK": (358, 375), "=": (358, 311)}


class Program:
    """One run of the program with a fresh settings file, beside the stand-in registry; with
    accessible False, as without a screen reader (the registry is there, but nothing says that
    assistive technology is on)."""

    def __init__(self, procs, env, folder, registry, accessible=True):
        self.env, self.folder, self.registry = env, folder, registry
        self.ini = os.path.join(folder, "countertest.ini")
        if os.path.exists(self.ini):
            os.remove(self.ini)
        self.log = os.path.join(folder, "countertest.log")
        registry.embedded = False
        app_env = dict(env, ZELKDRV_DEVICE="sim", LC_ALL="C.UTF-8")
        if accessible:
            app_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        with open(self.log, "w") as out:
            self.process = procs.start([os.path.join(folder, "countertest")], cwd=folder,
                                       stdout=out, stderr=out, env=app_env)
        self.main = self.window("Input/Output")
        # The program is on the accessibility bus once it has embedded itself in the registry.
        if accessible:
            until(lambda: registry.embedded, 10, time.sleep, "the program to join the registry")

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env, check=True)

    def window(self, title, seconds=10):
        def found():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                  "^%s$" % re.escape(title)], env=self.env,
                                 capture_output=True, text=True).stdout.split()
            return out[0] if out else None
        return until(found, seconds, time.sleep, "the window %r" % title)

    def gone(self, title, seconds):
        until(lambda: not subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                          "^%s$" % re.escape(title)], env=self.env,
                                         capture_output=True).stdout.strip(), seconds,
              time.sleep, "the window %r to close" % title)

    def said(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def end(self):
        """Ends the program as a session does (SIGTERM); the Multiplier it stored."""
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(timeout=20)
        if status != 0:
            raise Failed("the program ended with status %d" % status)
        with open(self.ini, newline="") as f:
            found = re.search(r"^Mult=(.*)\r$", f.read(), re.M)
        return found.group(1) if found else ORIGINAL


def keys(*names):
    return ("keys",) + names


def click(name):
    return ("click", name)


def until_said(text, seconds):
    return ("said", text, seconds)


# Each case: how the screen reader answers (the delay in seconds before the answer to the n-th
# key offered, None for never), the keys it takes, what is typed and clicked on the keypad, and
# the Multiplier stored.
CASES = [
    ("no delay: KP_Enter is the screen reader's, the rest the keypad's",
     lambda key, n: 0, {"KP_Enter"},
     [keys("2", "x", "3", "equal", "KP_Enter", "1", "Return")], "1.000000"),
    ("400 ms: a click on OK after 4 2 acts after them",
     lambda key, n: 0.4, set(), [keys("4", "2"), click("OK")], "42.000000"),
    ("400 ms: a click on = after 2 x 3 acts after them",
     lambda key, n: 0.4, set(), [keys("2", "x", "3"), click("="), keys("4", "Return")],
     "4.000000"),
    ("never: each key goes on after the wait, in order",
     lambda key, n: None, set(), [keys("7", "Return")], "7.000000"),
    ("a stall, then a late take of KP_Enter: still the screen reader's",
     lambda key, n: None if n == 0 else 0.6 if key == "KP_Enter" else 0.2, {"KP_Enter"},
     [keys("5"), until_said("did not answer", 10),
      keys("x", "2", "equal", "KP_Enter", "1", "Return")], "1.000000"),
]


def run(case, procs, env, folder, registry):
    name, answer, takes, steps, stored = case
    registry.set(lambda key, n: 0)
    program = Program(procs, env, folder, registry)
    program.xdotool("windowactivate", "--sync", program.main)
    # Tab, Tab and Space open the keypad on the Multiplier.
    program.xdotool("key", "--delay", str(int(KEY_GAP * 1000)), "Tab", "Tab", "space")
    keypad = program.window("Input")
    until(lambda: len(registry.keys()) >= 6, 10, time.sleep, "the keys that opened the keypad")
    registry.set(answer, takes)
    for step in steps:
        if step[0] == "keys":
            program.xdotool("key", "--delay", str(int(KEY_GAP * 1000)), *step[1:])
        elif step[0] == "click":
            x, y = KEYPAD[step[1]]
            program.xdotool("mousemove", "--window", keypad, str(x), str(y), "click", "1")
        else:
            until(lambda: step[1] in program.said(), step[2], time.sleep,
                  "the program to say %r" % step[1])
    program.gone("Input", 20)
    offered = registry.keys()
    said = program.said()
    value = program.end()
    say("%s: stored %s; the screen reader was offered %s" % (name, value, " ".join(offered)))
    if value != stored:
        raise Failed("%s: the Multiplier stored is %s, not %s\n%s" % (name, value, stored, said))
    # Press and release in pairs, each key's release after its press.
    for key in set(k[1:] for k in offered):
        if offered.count("+" + key) != offered.count("-" + key):
            raise Failed("%s: the presses and releases of %s are not in pairs: %s"
                         % (name, key, offered))
    if "keyEventError" in said or said.count("did not answer") > 1:
        raise Failed("%s: the program said\n%s" % (name, said))


def main():
    program, library = sys.argv[1:3]
    for tool in ("Xvfb", "dbus-daemon", "openbox", "xprop", "xdotool"):
        if not shutil.which(tool):
            say("SKIP: %s is not installed (tools/install-deps.sh installs it)" % tool)
            return 77
    procs = Processes()
    folder = tempfile.mkdtemp(prefix="registry-order-")
    registry = None
    try:
        from standin_registry import Registry
        env = start_x(procs, folder)
        registry = Registry(procs, env)
        shutil.copy(program, os.path.join(folder, "countertest"))
        shutil.copy(library, os.path.join(folder, "libzelkdrv.so"))
        for case in CASES:
            run(case, procs, env, folder, registry)
        say("PASS")
        return 0
    except Failed as e:
        say("FAIL: %s" % e)
        return 1
    finally:
        if registry:
            registry.stop()
        procs.end_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
