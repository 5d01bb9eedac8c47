#!/usr/bin/python3
"""The real program with Debian's own screen reader beside it: Orca, as a blind technician uses
it, keyboard only.

Starts, each of its own: Xvfb, a session bus, openbox, the accessibility bus and its registry,
speech-dispatcher (espeak-ng, sound to a null output) and Orca, all with a private home; then a
copy of the program on the simulated card. Keys go in as a keyboard types them (XTEST, through
xdotool), two seconds apart, as Orca takes two presses within its double-press time for one
double press. What Orca spoke and which keys it received come from its debug log.

Midway the registry stalls (stopped for the program's wait of 5 s): the key it left reaches the
keypad, and once it answers again Orca has every key first, KP_Enter included.

Orca is started from its Python module, not from its start script: the script looks for another
Orca of the user by process name and exits if it finds one (and --replace would end it), which
a test must never do to a user's own screen reader.

Usage: orca.py PROGRAM DRIVER_LIBRARY TREND_PLUGIN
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

from desktop import (LAUNCHER, REGISTRYD, Failed, Processes, say, start_desktop,  # noqa: E402
                     until)

ORCA_MODULE = "/usr/lib/python3/dist-packages/orca/orca.py"
KEY_GAP = 2.0  # seconds: beyond Orca's double-press time

# Orca as its start script starts it, without the look for other instances; its debug log
# line-buffered, so that it can be read while Orca runs.
LAUNCHER_SCRIPT = """import sys
sys.argv = ["orca"]
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(%r, "w", buffering=1)
from orca import orca
manager = orca.getSettingsManager()
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
"""


def sleep(seconds):
    time.sleep(seconds)


class Orca:
    """Orca and its speech, on a private home; what it spoke and heard, from its log."""

    def __init__(self, procs, env, folder):
        home = os.path.join(folder, "home")
        for sub in ("config", "data", "cache"):
            os.makedirs(os.path.join(home, sub))
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"))
        # Speech without a sound card: espeak-ng into libao's null output.
        conf = os.path.join(folder, "speechd")
        shutil.copytree("/etc/speech-dispatcher", conf)
        with open(os.path.join(conf, "speechd.conf"), "a") as f:
            f.write('\nAudioOutputMethod "libao"\n'
                    'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\n')
        with open(os.path.join(home, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        socket = os.path.join(folder, "speechd.sock")
        logs = os.path.join(folder, "speechd-log")
        os.mkdir(logs)
        procs.start(["speech-dispatcher", "-s", "-t", "0", "-C", conf, "-c", "unix_socket",
                     "-S", socket, "-P", os.path.join(folder, "speechd.pid"), "-L", logs],
                    env=env)
        until(lambda: os.path.exists(socket), 10, sleep, "speech-dispatcher")
        env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        self.log_path = os.path.join(folder, "orca.log")
        launcher = os.path.join(folder, "orca-launch.py")
        with open(launcher, "w") as f:
            f.write(LAUNCHER_SCRIPT % self.log_path)
        self.out = open(os.path.join(folder, "orca.out"), "w")
        self.process = procs.start(["/usr/bin/python3", launcher], env=env, stdout=self.out,
                                   stderr=self.out)
        until(lambda: "Starting ATSPI registry" in self.text(), 30, sleep, "Orca to start")

    def text(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def mark(self):
        return len(self.text())

    def spoken(self, mark):
        """What Orca spoke since mark, an utterance a line."""
        return re.findall(r"SPEECH OUTPUT: '(.*?)'", self.text()[mark:])

    def pressed(self, mark):
        """The keys Orca received the press of since mark, by their names."""
        return re.findall(r"type=ATSPI_KEY_PRESSED_EVENT\n(?:.*\n)*?\s*event_string=\((.*?)\)",
                          self.text()[mark:])


class Session:
    def __init__(self, env, orca, app, folder, registryd):
        self.env, self.orca, self.app, self.folder = env, orca, app, folder
        self.registryd, self.log = registryd, os.path.join(folder, "countertest.log")

    def said(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def key(self, name):
        subprocess.run(["xdotool", "key", name], env=self.env, check=True)
        sleep(KEY_GAP)

    def window(self, title):
        def found():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                  "^%s$" % re.escape(title)], env=self.env,
                                 capture_output=True, text=True).stdout.split()
            return out[0] if out else None
        return until(found, 10, sleep, "the window %r" % title)

    def gone(self, title):
        until(lambda: not subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                          "^%s$" % re.escape(title)], env=self.env,
                                         capture_output=True).stdout.strip(), 10, sleep,
              "the window %r to close" % title)

    def heard(self, mark, *wanted, what):
        """Each of wanted was spoken since mark, whole or within an utterance; a loaded machine
        may take some seconds to say it all."""
        deadline = time.monotonic() + 10
        spoken = self.orca.spoken(mark)
        while time.monotonic() < deadline and not all(any(w in u for u in spoken) for w in wanted):
            sleep(0.1)
            spoken = self.orca.spoken(mark)
        for w in wanted:
            if not any(w in s for s in spoken):
                raise Failed("%s: Orca did not speak %r; it spoke %r" % (what, w, spoken))
        say("%s: Orca spoke %r" % (what, spoken))
        return spoken


def check(s):
    orca = s.orca
    main = s.window("Input/Output")
    subprocess.run(["xdotool", "windowactivate", "--sync", main], env=s.env, check=True)
    until(lambda: "Input/Output" in "".join(orca.spoken(0)), 20, sleep,
          "Orca to meet the window")
    sleep(KEY_GAP)

    # Tab to the Multiplier: a push button with its value, which Space opens.
    m = orca.mark()
    s.key("Tab")
    s.key("Tab")
    spoken = s.heard(m, "Multiplier", "0.071439", "push button", what="Tab to the Multiplier")
    if any("read only" in u for u in spoken):
        raise Failed("the Multiplier was announced as read-only text: %r" % spoken)

    s.key("space")
    s.window("Input")
    # Each key of the keypad's reaches Orca first, which echoes it; the display is heard.
    m = orca.mark()
    for k in ("2", "x", "3"):
        s.key(k)
    if orca.pressed(m) != ["2", "x", "3"]:
        raise Failed("Orca received the presses %r, not of 2, x and 3" % orca.pressed(m))
    s.heard(m, "2x3", what="2, x, 3")
    m = orca.mark()
    s.key("equal")
    s.heard(m, "6.000000", what="=")
    # Orca's own "where am I": the keypad must not take it for its Enter.
    m = orca.mark()
    s.key("KP_Enter")
    if "KP_Enter" not in orca.pressed(m):
        raise Failed("Orca did not receive KP_Enter")
    s.window("Input")
    s.heard(m, "OK", "6.000000", what="where am I on the keypad")
    m = orca.mark()
    for _ in range(6):
        s.key("9")
    s.heard(m, "Over the upper limit", "100,000.000000", what="six 9s")
    s.key("Escape")
    s.gone("Input")

    # A registry that stalls: a key it leaves unanswered for 5 s goes to the keypad; once it
    # answers again the screen reader has every key first, KP_Enter included, which is Orca's
    # "where am I" and must not press OK even when Orca answers it late.
    s.key("space")
    s.window("Input")
    os.kill(s.registryd.pid, signal.SIGSTOP)
    try:
        subprocess.run(["xdotool", "key", "4"], env=s.env, check=True)
        until(lambda: "did not answer a key" in s.said(), 15, sleep,
              "the program to say that the registry did not answer")
    finally:
        os.kill(s.registryd.pid, signal.SIGCONT)
    sleep(KEY_GAP)
    m = orca.mark()
    for k in ("x", "2", "equal"):
        s.key(k)
    s.heard(m, "8.000000", what="4 (through the stall), x, 2, =")
    m = orca.mark()
    s.key("KP_Enter")
    if "KP_Enter" not in orca.pressed(m):
        raise Failed("after the stall, Orca did not receive KP_Enter")
    s.window("Input")
    s.heard(m, "OK", "8.000000", what="where am I on the keypad after the stall")
    s.key("Escape")
    s.gone("Input")
    said = s.said()
    if said.count("did not answer") != 1 or "keyEventError" in said:
        raise Failed("the program said of the stall:\n%s" % said)

    # Flat review of the tool bar reads the captions beside their values; leaving it.
    m = orca.mark()
    s.key("KP_Up")
    s.heard(m, "Counter1", "Multiplier 0.071439", what="flat review of the tool bar")
    s.key("KP_Subtract")

    # The trend: Ctrl+T reaches Orca, then opens it; Escape closes it.
    m = orca.mark()
    s.key("ctrl+t")
    if "t" not in orca.pressed(m):
        raise Failed("Orca did not receive the t of Ctrl+T: %r" % orca.pressed(m))
    s.window("Trend of counter 1")
    s.heard(m, "Trend of counter 1", "selected radio button", what="Ctrl+T")
    s.key("Escape")
    s.gone("Trend of counter 1")

    # Closed, the window leaves the Multiplier as it was.
    subprocess.run(["xdotool", "key", "alt+F4"], env=s.env, check=True)
    status = s.app.wait(timeout=10)
    if status != 0:
        raise Failed("the program ended with status %d" % status)
    ini = os.path.join(s.folder, "countertest.ini")
    with open(ini, newline="") as f:
        text = f.read()
    if "Mult=0.071439\r\n" not in text and "Mult=" in text:
        raise Failed("the Multiplier changed: %r" % text)


def main():
    program, library, trend = sys.argv[1:4]
    for tool in ("Xvfb", "dbus-daemon", "openbox", "xprop", "xdotool", "speech-dispatcher",
                 LAUNCHER, REGISTRYD, ORCA_MODULE):
        if not shutil.which(tool) and not os.path.exists(tool):
            say("SKIP: %s is not installed (tools/install-deps.sh installs it)" % tool)
            return 77
    procs = Processes()
    folder = tempfile.mkdtemp(prefix="orca-")
    log = os.path.join(folder, "countertest.log")
    orca = None
    try:
        env, _, _ = start_desktop(procs, folder)
        registryd = next(p for p in procs.started if p.args[0] == REGISTRYD)
        orca = Orca(procs, env, folder)
        for f in (program, library, trend):
            shutil.copy(f, folder)
        # Accessibility is on because Orca said so on the accessibility bus, as on a desktop.
        app_env = dict(env, ZELKDRV_DEVICE="sim", LC_ALL="C.UTF-8")
        with open(log, "w") as out:
            app = procs.start([os.path.join(folder, "countertest")], cwd=folder, env=app_env,
                              stdout=out, stderr=out)
        check(Session(env, orca, app, folder, registryd))
        say("PASS")
        return 0
    except Failed as e:
        say("FAIL: %s" % e)
        with open(log) as f:
            say("--- countertest.log\n" + f.read())
        if orca:
            spoken = orca.spoken(0)
            say("--- Orca spoke\n" + "\n".join(spoken[-60:]))
        return 1
    finally:
        procs.end_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
