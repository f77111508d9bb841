#!/usr/bin/env bash
# A signal in the first moments of the process, while the start-up message is open or a large
# posts.dat is still loading, ends the program by its own hand, never by the default action.
source "$(dirname "$0")/lib.sh"
moment=${1:?message or load}

start_checker '1001\t5\tПервая тема\n'
case "$moment" in
  message)
    # setup.dat cannot be written over: the program says so and ends.
    rm "$work/app/setup.dat"
    mkfifo "$work/app/setup.dat"
    ;;
  load) head -c $((540 * 100000)) /dev/zero >"$work/app/posts.dat" ;;
  *) fail "unknown moment $moment" ;;
esac

(cd "$work/app" && DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" exec "$TEMOSCOPE") \
  >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")

if [ "$moment" = message ]; then
  wait_for 30 "xdotool search --onlyvisible --name '^Ошибка$'" || fail "no start-up message"
  kill -TERM "$app"
  wait_for_exit 10
  [ "$app_status" = 1 ] || fail "exit status $app_status: not ended by its own hand"
  [ -p "$work/app/setup.dat" ] || fail "setup.dat is no longer the FIFO it was"
else
  sleep 0.5
  kill -INT "$app"
  wait_for_exit 60
  [ "$app_status" = 0 ] || fail "exit status $app_status: not ended by its own hand"
  [ "$(stat -c %s "$work/app/posts.dat")" = $((540 * 100000)) ] || fail "posts.dat changed size"
  [ ! -e "$work/app/posts.dat.bad" ] || fail "posts.dat was taken for damaged"
fi
echo "PASS: a signal during the $moment ended the program by its own hand"
