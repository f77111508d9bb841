#!/usr/bin/env bash
# The only watched topic removed with "Удалить пост", then "Выход" from the tray menu: posts.dat
# is left empty, and the next start watches nothing and asks the checker nothing.
source "$(dirname "$0")/lib.sh"

start_tray
start_checker '1001\t5\tПервая тема\n'
set_interval 2
start_app
wait_for 10 'test -s "$work/checker.log"' || fail "the topic was never checked"

click_list_row 0
click_in_main_window 69 35
focus_window '^Запрос$'
xdotool key Return
wait_for 5 "! xdotool search --onlyvisible --name '^Запрос$'" || fail "the question stayed"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
[ -f "$work/app/posts.dat" ] && [ "$(stat -c %s "$work/app/posts.dat")" = 0 ] ||
  fail "posts.dat holds $(stat -c %s "$work/app/posts.dat") bytes after the last topic was removed"

requests="$(wc -l <"$work/checker.log")"
start_app
# Passes run every 2 s: two of them would have asked for the topic by now.
sleep 5
[ "$(wc -l <"$work/checker.log")" = "$requests" ] || fail "the removed topic was checked again"
choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
[ "$(stat -c %s "$work/app/posts.dat")" = 0 ] || fail "the second exit filled posts.dat"
echo "PASS"
