# Runs in the QEMU guest from the share (/mnt): the card library on interrupt-cnt's counter0, as
# root, then across an unbind and bind of the device (and one that brings it back as counter1
# while /dev/counter0 is held open), then as an ordinary user on a disabled counter, then as one
# in the group the example udev rule gives the rights to; then, with ftm-quaddec's counter1
# beside it, on that 16-bit count. The exit status is the number of failed cases.
run() {
  /mnt/lib/ld-linux-x86-64.so.2 --library-path /mnt/lib /mnt/kernel_guest /mnt/libzelkdrv.so "$1"
}
failed=0
echo "guest: up $(cut -d" " -f1 /proc/uptime) s"
run root || failed=$((failed + 1))

# The counter's platform device, unbound from interrupt-cnt and bound again while the library
# reads it.
ls /sys/bus/platform/drivers/interrupt-cnt/
run replug || failed=$((failed + 1))
# The same while /dev/counter0 is held open: it comes back as counter1, then as counter0.
run renumber || failed=$((failed + 1))

# A counter as the kernel leaves it after a boot: disabled, every attribute root's.
device=/sys/bus/counter/devices/counter0
echo 0 >$device/count0/enable
echo 0 >$device/count0/count
run user || failed=$((failed + 1))

# What the example udev rule runs when the device appears, with its device path.
devpath=$(readlink -f $device)
command=$(sed -n "s/.*RUN+=\"\/bin\/sh -c '\(.*\)'\"/\1/p" /mnt/60-countertest-counter.rules)
echo "the rule runs: $command"
sh -c "$(echo "$command" | sed "s|%p|${devpath#/sys}|g")" || failed=$((failed + 1))
ls -l $device/count0/enable
run group || failed=$((failed + 1))

# A second device, whose count is 16 bits wide and shows no ceiling.
insmod /mnt/modules/ftm-quaddec.ko && ls -d /sys/bus/counter/devices/counter1 ||
  failed=$((failed + 1))
run narrow || failed=$((failed + 1))
echo "guest: $failed case(s) failed, up $(cut -d" " -f1 /proc/uptime) s"
exit $failed
