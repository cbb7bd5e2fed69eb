#!/bin/sh
# Runs a command on a private D-Bus session bus with an unlocked GNOME Keyring
# of its own, so keyring tests never see the user's keyring. Tests read
# KORVEL_KEYRING: "running" here, "missing" when the tools are not installed.
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    KORVEL_KEYRING=missing exec "$@"
fi
home=$(mktemp -d) || exit 2
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -p "$home/data" "$home/run"
chmod 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    dbus-run-session -- sh -c '
        printf "korvel-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 3
        KORVEL_KEYRING=running exec "$@"' sh "$@"
