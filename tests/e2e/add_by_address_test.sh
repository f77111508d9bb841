#!/usr/bin/env bash
# A topic added by its address: the real program, typed into by xdotool, against a checker on
# 127.0.0.1 that resolves addresses. A text that is no address is told in the dialog itself, an
# address the checker refuses in a message, and a good one is added as a typed number would be.
# SHOTS=DIR keeps pictures of the dialog's refusal line and of the checker's refusal there.
source "$(dirname "$0")/lib.sh"

shot() { if [ -n "${SHOTS:-}" ]; then import -window root "$SHOTS/$1.png"; fi; }

# The checker that resolves addresses; it appends each request's target to $work/requests.log.
python3 "$(dirname "$0")/resolving_checker.py" "$work/requests.log" >"$work/checker.out" 2>&1 &
pids+=($!)
wait_for 10 'grep -q "^listening on" "$work/checker.out"' || fail "the checker did not start"
checker_port="$(sed -n 's/^listening on .*://p' "$work/checker.out")"
printf '# none\n' >"$work/topics.txt"
"$TEMOSCOPE_CHECKER" --topics "$work/topics.txt" --port "$checker_port" \
  --write-setup "$work/app" >/dev/null || fail "the setup was not written"

start_tray
start_app

open_add_dialog() {
  click_in_main_window 69 67
  focus_window 'Введите ид поста'
}
dialog_open() { xdotool search --onlyvisible --name 'Введите ид поста'; }
resolve_requests() { cat "$work/requests.log" 2>/dev/null | grep -c '?address=' || true; }

# Not an address: the dialog says so under its fields, stays open, and asks nobody.
open_add_dialog
xdotool type 'ftp://forum.example.org/t/4711'
xdotool key Return
sleep 0.5
dialog_open >/dev/null || fail "the dialog closed on an ftp address"
shot dialog-refusal
[ "$(resolve_requests)" = 0 ] || fail "an ftp address reached the checker"

# An address the checker refuses: told in a message, nothing added.
xdotool key ctrl+a
xdotool type 'https://forum.example.org/about'
xdotool key Return
wait_for 10 "xdotool search --onlyvisible --name '^Ошибка$'" || fail "no message of the refusal"
shot checker-refusal
focus_window '^Ошибка$'
xdotool key Return
wait_for 5 "! xdotool search --onlyvisible --name '^Ошибка$'" || fail "the message stayed"
[ ! -e "$work/app/posts.dat" ] || fail "a refused address added a topic"
[ "$(resolve_requests)" = 1 ] || fail "$(resolve_requests) resolve requests"

# The topic's address, Cyrillic and all, with no section: resolved, then asked for as a number.
open_add_dialog
# Letters missing from the keyboard map are typed slowly: xdotool maps each in turn.
xdotool type 'https://forum.example.org/t/'
xdotool type --delay 150 'как-подключить'
xdotool type '/4711'
xdotool key Return
wait_for 10 '[ "$(post_count)" = 1 ]' || fail "the topic was not added"
[ "$(record_field 0 259 4)" = 4711 ] || fail "postId $(record_field 0 259 4)"
[ "$(record_field 0 255 4)" = 0 ] || fail "forumId $(record_field 0 255 4)"
[ "$(replies_of 0)" = 7 ] || fail "replies $(replies_of 0)"
[ "$(text_field 0 0 | iconv -f CP1251 -t UTF-8)" = "Как подключить сокет" ] || fail "name"
slug='%D0%BA%D0%B0%D0%BA-%D0%BF%D0%BE%D0%B4%D0%BA%D0%BB%D1%8E%D1%87%D0%B8%D1%82%D1%8C'
expected="/forums/post_test.php?address=https%3A%2F%2Fforum.example.org%2Ft%2F$slug%2F4711"
grep -qxF "$expected" "$work/requests.log" || fail "sent: $(grep address= "$work/requests.log")"
grep -qxF '/forums/post_test.php?post_id=4711&name' "$work/requests.log" || fail "no title asked"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
[ "$(post_count)" = 1 ] || fail "posts.dat holds $(post_count) posts after exit"
echo "PASS"
