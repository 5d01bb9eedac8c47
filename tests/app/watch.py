#!/usr/bin/env python3
"""countertest --watch as a technician runs it over SSH: no display, the program copied with its
card library into a folder of its own and started from another, under regional settings that
write ',' for the decimal point. On the simulated card and on a counter device written as the
kernel shows it and moved by a feeder: its lines read back, ended by SIGINT, SIGTERM or SIGHUP
with its summary, by a closed pipe quietly, and without a card with the window's message.

Usage: watch.py PROGRAM DRIVER_LIBRARY
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

program, library = sys.argv[1:3]
tmp = tempfile.mkdtemp()
failures = []

STAMP = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+03:00"
READING = re.compile(STAMP + r" reading (-?\d+\.\d\d) speed (-?\d+\.\d\d) raw ([0-9A-F]{8}) (-?\d+)$")
JUMP = re.compile(STAMP + r" jump ([0-9A-F]{8}) -> ([0-9A-F]{8}) diff ([0-9A-F]{8}) ([+-]\d+)$")
SUMMARY = re.compile(r"watched (\d+\.\d) s, (\d+) jumps?, reading min (-?\d+\.\d\d) max (-?\d+\.\d\d)$")


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)
    return ok


def signed(hex_text):
    v = int(hex_text, 16)
    return v - (1 << 32) if v >= 1 << 31 else v


def millis(line):
    t = time.strptime(line[:19], "%Y-%m-%dT%H:%M:%S")
    return time.mktime(t) * 1000 + int(line[20:23])


folder = os.path.join(tmp, "bin")
os.mkdir(folder)
shutil.copy(program, os.path.join(folder, "countertest"))
shutil.copy(library, os.path.join(folder, "libzelkdrv.so"))
elsewhere = os.path.join(tmp, "elsewhere")
os.mkdir(elsewhere)
ini = os.path.join(folder, "countertest.ini")

base_env = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM") and not k.startswith("ZELKDRV_")}
base_env.update(LC_ALL="de_DE.UTF-8", LANG="de_DE.UTF-8", TZ="EEST-3",
                ZELKDRV_SYSFS_ROOT=os.environ.get("ZELKDRV_SYSFS_ROOT", os.path.join(tmp, "nosys")),
                XDG_CONFIG_HOME=os.path.join(tmp, "config"))


def start(args, **env):
    e = dict(base_env)
    e.update(env)
    return subprocess.Popen([os.path.join(folder, "countertest")] + args, cwd=elsewhere, env=e,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def watch(args, seconds, sig=signal.SIGINT, **env):
    p = start(args, **env)
    time.sleep(seconds)
    p.send_signal(sig)
    out, err = p.communicate(timeout=20)
    return p.returncode, out.splitlines(), err


def ended_well(status, lines, err, what):
    check(status == 0, "%s: status %s, stderr %r" % (what, status, err))
    check(lines and SUMMARY.match(lines[-1]), "%s: no summary at the end: %r" % (what, lines[-3:]))
    check("countertest:" not in err, "%s: the program complained: %r" % (what, err))


# 1. The simulated card moving, with a Multiplier of 0.5 and Swap off from the INI file, written
# under the '.' convention and read under ','; the file is only read.
stored = "[FormCounterTest-Params]\r\nMult=0.500000\r\nCBSwapEncoder=0\r\n"
with open(ini, "w", newline="") as f:
    f.write(stored)
# The axis at 250 counts a second at most: 75 a tick, never a jump.
status, lines, err = watch(["--watch"], 3.0, ZELKDRV_DEVICE="sim", ZELKDRV_RATE="250")
ended_well(status, lines, err, "SIGINT")
readings = [READING.match(l) for l in lines[:-1]]
check(len(lines) > 3 and all(readings), "lines that are not readings: %r" % lines)
if all(readings) and len(readings) > 3:
    raws = [int(m.group(4)) for m in readings]
    check(all(signed(m.group(3)) == int(m.group(4)) for m in readings), "hexadecimal and decimal differ")
    values = [float(m.group(1)) for m in readings]
    # The reading counts from the start, at 0.5 a count, the direction not swapped.
    off = [abs(v - (r - raws[0]) * 0.5) for v, r in zip(values, raws)]
    check(max(off) <= 0.51, "readings are not the counts times the Multiplier 0.5: %r" %
          list(zip(values, raws)))
    check(max(raws) - min(raws) > 50, "the axis did not move: %r" % raws)
    gaps = [b - a for a, b in zip(map(millis, lines[:-2]), map(millis, lines[1:-1]))]
    check(450 <= statistics.median(gaps) <= 550, "readings not every 500 ms: %r" % gaps)
    s = SUMMARY.match(lines[-1])
    check(s and s.group(2) == "0", "jumps where there were none: %r" % lines[-1])
    check(s and float(s.group(3)) == min(values) and float(s.group(4)) == max(values),
          "the summary's range is not the readings': %r" % lines[-1])
    check(s and 2.5 <= float(s.group(1)) <= 4.5, "the time watched is wrong: %r" % lines[-1])
with open(ini, newline="") as f:
    check(f.read() == stored, "the INI file was changed")
check(sorted(os.listdir(folder)) == ["countertest", "countertest.ini", "libzelkdrv.so"] and
      not os.listdir(elsewhere) and not os.path.exists(os.path.join(tmp, "config", "countertest")),
      "the watch wrote files: %r %r" % (os.listdir(folder), os.listdir(elsewhere)))
print("SIGINT: %d readings at 0.5 a count with '.' decimals, the INI file only read" % (len(lines) - 1))
os.remove(ini)

# 2. A jump every 0.5 s on an axis at rest, ended by SIGTERM: each jump is a line, the summary
# counts them, as many as the card made.
status, lines, err = watch(["--watch"], 3.3, signal.SIGTERM, ZELKDRV_DEVICE="sim",
                           ZELKDRV_RATE="0", ZELKDRV_JUMP_EVERY="0.5")
ended_well(status, lines, err, "SIGTERM")
jumps = [JUMP.match(l) for l in lines if " jump " in l]
check(all(jumps) and len(jumps) + sum(1 for l in lines if READING.match(l)) + 1 == len(lines),
      "lines neither readings nor jumps: %r" % lines)
diffs = [(m.group(3), m.group(4)) for m in jumps if m]
check(set(diffs) <= {("00001000", "+4096"), ("FFFFF000", "-4096")} and
      all(a != b for a, b in zip(diffs, diffs[1:])), "jumps not up and down by 4096: %r" % diffs)
s = SUMMARY.match(lines[-1]) if lines else None
if s:
    check(int(s.group(2)) == len(jumps), "the summary counts %s jumps, the lines %d" % (s.group(2), len(jumps)))
    made = float(s.group(1)) / 0.5
    check(abs(len(jumps) - made) <= 1.5, "%d jumps in %s s, the card made %.0f" % (len(jumps), s.group(1), made))
print("SIGTERM: %d jumps of 4096 up and down, counted in the summary" % len(jumps))

# 3. --jumps-only, ended by SIGHUP (the SSH session gone): the jump lines and the summary alone.
status, lines, err = watch(["--watch", "--jumps-only"], 1.8, signal.SIGHUP, ZELKDRV_DEVICE="sim",
                           ZELKDRV_RATE="0", ZELKDRV_JUMP_EVERY="0.5")
ended_well(status, lines, err, "SIGHUP")
check(len(lines) >= 3 and all(JUMP.match(l) for l in lines[:-1]), "--jumps-only printed %r" % lines)
print("SIGHUP: --jumps-only printed %d jump lines and the summary" % (len(lines) - 1))

# 4. A closed pipe (| head -1) ends it quietly with status 0.
p = start(["--watch"], ZELKDRV_DEVICE="sim")
first = p.stdout.readline()
p.stdout.close()
try:
    p.wait(timeout=10)
    err = p.stderr.read()
    check(READING.match(first.rstrip("\n")), "the first line is %r" % first)
    check(p.returncode == 0 and "countertest:" not in err,
          "a closed pipe gave status %s and %r" % (p.returncode, err))
except subprocess.TimeoutExpired:
    p.kill()
    check(False, "a closed pipe did not end it")
print("closed pipe: status 0, nothing on stderr")

# 5. No card: the window's message on stderr, status 1; no display: the message names --watch.
p = start(["--watch"], ZELKDRV_DEVICE="sim", ZELKDRV_NO_CARD="1")
out, err = p.communicate(timeout=20)
check(p.returncode == 1 and not out and "countertest: IO-card not loaded!\n" in err,
      "without a card: status %s, %r, %r" % (p.returncode, out, err))
p = start([], ZELKDRV_DEVICE="sim")
out, err = p.communicate(timeout=20)
check(p.returncode == 1 and "no display available" in err and "countertest --watch" in err,
      "without a display: status %s, %r" % (p.returncode, err))
print("no card: 'IO-card not loaded!' and status 1; no display: the message names --watch")

# 6. A counter device as the kernel shows it, its count moved by a feeder: the lines follow the
# count, Swap and the Multiplier 0.071439 as a fresh window has them, and the feeder's jumps of
# 5000 up and back are the only jumps.
root = os.path.join(tmp, "sys")
device = os.path.join(root, "devices/platform/encoder/counter0")
os.makedirs(os.path.join(device, "count0"))
os.makedirs(os.path.join(root, "bus/counter/devices"))
os.symlink(device, os.path.join(root, "bus/counter/devices/counter0"))
for name, text in (("name", "intel-qep"), ("count0/enable", "1"), ("count0/function", "quadrature x4")):
    with open(os.path.join(device, name), "w") as f:
        f.write(text + "\n")


def count(value):
    # In place, as the kernel shows a new count through the same file.
    fd = os.open(os.path.join(device, "count0/count"), os.O_WRONLY | os.O_CREAT)
    os.write(fd, b"%d\n" % value)
    os.ftruncate(fd, len(b"%d\n" % value))
    os.close(fd)


count(1000)
p = start(["--watch"], ZELKDRV_SYSFS_ROOT=root)
first = p.stdout.readline()
check(READING.match(first.rstrip("\n")) and first.rstrip("\n").endswith(" reading 0.00 speed 0.00 raw 000003E8 1000"),
      "the device's first line is %r" % first)
# 150 counts a second: 45 a tick, never a jump.
for value in range(1003, 1301, 3):
    count(value)
    time.sleep(0.02)
time.sleep(1.0)
count(6300)
time.sleep(1.0)
count(1300)
time.sleep(1.0)
p.send_signal(signal.SIGINT)
out, err = p.communicate(timeout=20)
lines = [first.rstrip("\n")] + out.splitlines()
ended_well(p.returncode, lines, err, "device")
check("zelkdrv: card: %s/bus/counter/devices/counter0 (\"intel-qep\")" % root in err,
      "the library did not drive the written device: %r" % err)
check([l[29:] for l in lines if " jump " in l] ==
      [" jump 00000514 -> 0000189C diff 00001388 +5000", " jump 0000189C -> 00000514 diff FFFFEC78 -5000"],
      "the device's jumps: %r" % [l for l in lines if " jump " in l])
check(lines[-2].endswith(" reading -21.43 speed 0.00 raw 00000514 1300"),
      "the device's last reading: %r" % lines[-2])
check(lines[-1].endswith(", 2 jumps, reading min -378.63 max 0.00"), "the device's summary: %r" % lines[-1])
print("device: the lines follow the count to 1300 (-21.43), the two jumps of 5000 and the summary")

shutil.rmtree(tmp, ignore_errors=True)
if failures:
    sys.exit(1)
print("PASS")
