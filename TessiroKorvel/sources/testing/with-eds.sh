#!/bin/sh
# Runs a command on a private D-Bus session bus, on which the bus starts Evolution Data
# Server when it is first asked; its calendars live in a temporary home, so tests never
# see the user's. Once the command has ended, the data server's processes are stopped
# before the bus and the home go. Tests read KORVEL_EDS: "running" here, "missing" when
# the tools are not installed.
libexec=/usr/libexec
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v dbus-send >/dev/null 2>&1 \
    || [ ! -x "$libexec/evolution-source-registry" ] || [ ! -x "$libexec/evolution-calendar-factory" ]; then
    KORVEL_EDS=missing exec "$@"
fi
home=$(mktemp -d) || exit 2
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run"
chmod 700 "$home/run"

# Inside the bus: the command, then every process that owns one of the data server's names.
inside='
KORVEL_EDS=running "$@"
status=$?
bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"; }
for name in $(bus org.freedesktop.DBus.ListNames | sed -n "s/.*string \"\(org\.gnome\.evolution\.dataserver\.[^\"]*\)\".*/\1/p"); do
    pid=$(bus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null | sed -n "s/.*uint32 //p")
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null && timeout 10 tail -s 0.05 --pid="$pid" -f /dev/null
done
exit $status
'
# GSETTINGS_BACKEND=memory: the data server reads its settings without a dconf service.
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/run" GSETTINGS_BACKEND=memory \
    dbus-run-session -- sh -c "$inside" sh "$@"
