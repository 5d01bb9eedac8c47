# Sourced by the scripts that run the suite: how the sanitized build's checks report and stop (a
# leak fails the test; libraries' process-long allocations are suppressed in tools/lsan.supp).
# Harmless for a build without the sanitizers.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
