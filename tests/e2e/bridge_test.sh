#!/usr/bin/env bash
# The real program watches a topic of a Discourse stand-in through the bridge: the topic is
# added through the dialog, a new post on the forum brings a popup, and a click on it takes the
# browser to the forum's page of the first unseen post.
source "$(dirname "$0")/lib.sh"
: "${STATIC_FORUM:?path of the static-forum binary}"

# discourse_topic POSTS: topic 42 as Discourse's /t/42.json gives it.
discourse_topic() {
  mkdir -p "$work/forum/t"
  printf '{"id":42,"title":"Как подключить сокет","fancy_title":"-","posts_count":%d,"reply_count":0}' \
    "$1" >"$work/forum/t/new.json"
  mv "$work/forum/t/new.json" "$work/forum/t/42.json"
}

start_tray
redirect_browser
discourse_topic 3
start_static_forum forum
forum_url="$static_forum_url"

"$TEMOSCOPE_CHECKER" --engine discourse --forum "$forum_url" --cache 0 --rate 100 --log \
  >"$work/checker.out" 2>"$work/checker.log" &
pids+=($!)
wait_for 10 'grep -q "^listening on" "$work/checker.out"' || fail "the bridge did not start"
bridge_port="$(sed -n 's/^listening on .*://p' "$work/checker.out")"
"$TEMOSCOPE_CHECKER" --engine discourse --forum "$forum_url" --port "$bridge_port" \
  --write-setup "$work/app" >/dev/null || fail "the setup was not written"
set_interval 2
start_app

# "Новый пост...": topic 42 in the second section, no session.
click_in_main_window 69 67
focus_window 'Введите ид поста'
xdotool type 42
xdotool key Tab Down Tab Return
wait_for 10 '[ "$(post_count)" = 1 ]' || fail "the topic was not added"
[ "$(replies_of 0)" = 2 ] || fail "replies $(replies_of 0), expected 2"
[ "$(text_field 0 0 | iconv -f CP1251 -t UTF-8)" = "Как подключить сокет" ] || fail "name"

discourse_topic 5
wait_for 20 '[ "$(unviewed_of 0)" = 1 ]' || fail "the new posts were not recorded"
[ "$(replies_of 0)" = 4 ] || fail "replies $(replies_of 0), expected 4"
wait_for 10 popup_windows || fail "no popup"
eval "$(xdotool getwindowgeometry --shell "$(popup_windows | head -n 1)")"
xdotool mousemove $((X + 130)) $((Y + 74)) click 1

# Two replies were seen, so the page opens at the third post.
wait_for 10 'test -s "$work/opened.txt"' || fail "no address was opened"
[ "$(cat "$work/opened.txt")" = "$forum_url/t/42/3" ] || fail "opened $(cat "$work/opened.txt")"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "PASS"
