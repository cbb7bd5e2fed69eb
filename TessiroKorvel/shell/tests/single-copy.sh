#!/usr/bin/env bash
# Two real copies of the program on one session bus (run under dbus-run-session):
#   1. B started after A makes A quit, and B keeps running;
#   2. A and B started together: exactly one keeps running.
# The copies say on standard error when they are up; nothing here sleeps.
set -u
korvel=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
fail() { echo "FAIL: $*"; exit 1; }

# start NAME: runs a copy whose standard error goes to the fifo NAME, opened as fd on NAME_fd.
start() {
    mkfifo "$work/$1"
    "$korvel" 2>"$work/$1" >/dev/null &
    pids+=($!)
    eval "$1=$!"
    exec {fd}<"$work/$1"
    eval "$1_fd=$fd"
}
# up NAME: waits for the copy's "running" line, then keeps draining its output.
up() {
    local fd line
    eval "fd=\$$1_fd"
    while IFS= read -r line <&"$fd"; do
        echo "$1: $line"
        case $line in *"Tessiro Korvel is running"*)
            cat <&"$fd" | sed "s/^/$1: /" &
            return 0 ;;
        esac
    done
    return 1
}
alive() { kill -0 "$1" 2>/dev/null; }

start A
up A || fail "the first copy did not start"
start B
up B || fail "the second copy did not start"
wait "$A"; status=$?
[ "$status" -eq 0 ] || fail "the first copy ended with status $status instead of quitting"
alive "$B" || fail "the second copy quit too"
kill -TERM "$B"; wait "$B"
echo "newer copy wins: ok"

rm -f "$work"/A "$work"/B
start A
start B
up A; up B
wait -n "$A" "$B"
if alive "$A" && alive "$B"; then fail "neither copy quit"; fi
if ! alive "$A" && ! alive "$B"; then fail "both copies quit"; fi
echo "started together, one survives: ok"
