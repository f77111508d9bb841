#!/usr/bin/env bash
# A reply count rises on the checker: the real program records it, shows a popup in the corner,
# and a left click on the popup opens the topic and marks it seen.
source "$(dirname "$0")/lib.sh"

start_tray
fake_browser
start_checker '123\t10\tТема & таймеры\n'
set_interval 2
start_app

set_topics '123\t12\tТема & таймеры\n'
wait_for 20 '[ "$(unviewed_of 0)" = 1 ]' || fail "posts.dat never got unviewed 1"
[ "$(replies_of 0)" = 12 ] || fail "replies $(replies_of 0), expected 12"
[ "$(last_viewed_of 0)" = 10 ] || fail "lastViewed $(last_viewed_of 0), expected 10"

wait_for_popup_at_rest
xdotool mousemove 891 650 click 1

wait_for 10 'test -s "$work/opened.txt"' || fail "no address was opened"
expected="$checker_url/forums/index.php?act=ST&t=123&f=3&st=10"
[ "$(cat "$work/opened.txt")" = "$expected" ] || fail "opened $(cat "$work/opened.txt")"
wait_for 10 '[ "$(unviewed_of 0)" = 0 ]' || fail "the click did not clear unviewed"
popup_windows && fail "the popup is still open"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "PASS"
