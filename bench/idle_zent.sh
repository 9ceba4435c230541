#!/usr/bin/env bash
# Idle cost of the whole program on an X display with a window manager. Starts the stand-in
# service and zent from a build folder, waits for the home page's data, closes the cards the
# session opens over the page (Escape), then samples, in turn, with nothing happening:
#   shown      the window shown, nothing over it
#   covered    another window (the bare window of bench_bare_window) wholly over it (X11 does
#              not report the translucent main window as covered, so it animates as if shown)
#   minimised  the window iconified by the window manager
#   unmapped   the window unmapped from outside (what the screen shows when it is hidden to the
#              tray; under Xvfb there is no tray, so the app's own hide cannot be reached)
#   floor      for scale: the bare window with the service's transport (bench_bare_grpc_window),
#              idle after its first paint, zent ended
# Per state: CPU of all the process's threads, wake-ups (voluntary context switches: sleeps
# that ended) over all its threads and of its main thread, the X server's CPU (when the display
# is an Xvfb of this user), and the threads that woke most.
# Usage: DISPLAY=:N bench/idle_zent.sh build [--paid]   (IDLE_SECONDS: sample length, 20 s;
# IDLE_STATES: the states to sample, of "shown covered minimised unmapped floor", all unless set)
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
b=$(cd "$1" && pwd)
shift
seconds=${IDLE_SECONDS:-20}
states=" ${IDLE_STATES:-shown covered minimised unmapped floor} "
wanted() { [[ $states == *" $1 "* ]]; }
work=$(mktemp -d)
data=$work/service
mkdir -p "$data" "$work/home" "$work/run"
chmod 700 "$work/run"
export ZENT_SERVICE_DATA=$data ZENT_SERVICE_MANAGER=process ZENT_SERVICE_PROGRAM=$b/zent-devservice
export ZENT_CLIENT_P12=$data/certs/client.p12 ZENT_ROOT_P12=$data/certs/root.p12
export ZENT_NETTEST_START_HOST=localhost ZENT_NETTEST_FAILURE_HOST=localhost
export XDG_DATA_HOME=$work/home XDG_RUNTIME_DIR=$work/run
"$b/zent-devservice" --data "$data" --quiet "$@" >/dev/null 2>&1 &
svc=$!
pids=()
trap 'for p in "${pids[@]}"; do kill $p 2>/dev/null || true; done; sleep 0.5; kill $svc 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$data/assets/rt/socks/f" ] && break; sleep 0.1; done

xserver=$(pgrep -u "$(id -u)" -f "^Xvfb $DISPLAY( |$)" | head -1 || true)
tck=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# "<tid> <name> <voluntary switches>" of every thread of a process.
threads() {
    local t
    for t in /proc/"$1"/task/*; do
        awk -v tid="${t##*/}" '/^Name:/{n=$2} /^voluntary_ctxt/{v=$2} END {print tid, n, v}' \
            "$t/status" 2>/dev/null || true
    done
}
# sample <label> <pid>: idle figures of the process over $seconds.
sample() {
    local label=$1 pid=$2
    threads "$pid" >"$work/t0"
    local c0 x0=0 c1 x1=0
    c0=$(cpu "$pid")
    [ -n "$xserver" ] && x0=$(cpu "$xserver")
    sleep "$seconds"
    c1=$(cpu "$pid")
    [ -n "$xserver" ] && x1=$(cpu "$xserver")
    threads "$pid" >"$work/t1"
    # Wake-ups per thread; a thread that ended or began in the window counts what it did.
    awk -v s="$seconds" -v main="$pid" '
        NR == FNR {v0[$1] = $3; next}
        {d = $3 - v0[$1]; all += d; if ($1 == main) m = d; if (d > 0) print d / s, $2 "/" $1 > "/dev/stderr"}
        END {printf "all_threads_wakeups_per_s=%.1f main_thread_wakeups_per_s=%.1f", all / s, m / s}
        ' "$work/t0" "$work/t1" >"$work/w" 2>"$work/per"
    echo " busiest:$(sort -rn "$work/per" | head -6 | awk '{printf " %s:%.1f", $2, $1}')" >>"$work/w"
    echo "$label: cpu_percent=$(echo "scale=2; ($c1 - $c0) * 100 / $tck / $seconds" | bc)" \
        "xserver_cpu_percent=$(echo "scale=2; ($x1 - $x0) * 100 / $tck / $seconds" | bc)" \
        "$(tr -d '\n' <"$work/w")"
}
# The top-level window of a process that is mapped (or, with --all, any).
window_of() {
    xdotool search --all --pid "$1" --onlyvisible --name '.*' 2>/dev/null | tail -1
}

ZENT_BENCH_MARKS=1 "$b/zent" >/dev/null 2>"$work/marks" &
app=$!
pids+=($app)
for _ in $(seq 300); do grep -q "^zent-bench home-data" "$work/marks" && break; sleep 0.1; done
sleep 4
win=$(window_of $app)
[ -n "$win" ] || { echo "no window of zent" >&2; exit 1; }
# The session's cards (the voucher offer, the notice) come up over the page: Escape closes each.
for _ in 1 2 3 4; do
    xdotool windowactivate --sync "$win" key --window "$win" Escape 2>/dev/null || true
    sleep 1.5
done
sleep 6
if wanted shown; then sample shown $app; fi

eval "$(xdotool getwindowgeometry --shell "$win")"
if wanted covered; then
    "$b/bench_bare_window" --stay 3600 >/dev/null 2>"$work/cover-marks" &
    cover=$!
    pids+=($cover)
    for _ in $(seq 100); do grep -q "^zent-bench first-frame" "$work/cover-marks" && break; sleep 0.1; done
    cwin=$(window_of $cover)
    xdotool windowsize --sync "$cwin" $((WIDTH + 40)) $((HEIGHT + 40)) windowmove --sync "$cwin" \
        $((X - 20)) $((Y - 20)) windowactivate --sync "$cwin" 2>/dev/null || true
    sleep 3
    sample covered $app
    kill $cover 2>/dev/null || true
    sleep 2
fi

if wanted minimised; then
    xdotool windowminimize --sync "$win" 2>/dev/null || true
    sleep 3
    sample minimised $app
    xdotool windowmap --sync "$win" windowactivate --sync "$win" 2>/dev/null || true
    sleep 3
fi

if wanted unmapped; then
    xdotool windowunmap --sync "$win"
    sleep 3
    sample unmapped $app
    xdotool windowmap --sync "$win" 2>/dev/null || true
fi

if wanted floor; then
    # zent ends first: its glow would show in the X server's figure of the floor.
    kill $app 2>/dev/null || true
    sleep 1
    "$b/bench_bare_grpc_window" --stay 3600 >/dev/null 2>"$work/floor-marks" &
    floor=$!
    pids+=($floor)
    for _ in $(seq 100); do grep -q "^zent-bench first-frame" "$work/floor-marks" && break; sleep 0.1; done
    sleep 3
    sample floor $floor
fi
