#!/usr/bin/env bash
# A topic address holds the forum's Windows-1251 bytes and the escapes of the settings: a double
# click on the row hands the browser each byte an address cannot hold as %XX of that same byte,
# and every other byte, an existing escape included, as it stands.
source "$(dirname "$0")/lib.sh"

# put_text FILE OFFSET WIDTH TEXT: a text field padded with zeros; TEXT may hold \x escapes.
put_text() {
  { printf '%b' "$4"; head -c "$3" /dev/zero; } | head -c "$3" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

start_tray
fake_browser
start_checker '123\t10\tТема\n'
set_interval 3600
put_text "$work/app/setup.dat" 1724 255 'act=ST%41 x'
put_text "$work/app/posts.dat" 271 255 '\xf1\xe5\xf1\xf1\xe8\xff 1' # "сессия 1"
start_app

click_list_row 0
xdotool click --repeat 2 --delay 80 1
wait_for 10 'test -s "$work/opened.txt"' || fail "no address was opened"
expected="$checker_url/forums/index.php?act=ST%41%20x&t=123&f=3&st=0&s=%F1%E5%F1%F1%E8%FF%201"
[ "$(cat "$work/opened.txt")" = "$expected" ] || fail "opened $(cat "$work/opened.txt")"

choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "PASS"
