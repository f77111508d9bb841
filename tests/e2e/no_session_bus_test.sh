#!/usr/bin/env bash
# Where no session bus runs, opening the settings (which asks the credential store) starts none:
# nothing of the program's is left running after it ends.
source "$(dirname "$0")/lib.sh"

# Our own processes only: the test may share the machine with other sessions' buses.
buses() { { pgrep -u "$(id -u)" -x dbus-daemon || true; } | sort; }
command -v dbus-launch >/dev/null || fail "dbus-launch (dbus-x11) is missing: nothing to show"
before="$(buses)"
start_app -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/runtime"
click_in_main_window 324 35
wait_for 10 "xdotool search --onlyvisible --name '^Настройки$'" || fail "no settings window"
sleep 2
kill "$app"
wait_for_exit 15
sleep 1
started="$(comm -13 <(echo "$before") <(buses))"
if [ -n "$started" ]; then
  kill $started
  fail "a session bus was started and outlived the program (pid $started)"
fi
echo "PASS: no session bus started"
