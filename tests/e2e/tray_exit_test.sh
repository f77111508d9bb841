#!/usr/bin/env bash
# The real program starts in an empty folder, lives in the tray, and ends through the tray menu's
# "Выход" (or SIGTERM, or SIGINT) with status 0, having written its settings.
source "$(dirname "$0")/lib.sh"
way=${1:?menu, sigterm or sigint}

start_tray
mkdir -p "$work/app"
start_app
wait_for 10 'test -s "$work/app/setup.dat"' || fail "setup.dat was not written"

if [ "$way" = menu ]; then
  choose_exit_in_tray_menu
else
  signal=${way#sig}
  kill -s "${signal^^}" "$app"
fi
wait_for_exit 15
[ "$app_status" = 0 ] || fail "exit status $app_status"
[ "$(stat -c %s "$work/app/setup.dat")" = 2442 ] || fail "setup.dat has the wrong size"
echo "PASS: ended by $way with status 0"
