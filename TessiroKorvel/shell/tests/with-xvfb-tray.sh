#!/bin/sh
# Runs a command on a private X server (Xvfb) with a small tray host (trayer) along its top
# edge, so the tray icon and its panel can be tested as a desktop shows them. Fails, never
# skips, when the tools are missing: scripts/install-deps.sh installs them.
for tool in Xvfb trayer; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed (run scripts/install-deps.sh)"
        exit 2
    fi
done
dir=$(mktemp -d) || exit 2
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill $tray $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
tries=0
until [ -s "$dir/display" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 $xvfb 2>/dev/null; then
        echo "FAIL: Xvfb did not start"
        cat "$dir/xvfb.log"
        exit 2
    fi
    sleep 0.05
done
export DISPLAY=":$(cat "$dir/display")"
trayer --edge top --align right --widthtype request --height 32 --transparent false >"$dir/trayer.log" 2>&1 &
tray=$!
# The test waits for the tray itself; it runs on the X server, whatever the caller chose.
QT_QPA_PLATFORM=xcb KORVEL_TEST_QPA_PLATFORM=xcb WAYLAND_DISPLAY= "$@"
