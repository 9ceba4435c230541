#!/usr/bin/env bash
# Idle cost of the whole program on an X display: starts the stand-in service and zent from a
# build folder, lets the home page settle for 12 s, then samples over 10 s zent's CPU (all its
# threads), its main thread's wake-ups (voluntary context switches) and, when the display is an
# Xvfb of this user, the X server's CPU.
# Usage: DISPLAY=:N bench/idle_zent.sh build [--paid]
set -euo pipefail
b=$(cd "$1" && pwd)
shift
data=$(mktemp -d)
export ZENT_SERVICE_DATA=$data ZENT_SERVICE_MANAGER=process ZENT_SERVICE_PROGRAM=$b/zent-devservice
export ZENT_CLIENT_P12=$data/certs/client.p12 ZENT_ROOT_P12=$data/certs/root.p12
export ZENT_NETTEST_START_HOST=localhost ZENT_NETTEST_FAILURE_HOST=localhost
"$b/zent-devservice" --data "$data" --quiet "$@" >/dev/null 2>&1 &
svc=$!
for _ in $(seq 50); do [ -s "$data/assets/rt/socks/f" ] && break; sleep 0.1; done
"$b/zent" >/dev/null 2>&1 &
app=$!
trap 'kill $app 2>/dev/null || true; sleep 1; kill $svc 2>/dev/null || true; rm -rf "$data"' EXIT
sleep 12
xserver=$(pgrep -u "$(id -u)" -f "^Xvfb $DISPLAY( |$)" | head -1 || true)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
t0=$(cpu $app); c0=$(awk '/^voluntary_ctxt/{print $2}' /proc/$app/status)
x0=0; [ -n "$xserver" ] && x0=$(cpu "$xserver")
sleep 10
t1=$(cpu $app); c1=$(awk '/^voluntary_ctxt/{print $2}' /proc/$app/status)
x1=0; [ -n "$xserver" ] && x1=$(cpu "$xserver")
tck=$(getconf CLK_TCK)
echo "zent_cpu_percent=$(echo "scale=2; ($t1 - $t0) * 100 / $tck / 10" | bc)" \
    "main_thread_wakeups_per_s=$(echo "scale=1; ($c1 - $c0) / 10" | bc)" \
    "xserver_cpu_percent=$(echo "scale=2; ($x1 - $x0) * 100 / $tck / 10" | bc)"
