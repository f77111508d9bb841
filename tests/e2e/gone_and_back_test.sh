#!/usr/bin/env bash
# A topic the checker no longer knows (a soft delete, say) and that comes back: posts.dat keeps
# the reading position through the absence, the return is counted from it, and the popup opens
# the topic there. Then a reply is purged while that news is unseen: the yellow popup opens the
# page of the last remaining reply, and the position stays.
source "$(dirname "$0")/lib.sh"

start_tray
fake_browser
start_checker '123\t10\tТема\n'
set_interval 2
start_app

set_topics '# 123 is gone\n'
wait_for 20 '[ "$(replies_of 0)" = 4294967295 ]' || fail "the topic was not recorded as gone"
[ "$(last_viewed_of 0)" = 10 ] || fail "lastViewed $(last_viewed_of 0) while gone, expected 10"
wait_for_popup_at_rest
xdotool mousemove 891 652 click 3
wait_for 5 '! popup_windows' || fail "the right click did not close the red popup"

set_topics '123\t12\tТема\n'
wait_for 20 '[ "$(replies_of 0)" = 12 ]' || fail "the return was not recorded"
[ "$(last_viewed_of 0)" = 10 ] || fail "lastViewed $(last_viewed_of 0) after the return"
[ "$(unviewed_of 0)" = 1 ] || fail "the return raised no news"
wait_for_popup_at_rest
xdotool mousemove 891 652 click 3
wait_for 5 '! popup_windows' || fail "the right click did not close the blue popup"

set_topics '123\t11\tТема\n'
wait_for 20 '[ "$(replies_of 0)" = 11 ]' || fail "the purge was not recorded"
[ "$(last_viewed_of 0)" = 10 ] || fail "lastViewed $(last_viewed_of 0) after the purge"
wait_for_popup_at_rest
xdotool mousemove 891 650 click 1
wait_for 10 'test -s "$work/opened.txt"' || fail "no address was opened"
expected="$checker_url/forums/index.php?act=ST&t=123&f=3&st=0"
[ "$(cat "$work/opened.txt")" = "$expected" ] || fail "opened $(cat "$work/opened.txt")"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "PASS"
