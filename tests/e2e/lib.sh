# Shared steps of the end-to-end tests: run under xvfb-run, with trayer as the tray, the real
# temoscope binary in a fresh folder, and temoscope-checker on 127.0.0.1.
set -euo pipefail
unset QT_QPA_PLATFORM  # the program picks xcb itself on an X display

# xdotool matches window names in its own locale, which must hold Cyrillic; the programs run in
# whatever locale the test was given (none at all on a bare machine).
xdotool() { LC_ALL=C.UTF-8 command xdotool "$@"; }

: "${TEMOSCOPE:?path of the temoscope binary}"
: "${TEMOSCOPE_CHECKER:?path of the temoscope-checker binary}"

work="$(mktemp -d /tmp/temoscope-e2e.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  import -window root "${TMPDIR:-/tmp}/temoscope-e2e-failure.png" 2>/dev/null || true
  [ -f "$work/app.log" ] && tail -n 40 "$work/app.log" >&2
  exit 1
}

# wait_for SECONDS 'SHELL CODE': runs the code every 0.1 s until it succeeds.
wait_for() {
  local tries=$(($1 * 10))
  for ((i = 0; i < tries; i++)); do
    eval "$2" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

start_tray() {
  trayer --edge bottom --align right --widthtype request --height 32 --expand false \
    --SetDockType true >/dev/null 2>&1 &
  pids+=($!)
  wait_for 30 'xdotool search --classname panel' || fail "trayer did not start"
}

# start_checker TOPICS_TEXT: serves the topics and points a fresh setup.dat at them.
start_checker() {
  printf '%b' "$1" >"$work/topics.txt"
  "$TEMOSCOPE_CHECKER" --topics "$work/topics.txt" --port 0 --log --write-demo "$work/app" \
    >"$work/checker.out" 2>"$work/checker.log" &
  pids+=($!)
  wait_for 10 'grep -q "^listening on" "$work/checker.out"' || fail "checker did not start"
  checker_url="$(sed -n 's/^listening on //p' "$work/checker.out")"
}

# start_app [ENV ARGUMENTS]: the program in $work/app, its environment changed as env(1) is told.
start_app() {
  mkdir -p "$work/app"
  # No session bus: the credential store is out of reach and the proxy password stays empty.
  (cd "$work/app" && DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" exec env "$@" "$TEMOSCOPE") \
    >"$work/app.log" 2>&1 &
  app=$!
  pids+=("$app")
  wait_for 30 'xdotool search --onlyvisible --name Темоскоп' || fail "the main window did not appear"
}

# The tray icon sits in trayer's panel window, the only thing in it.
tray_click() {
  local button=$1 tray x y w h
  tray="$(xdotool search --classname panel | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$tray")"
  x=$((X + WIDTH / 2)) y=$((Y + HEIGHT / 2))
  xdotool mousemove "$x" "$y" click "$button"
}

# trayer's panel grows around the icon once it is embedded.
tray_icon_shown() {
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$(xdotool search --classname panel | head -n 1)")"
  [ "$WIDTH" -gt 2 ]
}

visible_windows_of_app() { xdotool search --onlyvisible --pid "$app" | wc -l; }

choose_exit_in_tray_menu() {
  local before
  wait_for 10 tray_icon_shown || fail "the tray icon did not appear"
  before="$(visible_windows_of_app)"
  tray_click 3
  wait_for 5 '[ "$(visible_windows_of_app)" -gt "$before" ]' || fail "the tray menu did not open"
  xdotool key Down Return
}

running() { [ -n "$(ps -o stat= -p "$1" | grep -v Z)" ]; }

# wait_for_exit SECONDS: sets app_status to the program's exit status, or fails.
wait_for_exit() {
  wait_for "$1" '! running "$app"' || fail "the program did not end"
  app_status=0
  wait "$app" || app_status=$?
}

# A browser stand-in: every address the program opens is appended to $work/opened.txt.
fake_browser() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho "$1" >>"%s/opened.txt"\n' "$work" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
}

# A browser stand-in that records where the address it is given leads.
redirect_browser() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\ncurl -s -o /dev/null -w "%%{redirect_url}\\n" "$1" >>"%s/opened.txt"\n' \
    "$work" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
}

# start_static_forum NAME: a forum engine stand-in serving the files under $work/NAME; sets
# static_forum_url. Needs STATIC_FORUM, the static-forum binary.
start_static_forum() {
  mkdir -p "$work/$1"
  "$STATIC_FORUM" "$work/$1" >"$work/$1.out" 2>&1 &
  pids+=($!)
  wait_for 10 "grep -q '^listening on' '$work/$1.out'" || fail "the forum $1 did not start"
  static_forum_url="$(sed -n 's/^listening on //p' "$work/$1.out")"
}

# set_interval SECONDS: rewrites the interval of setup.dat (offset 1979, little-endian).
set_interval() {
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) 0 0)" |
    dd of="$work/app/setup.dat" bs=1 seek=1979 conv=notrunc status=none
}

# record_field INDEX OFFSET SIZE: a field of posts.dat as an unsigned little-endian number.
record_field() {
  od -An -tu"$3" -j $(($1 * 540 + $2)) -N "$3" "$work/app/posts.dat" | tr -d ' '
}
replies_of() { record_field "$1" 263 4; }
last_viewed_of() { record_field "$1" 267 4; }
unviewed_of() { record_field "$1" 538 1; }
post_count() { echo $(($(stat -c %s "$work/app/posts.dat") / 540)); }

# set_topics TEXT: what the checker answers from now on.
set_topics() {
  printf '%b' "$1" >"$work/topics.new"
  mv "$work/topics.new" "$work/topics.txt"
}

popup_windows() { xdotool search --onlyvisible --name '^HintWnd$'; }

# wait_for_popup_at_rest: the first popup has slid up into the first slot of the 1024 × 768
# screen and stopped there; sets popup to its window.
wait_for_popup_at_rest() {
  wait_for 10 popup_windows || fail "no popup"
  popup="$(popup_windows | head -n 1)"
  wait_for 5 'xdotool getwindowgeometry "$popup" | grep -q "Position: 761,578 "' ||
    fail "popup not at rest in the first slot: $(xdotool getwindowgeometry "$popup")"
}

# click_in_main_window X Y_FROM_BOTTOM BUTTON: the window's buttons keep their distance from its
# bottom edge, whatever the list above them.
click_in_main_window() {
  local window X Y WIDTH HEIGHT SCREEN
  window="$(xdotool search --onlyvisible --name '^Темоскоп' | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + $1)) $((Y + HEIGHT - $2)) click "${3:-1}"
}

# click_list_row INDEX: the rows start under the menu bar and the list's header.
click_list_row() {
  local window X Y WIDTH HEIGHT SCREEN
  window="$(xdotool search --onlyvisible --name '^Темоскоп' | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 200)) $((Y + 44 + 19 * $1)) click 1
}

# focus_window TITLE: waits for the window and gives it the keyboard.
focus_window() {
  wait_for 10 "xdotool search --onlyvisible --name '$1'" || fail "no window '$1'"
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "$1" | head -n 1)"
}

# text_field INDEX OFFSET: a text field of posts.dat.
text_field() {
  dd if="$work/app/posts.dat" bs=1 skip=$(($1 * 540 + $2)) count=255 status=none | tr -d '\0'
}
