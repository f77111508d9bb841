#!/usr/bin/env bash
# One program window watches topics of two forums of different engines through one bridge: each
# topic added by pasting its address into the dialog, each reply raising its popup, and a click
# on each popup taking the browser to that forum's page of the first unseen post.
source "$(dirname "$0")/lib.sh"
: "${STATIC_FORUM:?path of the static-forum binary}"

# discourse_topic POSTS: topic 42 as Discourse's /t/42.json gives it.
discourse_topic() {
  mkdir -p "$work/discourse/t"
  printf '{"id":42,"title":"Сокет","posts_count":%d}' "$1" >"$work/discourse/t/new.json"
  mv "$work/discourse/t/new.json" "$work/discourse/t/42.json"
}
# flarum_topic POSTS: discussion 7 as Flarum's /api/discussions/7 gives it.
flarum_topic() {
  mkdir -p "$work/flarum/api/discussions"
  printf '{"data":{"type":"discussions","id":"7","attributes":{"title":"Пайка","slug":"7-paika","commentCount":%d}}}' \
    "$1" >"$work/flarum/api/discussions/new"
  mv "$work/flarum/api/discussions/new" "$work/flarum/api/discussions/7"
}

# add_by_address ADDRESS: pasted into "Новый пост..." with no section, as a user would.
add_by_address() {
  click_in_main_window 69 67
  focus_window 'Введите ид поста'
  xdotool type "$1"
  xdotool key Return
}

# click_popup_and_expect ADDRESS: the popup's left click leads the browser there.
click_popup_and_expect() {
  wait_for_popup_at_rest
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  xdotool mousemove $((X + 130)) $((Y + 74)) click 1
  wait_for 10 "grep -qxF '$1' '$work/opened.txt'" || fail "opened $(cat "$work/opened.txt")"
}

start_tray
redirect_browser
discourse_topic 3
flarum_topic 2
start_static_forum discourse
discourse_url="$static_forum_url"
start_static_forum flarum
flarum_url="$static_forum_url"
printf '%s discourse\n%s flarum\n' "$discourse_url" "$flarum_url" >"$work/bridge.conf"

"$TEMOSCOPE_CHECKER" --config "$work/bridge.conf" --cache 0 --rate 100 --log \
  >"$work/checker.out" 2>"$work/checker.log" &
pids+=($!)
wait_for 10 'grep -q "^listening on" "$work/checker.out"' || fail "the bridge did not start"
bridge_port="$(sed -n 's/^listening on .*://p' "$work/checker.out")"
# The bridge's root paths: every forum's topics under numbers the bridge gives them.
"$TEMOSCOPE_CHECKER" --port "$bridge_port" --write-setup "$work/app" >/dev/null ||
  fail "the setup was not written"
set_interval 2
start_app

add_by_address "$discourse_url/t/soket/42/2#post_2"
wait_for 15 '[ "$(post_count)" = 1 ]' || fail "the Discourse topic was not added"
add_by_address "$flarum_url/d/7-paika/1"
wait_for 15 '[ "$(post_count)" = 2 ]' || fail "the Flarum topic was not added"
[ "$(text_field 0 0 | iconv -f CP1251 -t UTF-8)" = "Сокет" ] || fail "first name"
[ "$(text_field 1 0 | iconv -f CP1251 -t UTF-8)" = "Пайка" ] || fail "second name"
[ "$(replies_of 0)" = 2 ] && [ "$(replies_of 1)" = 1 ] ||
  fail "replies $(replies_of 0) and $(replies_of 1)"
[ "$(record_field 0 259 4)" != "$(record_field 1 259 4)" ] || fail "both topics got one number"

# A reply on Discourse: its popup opens its page at the first unseen post, the third.
discourse_topic 4
wait_for 20 '[ "$(unviewed_of 0)" = 1 ]' || fail "the Discourse reply was not recorded"
click_popup_and_expect "$discourse_url/t/42/3"
wait_for 10 '! popup_windows' || fail "the first popup stayed"

# Two replies on Flarum: its popup opens the discussion at its second post.
flarum_topic 4
wait_for 20 '[ "$(unviewed_of 1)" = 1 ]' || fail "the Flarum replies were not recorded"
click_popup_and_expect "$flarum_url/d/7/2"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "PASS"
