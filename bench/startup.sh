#!/usr/bin/env bash
# Start-up of the whole program beside a bare Qt Widgets window (bench_bare_window: 61 widgets,
# 768x576, ends after its first paint) and the same window shown once the service's transport has
# fetched the home page's data (bench_bare_grpc_window: port file, certificate bundles, one TLS
# channel, the first calls), run in turn on an X display with the stand-in service warm. Per
# round: the bare window; the bare window with the transport; zent up to its first frame; zent up
# to the home page showing the service's data (marks of ZENT_BENCH_MARKS). Prints the medians of
# wall time from the start of the process and of its CPU, then the peak resident memory (VmHWM),
# the memory of its own (private dirty pages: heap, stacks, written data; and the window's image
# when it is in memory shared with the X server) and the resident size
# of zent after 20 s on the home page and of both bare windows 20 s after their first paint.
# Runs under a session bus of its own (dbus-run-session) when none is there, as on a desktop:
# without one, Qt's D-Bus would try to launch a bus inside every program's start-up.
# Usage: DISPLAY=:N bench/startup.sh build [rounds (default 9)] [--paid]
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
b=$(cd "$1" && pwd)
rounds=${2:-9}
shift $(($# >= 2 ? 2 : 1))
work=$(mktemp -d)
data=$work/service
mkdir -p "$data" "$work/home" "$work/run"
chmod 700 "$work/run"
export ZENT_SERVICE_DATA=$data ZENT_SERVICE_MANAGER=process ZENT_SERVICE_PROGRAM=$b/zent-devservice
export ZENT_CLIENT_P12=$data/certs/client.p12 ZENT_ROOT_P12=$data/certs/root.p12
export ZENT_NETTEST_START_HOST=localhost ZENT_NETTEST_FAILURE_HOST=localhost
# A data and runtime folder of this run: no preferences or instance lock of another zent count.
export XDG_DATA_HOME=$work/home XDG_RUNTIME_DIR=$work/run
"$b/zent-devservice" --data "$data" --quiet "$@" >/dev/null 2>&1 &
svc=$!
pids=()
trap 'for p in "${pids[@]}"; do kill $p 2>/dev/null || true; done; kill $svc 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$data/assets/rt/socks/f" ] && break; sleep 0.1; done

# Runs a program until it prints the wanted mark; answers "<ms from start> <cpu ms>".
measure() {
    local mark=$1
    shift
    local start out
    start=$(date +%s%N)
    out=$("$@" 2>&1 >/dev/null | grep -m1 "^zent-bench $mark " || true)
    [ -n "$out" ] || { echo "no $mark mark from $*" >&2; exit 1; }
    local wall=${out#*wall_ns=}
    wall=${wall%% *}
    echo "$(((wall - start) / 1000)) ${out#*cpu_ms=}" | awk '{printf "%.1f %s\n", $1 / 1000, $2}'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# A library written a few minutes ago (a fresh build) may still wait in the page cache to be
# written back, and its pages then count as private dirty pages of every program that maps it:
# written back first, so that figure holds the program's own memory alone.
sync
# Warm: the service answers, its files and the program's libraries are in the page cache.
ZENT_BENCH_MARKS=home-data measure home-data "$b/zent" >/dev/null
measure first-frame "$b/bench_bare_window" >/dev/null
measure first-frame "$b/bench_bare_grpc_window" >/dev/null

: >"$work/bare" >"$work/bare+transport" >"$work/frame" >"$work/home-data"
for _ in $(seq "$rounds"); do
    measure first-frame "$b/bench_bare_window" >>"$work/bare"
    measure first-frame "$b/bench_bare_grpc_window" >>"$work/bare+transport"
    ZENT_BENCH_MARKS=first-frame measure first-frame "$b/zent" >>"$work/frame"
    ZENT_BENCH_MARKS=home-data measure home-data "$b/zent" >>"$work/home-data"
done
for f in bare bare+transport frame home-data; do
    echo "$f: wall_ms_median=$(cut -d' ' -f1 "$work/$f" | median) cpu_ms_median=$(cut -d' ' -f2 "$work/$f" | median) (wall: $(cut -d' ' -f1 "$work/$f" | tr '\n' ' '))"
done

# Peak memory: 20 s on the home page; the bare windows 20 s after their first paint.
# peak <label> <mark> <command...>: runs the command until 20 s after its mark, prints its VmHWM,
# private dirty, the window's image where it is shared with the X server (Qt's X11 plug-in keeps
# it in a shared memory segment unless told not to; then it is private and counted above) and
# RSS. Private dirty and that image together are the memory of its own either way.
peak() {
    local label=$1 mark=$2
    shift 2
    "$@" >/dev/null 2>"$work/marks" &
    local pid=$!
    pids+=($pid)
    for _ in $(seq 300); do grep -q "^zent-bench $mark" "$work/marks" && break; sleep 0.1; done
    sleep 20
    echo "$label: $(awk '/^VmHWM/{printf "%.1f", $2 / 1024}' "/proc/$pid/status") MB," \
        "private dirty $(awk '/^Private_Dirty/{printf "%.1f", $2 / 1024}' "/proc/$pid/smaps_rollup") MB," \
        "window image shared with the X server $(awk '
            /^[0-9a-f]+-[0-9a-f]+ / {image = $6 ~ /^\/(memfd:xorg|SYSV)/}
            image && /^Rss:/ {kb += $2}
            END {printf "%.1f", kb / 1024}' "/proc/$pid/smaps") MB," \
        "RSS now $(awk '/^VmRSS/{printf "%.1f", $2 / 1024}' "/proc/$pid/status") MB"
    kill $pid
}
ZENT_BENCH_MARKS=1 peak "zent peak memory after 20 s on the home page" home-data "$b/zent"
for bench in bench_bare_window bench_bare_grpc_window; do
    peak "$bench peak memory 20 s after its first paint" first-frame "$b/$bench" --stay 25
done
