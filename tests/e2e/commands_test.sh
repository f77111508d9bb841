#!/usr/bin/env bash
# The user's commands on the real program: add a topic through the dialog, get its news, close
# the popup, remove the topic, and leave through the tray menu; posts.dat follows at each step.
source "$(dirname "$0")/lib.sh"

start_tray
fake_browser
start_checker '1001\t5\tПервая тема\n'
set_interval 2
set_topics '1001\t5\tПервая тема\n777\t3\t  Добавленная тема  \n'
start_app

# "Новый пост...": id 777, the second section (forum 4), session " 55 ".
click_in_main_window 69 67
focus_window 'Введите ид поста'
xdotool type 777
xdotool key Tab Down Down Tab
xdotool type ' 55 '
xdotool key Return
wait_for 10 '[ "$(post_count)" = 2 ]' || fail "the topic was not added"
[ "$(record_field 1 259 4)" = 777 ] || fail "postId $(record_field 1 259 4)"
[ "$(record_field 1 255 4)" = 4 ] || fail "forumId $(record_field 1 255 4)"
[ "$(replies_of 1)" = 3 ] || fail "replies $(replies_of 1)"
[ "$(text_field 1 271)" = 55 ] || fail "session '$(text_field 1 271)'"
[ "$(text_field 1 0 | iconv -f CP1251 -t UTF-8)" = "Добавленная тема" ] || fail "name"

# News for it: a popup; the right button closes it without opening anything.
set_topics '1001\t5\tПервая тема\n777\t4\tДобавленная тема\n'
wait_for 20 '[ "$(unviewed_of 1)" = 1 ]' || fail "the new reply was not recorded"
wait_for_popup_at_rest
xdotool mousemove 891 652 click 3
wait_for 5 '! popup_windows' || fail "the right click did not close the popup"
[ ! -e "$work/opened.txt" ] || fail "the right click opened $(cat "$work/opened.txt")"

# "Удалить пост" on the second row, confirmed: posts.dat keeps it until the next save.
click_list_row 1
click_in_main_window 69 35
focus_window '^Запрос$'
xdotool key Return
wait_for 5 "! xdotool search --onlyvisible --name '^Запрос$'" || fail "the question stayed"
[ "$(post_count)" = 2 ] || fail "removing saved posts.dat"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
[ "$(post_count)" = 1 ] || fail "posts.dat holds $(post_count) posts after exit"
[ "$(record_field 0 259 4)" = 1001 ] || fail "the wrong post was removed"
echo "PASS"
