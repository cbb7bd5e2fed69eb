#!/usr/bin/env bash
# Starts the tray application as a person would on a desktop without a tray: it must come
# up with its panel as a window, then end cleanly when the session ends it.
set -u
korvel=$1
work=$(mktemp -d)
trap 'kill -TERM "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
mkfifo "$work/log"
"$korvel" 2>"$work/log" >/dev/null &
pid=$!
exec {fd}<"$work/log"
seen=""
while IFS= read -r line <&"$fd"; do
    echo "$line"
    case $line in *"Tessiro Korvel is running"*)
        seen=$line
        break ;;
    esac
done
[ -n "$seen" ] || { echo "the application never came up"; exit 1; }
cat <&"$fd" &
kill -TERM "$pid"
wait "$pid"
echo "exit $?"
