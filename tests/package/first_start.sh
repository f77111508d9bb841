#!/bin/sh
# A user's first start of the installed package, run as that user under xvfb-run: open Temoscope
# the way the menu does, paste a topic's address into the add dialog, and see it watched.
set -eu
here="$(dirname "$0")"
fail() { echo "FAIL: $*" >&2; tail -n 20 "$HOME/.local/state/temoscope/bridge.log" >&2 || true; exit 1; }
wait_for() {
  tries=$(($1 * 10))
  while [ "$tries" -gt 0 ]; do
    eval "$2" >/dev/null 2>&1 && return 0
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}
export LC_ALL=C.UTF-8

python3 "$here/fake_forum.py" "$here/fixtures" >"$HOME/forum.out" &
wait_for 10 'grep -q "^listening on" "$HOME/forum.out"' || fail "the fake forum did not start"
forum="$(sed -n 's/^listening on //p' "$HOME/forum.out")"

# The menu entry's own command line.
command="$(sed -n 's/^Exec=//p' /usr/share/applications/temoscope.desktop)"
$command >"$HOME/app.log" 2>&1 &
wait_for 30 'xdotool search --onlyvisible --name "^Темоскоп"' || fail "the main window did not appear"
folder="$HOME/.local/share/temoscope"
[ -s "$folder/setup.dat" ] || fail "the launcher wrote no setup.dat"
wait_for 30 'grep -q "^listening on" "$HOME/.local/state/temoscope/bridge.log"' ||
  fail "the bridge did not start"

# "Новый пост...", the address, Enter.
window="$(xdotool search --onlyvisible --name '^Темоскоп' | head -n 1)"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 69)) $((Y + HEIGHT - 67)) click 1
wait_for 10 "xdotool search --onlyvisible --name 'Введите'" || fail "the add dialog did not open"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name 'Введите' | head -n 1)"
xdotool type "$forum/t/kak-podklyuchit-soket/1"
xdotool key Return

posts="$folder/posts.dat"
wait_for 60 '[ -s "$posts" ]' || fail "nothing was added"
title="$(head -c 255 "$posts" | tr -d '\0' | iconv -f CP1251 -t UTF-8)"
replies="$(od -An -tu4 -j 263 -N 4 "$posts" | tr -d ' ')"
[ "$title" = "Как подключить сокет" ] || fail "title '$title'"
[ "$replies" = 4 ] || fail "replies $replies"
echo "watched: $title, $replies replies"
