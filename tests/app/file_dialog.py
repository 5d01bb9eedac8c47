#!/usr/bin/python3
"""The file dialog of the real program under Xvfb and openbox, as a technician uses it from the
keyboard: a path typed at a person's speed (150 ms a key) into Save as CSV... of the log of jumps
arrives whole, without a screen reader and with one (a stand-in registry that answers each key
after 100 ms), and the file is written and read back; a write that fails (a folder of sysfs) gets
its error box over the window that saved, the log's or the trend's (WM_TRANSIENT_FOR), not over the
main window; SIGTERM with the file dialog open ends the program with its saves.

Usage: file_dialog.py PROGRAM DRIVER_LIBRARY TREND_PLUGIN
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

from desktop import Failed, Processes, say, until  # noqa: E402
from registry_order import KEY_GAP, Program, start_x  # noqa: E402

LOG = "Jumps of the raw count"
TREND = "Trend of counter 1"
DIALOG = "Save as CSV"
HEADER = "time,count before,count after,difference,difference (decimal)"


def type_path(program, dialog, path):
    program.xdotool("windowactivate", "--sync", dialog, "key", "ctrl+a")
    program.xdotool("type", "--delay", str(int(KEY_GAP * 1000)), path)


def save_typed(program, path):
    """Save as CSV... on the log, the path typed, Enter."""
    program.xdotool("windowactivate", "--sync", program.window(LOG), "key", "alt+s")
    dialog = program.window(DIALOG)
    type_path(program, dialog, path)
    program.xdotool("key", "Return")


def transient_for(program, window):
    out = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], env=program.env,
                         capture_output=True, text=True).stdout
    found = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(found.group(1), 16) if found else None


def typed_path_arrives(program, folder, what):
    target = os.path.join(folder, "saved", "exports", "jumps.csv")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    save_typed(program, target)
    until(lambda: os.path.exists(target) and os.path.getsize(target) > 0, 10, time.sleep,
          "%s: the CSV at the typed path %s" % (what, target))
    with open(target) as f:
        header = f.readline().strip()
    if header != HEADER:
        raise Failed("%s: the saved CSV begins %r" % (what, header))
    program.gone(DIALOG, 10)
    say("%s: the path typed at %d ms a key arrived whole; the CSV was written and read back"
        % (what, KEY_GAP * 1000))


def error_box_over(program, opener, title, path):
    """Saves from the window titled title (opened with the key opener) to path, where the write
    fails: the error box must be transient for that window."""
    program.xdotool("windowactivate", "--sync", program.main, "key", opener)
    window = program.window(title)
    program.xdotool("windowactivate", "--sync", window, "key", "alt+s")
    type_path(program, program.window(DIALOG), path)
    program.xdotool("key", "Return")
    box = program.window("countertest")
    owner = transient_for(program, box)
    if owner != int(window):
        raise Failed("the error box of a failed save from %r is transient for %s, not for that "
                     "window (%s; the main window is %s)"
                     % (title, owner and hex(owner), hex(int(window)), hex(int(program.main))))
    program.xdotool("windowactivate", "--sync", box, "key", "Return")
    program.gone("countertest", 10)
    say("the error box of a failed save from %r is transient for it" % title)


def main():
    program_file, library, trend = sys.argv[1:4]
    for tool in ("Xvfb", "dbus-daemon", "openbox", "xprop", "xdotool"):
        if not shutil.which(tool):
            say("SKIP: %s is not installed (tools/install-deps.sh installs it)" % tool)
            return 77
    procs = Processes()
    folder = tempfile.mkdtemp(prefix="file-dialog-")
    registry = None
    try:
        from standin_registry import Registry
        env = start_x(procs, folder)
        registry = Registry(procs, env)
        for f, name in ((program_file, "countertest"), (library, "libzelkdrv.so"), (trend, None)):
            shutil.copy(f, os.path.join(folder, name or os.path.basename(f)))

        # Without a screen reader: the path, the error boxes' owners, and SIGTERM in the dialog.
        program = Program(procs, env, folder, registry, accessible=False)
        program.xdotool("windowactivate", "--sync", program.main, "key", "ctrl+j")
        program.window(LOG)
        typed_path_arrives(program, folder, "without a screen reader")
        error_box_over(program, "ctrl+j", LOG, "/sys/jumps.csv")
        error_box_over(program, "ctrl+t", TREND, "/sys/trend.csv")
        program.xdotool("windowactivate", "--sync", program.window(LOG), "key", "alt+s")
        program.window(DIALOG)
        program.process.send_signal(signal.SIGTERM)
        status = program.process.wait(timeout=20)
        if status != 0:
            raise Failed("SIGTERM with the file dialog open: the program ended with status %d"
                         % status)
        with open(program.ini, newline="") as f:
            if not re.search(r"^FormJumps=", f.read(), re.M):
                raise Failed("SIGTERM with the file dialog open: the log's place was not saved")
        say("SIGTERM with the file dialog open ended the program with its saves")

        # With a screen reader that answers each key after 100 ms.
        program = Program(procs, env, folder, registry)
        registry.set(lambda key, n: 0.1)
        program.xdotool("windowactivate", "--sync", program.main, "key", "ctrl+j")
        program.window(LOG)
        os.remove(os.path.join(folder, "saved", "exports", "jumps.csv"))
        typed_path_arrives(program, folder, "with a screen reader")
        program.end()
        say("PASS")
        return 0
    except Failed as e:
        say("FAIL: %s" % e)
        log = os.path.join(folder, "countertest.log")
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                say("--- countertest.log\n" + f.read()[-3000:])
        return 1
    finally:
        if registry:
            registry.stop()
        procs.end_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
