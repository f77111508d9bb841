#!/usr/bin/env bash
# The tray may come after the program (a panel that starts later at login) and may go while it
# runs: the icon docks in a tray that appears, and without a tray the window stays reachable as a
# normal window. Ends through the menu of a tray that came back.
source "$(dirname "$0")/lib.sh"

main_window() { xdotool search --onlyvisible --name Темоскоп | head -n 1; }
window_type_is() { xprop -id "$(main_window)" _NET_WM_WINDOW_TYPE | grep -q "$1"; }

start_app
window_type_is NORMAL || fail "without a tray the window is not a normal window"

start_tray
tray=${pids[-1]}
wait_for 20 tray_icon_shown || fail "the icon did not dock in a tray that started later"
wait_for 10 'window_type_is UTILITY' || fail "with a tray the window kept its taskbar button"

kill "$tray"
wait_for 10 '! xdotool search --classname panel' || fail "trayer did not end"
wait_for 10 'window_type_is NORMAL' || fail "the window is not reachable without the tray"

start_tray
choose_exit_in_tray_menu
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
echo "PASS: the icon followed the tray"
