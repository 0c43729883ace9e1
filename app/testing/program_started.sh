# Sourced by the tests of an installed program: the check that a start reached the program.
# program_started PID EXE HOME_DIR WHAT LOG: waits up to five seconds for process PID to run EXE
# (the launcher execs the program, so the process stays the one started), then checks that it
# runs in HOME_DIR/jet2paradox/bin; each failure goes to the caller's fail, naming WHAT (what
# was started) with the output in LOG.
program_started() {
    local pid=$1 exe=$2 home_dir=$3 what=$4 log=$5 i
    for i in $(seq 100); do
        [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ] && break
        sleep 0.05
    done
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$exe" ] ||
        fail "$what did not start the installed program: $(cat "$log")"
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$home_dir/jet2paradox/bin" ] ||
        fail "the program runs in $(readlink "/proc/$pid/cwd"), not in ~/jet2paradox/bin"
}
