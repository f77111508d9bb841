#!/usr/bin/env bash
# "Выход" from the tray menu while one of the program's windows or questions is open: the menu
# opens, the open window ends as cancelled, and the program ends with nothing changed.
source "$(dirname "$0")/lib.sh"
which=${1:?add, remove, settings or about}

start_tray
start_checker '1001\t5\tПервая тема\n'
start_app
wait_for 10 'test -s "$work/checker.log"' || fail "the topic was never checked"
setup_before="$(md5sum <"$work/app/setup.dat")"
posts_before="$(md5sum <"$work/app/posts.dat")"

case "$which" in
  add) click_in_main_window 69 67 && title='^Введите ид поста' ;;
  remove) click_list_row 0 && click_in_main_window 69 35 && title='^Запрос$' ;;
  settings) click_in_main_window 325 35 && title='^Настройки$' ;;
  about)
    # "О программе" is the first item of the menu bar, above the list.
    window="$(xdotool search --onlyvisible --name '^Темоскоп' | head -n 1)"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 35)) $((Y + 10)) click 1
    title='^О программе$'
    ;;
  *) fail "unknown window $which" ;;
esac
wait_for 10 "xdotool search --onlyvisible --name '$title'" || fail "no window '$title'"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
[ "$(md5sum <"$work/app/setup.dat")" = "$setup_before" ] || fail "setup.dat changed"
[ "$(md5sum <"$work/app/posts.dat")" = "$posts_before" ] || fail "posts.dat changed"
echo "PASS: ended from the tray menu with the $which window open"
