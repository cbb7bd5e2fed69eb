#!/bin/sh
# A person's first evening with Korvel and a Frame, from the command line only: the program
# against the pretend TV, with the settings, the bookkeeping and the TV's store checked after
# each step. Usage: frame-flow.sh KORVEL FAKE_FRAME_TV WORK_FOLDER ADDRESS
korvel=$1
fake=$2
work=$3
address=$4

rm -rf "$work" && mkdir -p "$work" || exit 2
export QT_QPA_PLATFORM=offscreen DISPLAY= WAYLAND_DISPLAY=
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
state="$XDG_DATA_HOME/Tessiro Korvel/state.json"
failures=0

"$fake" --address "$address" >"$work/tv.log" 2>&1 &
tv=$!
trap 'kill $tv 2>/dev/null' EXIT INT TERM
tries=0
until grep -q "Ctrl+C stops it" "$work/tv.log"; do
    tries=$((tries + 1))
    if [ $tries -gt 200 ] || ! kill -0 $tv 2>/dev/null; then
        echo "FAIL: the pretend TV did not start"
        cat "$work/tv.log"
        exit 1
    fi
    sleep 0.05
done

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run NAME ARGS...: runs "korvel --cli ARGS", keeping its output in $work/NAME and its status in $status.
run() {
    name=$1
    shift
    "$korvel" --cli "$@" >"$work/$name" 2>"$work/$name.err"
    status=$?
    echo "== korvel --cli $* (exit $status)"
    cat "$work/$name"
}

expect_status() {
    [ "$status" = "$1" ] || fail "$name ended with $status, not $1"
}

expect_line() {
    grep -qF -- "$2" "$work/$1" || fail "$1 has no line \"$2\""
}

expect_no_line() {
    ! grep -qF -- "$2" "$work/$1" || fail "$1 has the line \"$2\""
}

# The ids of Korvel's cards the bookkeeping says the TV shows.
recorded_cards() {
    tr -d ' \n' <"$state" | grep -o '"currentSet":\[[^]]*\]' | grep -o 'MY_F[0-9]*' | sort | tr '\n' ' '
}

run configure configure --host "$address"
expect_status 0
run settings settings
expect_line settings "\"tvHost\": \"$address\""
expect_line settings "\"host\": \"$address\""
expect_line settings "frame The Frame $address: current=[] pending=[]"

run status status
expect_status 0
expect_line status "The Frame: [TV] Fake Frame  QE55LS03BAUXXU  at $address"
expect_line status "art mode: on  current: -"

run push push
expect_status 0
expect_line push "· Push (The Frame, command line): Card 1, Card 2"
expect_line push "· Push done: The Frame: 2 cards at "
expect_line push "The Frame: current=[\"MY_F0004\", \"MY_F0005\"] pending=[]"
[ "$(recorded_cards)" = "MY_F0004 MY_F0005 " ] || fail "state.json records \"$(recorded_cards)\" after the push"
[ -z "$(cat "$work/push.err")" ] || fail "the push wrote to standard error: $(cat "$work/push.err")"

run list list --thumbs "$work/thumbs"
expect_status 0
expect_line list "MY_F0005  "
expect_line list "5 item(s) in My Photos on The Frame, 2 recorded as Korvel's"
expect_line list "wrote 5 thumbnail(s) to $work/thumbs"
for id in MY_F0001 MY_F0004 MY_F0005; do
    [ "$(head -c 3 "$work/thumbs/$id.jpg" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ] || fail "$id.jpg is no JPEG"
done

run slideshow slideshow 15 --shuffle
expect_status 0
expect_line slideshow "The Frame slideshow: every 15 min, shuffled, My Photos"
run status-after-slideshow status
expect_line status-after-slideshow "slideshow: every 15 min, shuffled, My Photos"
expect_line status-after-slideshow "current: MY_F0004"

run cleanup cleanup
expect_status 0
expect_line cleanup "Removed Korvel's cards from The Frame (2 id(s))."
run list-after-cleanup list
expect_line list-after-cleanup "3 item(s) in My Photos on The Frame, 0 recorded as Korvel's"
[ -z "$(recorded_cards)" ] || fail "state.json still records \"$(recorded_cards)\" after the clean-up"

run push-again push
expect_status 0
expect_line push-again "The Frame: current=[\"MY_F0006\", \"MY_F0007\"] pending=[]"

run dry-run clear --dry-run
expect_status 0
expect_line dry-run "My Photos on The Frame: 5 item(s); would delete 5, keep 0"
expect_line dry-run "dry run: nothing deleted"
run list-after-dry-run list
expect_line list-after-dry-run "5 item(s) in My Photos on The Frame, 2 recorded as Korvel's"

run clear clear --yes --keep-dashboard
expect_status 0
expect_line clear "would delete 3, keep 2"
expect_line clear "deleted 3 of 3"
run list-after-clear list
expect_line list-after-clear "2 item(s) in My Photos on The Frame, 2 recorded as Korvel's"
expect_no_line list-after-clear "MY_F0001"
[ "$(recorded_cards)" = "MY_F0006 MY_F0007 " ] || fail "state.json records \"$(recorded_cards)\" after the clear"

run screens screens
expect_status 0
expect_line screens "The Frame [frame $address]"
expect_line screens "timetable: none; otherwise Dashboard"
expect_line screens "channels: Dashboard (Cards from the Easel), Off (Screens off)"

run when schedule --when "Mon 08:00"
expect_status 0
expect_line when "The Frame: Dashboard   next: no change"

run channel channel "The Frame" Dashboard
expect_status 0
expect_line channel "· The Frame: Dashboard (command line)"
expect_line channel "· Removed 2 replaced card(s)"
expect_line channel "The Frame: Dashboard"
run list-after-channel list
expect_line list-after-channel "2 item(s) in My Photos on The Frame, 2 recorded as Korvel's"
expect_no_line list-after-channel "MY_F0006"

# The timetable and the settings travel to another set-up and back unchanged.
run schedule-export schedule-export
expect_status 0
"$korvel" --cli schedule-import <"$work/schedule-export" >"$work/schedule-import" 2>&1
status=$?
name=schedule-import
expect_status 0
run schedule-export-again schedule-export
cmp -s "$work/schedule-export" "$work/schedule-export-again" || fail "the timetable changed on its way back"

run export-settings export-settings
expect_status 0
XDG_CONFIG_HOME="$work/other-config" XDG_DATA_HOME="$work/other-data" \
    "$korvel" --cli import-settings <"$work/export-settings" >"$work/import-settings" 2>&1
status=$?
name=import-settings
expect_status 0
expect_line import-settings "card record: 2 Frame card id(s) on 1 Frame(s)"
expect_line import-settings "settings imported: 0 calendar(s), 0 Reminders list(s), 0 people, Frames $address, Apple TVs 0"
state="$work/other-data/Tessiro Korvel/state.json"
[ "$(recorded_cards)" = "MY_F0008 MY_F0009 " ] || fail "the other set-up records \"$(recorded_cards)\""
XDG_CONFIG_HOME="$work/other-config" XDG_DATA_HOME="$work/other-data" \
    "$korvel" --cli export-settings >"$work/export-settings-again" 2>/dev/null
cmp -s "$work/export-settings" "$work/export-settings-again" || fail "the settings changed on their way to another set-up"

if [ $failures -eq 0 ]; then
    echo "frame flow: ok"
else
    echo "frame flow: $failures failure(s)"
    exit 1
fi
