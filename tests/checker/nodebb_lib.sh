# Shared steps of the tests against a real NodeBB 1.4.0 from the npm registry (scripts/nodebb),
# with its own redis-server on 127.0.0.1, and the program on the Xvfb display they run in. Every
# file they make is in NODEBB_DIR, in the build tree. Skipped (77) only when the registry or node
# cannot be reached.
set -euo pipefail
: "${TEMOSCOPE:?path of the temoscope binary}"
: "${TEMOSCOPE_CHECKER:?path of the temoscope-checker binary}"
: "${NODEBB_DIR:?folder for NodeBB, in the build tree}"
scripts="$(dirname "${BASH_SOURCE[0]}")/../../scripts"

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: node and npm are not installed"
  exit 77
fi
status=0
bash "$scripts/nodebb" install "$NODEBB_DIR" || status=$?
if [ "$status" = 77 ]; then
  echo "SKIP: the npm registry cannot be reached"
  exit 77
fi
[ "$status" = 0 ] || exit "$status"

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  tail -n 20 "$NODEBB_DIR/nodebb.log" "$NODEBB_DIR/bridge.log" >&2 || true
  exit 1
}

# start_nodebb: a fresh forum; sets forum, redis_port and started_pids (redis, NodeBB).
start_nodebb() {
  local started
  started="$(bash "$scripts/nodebb" start "$NODEBB_DIR")" || fail "NodeBB did not start"
  read -r -a started_pids <<<"$(sed -n 's/^pids //p' <<<"$started")"
  pids+=("${started_pids[@]}")
  forum="$(sed -n 's/^listening on //p' <<<"$started")"
  redis_port="$(sed -n 's/^redis //p' <<<"$started")"
}

# start_bridge NAME ARGUMENTS...: a bridge in the background, its output in $NODEBB_DIR/NAME.out
# and .log; sets listening to the address it serves at.
start_bridge() {
  local name=$1
  shift
  "$TEMOSCOPE_CHECKER" "$@" >"$NODEBB_DIR/$name.out" 2>"$NODEBB_DIR/$name.log" &
  pids+=($!)
  for ((i = 0; i < 100; i++)); do
    grep -q "^listening on" "$NODEBB_DIR/$name.out" && break
    sleep 0.1
  done
  listening="$(sed -n 's/^listening on //p' "$NODEBB_DIR/$name.out")"
  [ -n "$listening" ] || fail "the bridge $name did not start"
}

xdotool() { LC_ALL=C.UTF-8 command xdotool "$@"; }

# start_program DIR SECONDS: the program in DIR, whose setup.dat is written, checking every
# SECONDS (under 256; the interval is at offset 1979); sets window to its main window.
start_program() {
  local app=$1
  printf "\\$(printf %03o "$2")\\0\\0\\0" |
    dd of="$app/setup.dat" bs=1 seek=1979 conv=notrunc status=none
  (cd "$app" && unset QT_QPA_PLATFORM && DBUS_SESSION_BUS_ADDRESS="unix:path=/dev/null" \
    exec "$TEMOSCOPE") >"$app.log" 2>&1 &
  pids+=($!)
  for ((i = 0; i < 300; i++)); do
    xdotool search --onlyvisible --name '^Темоскоп' >/dev/null && break
    sleep 0.1
  done
  window="$(xdotool search --onlyvisible --name '^Темоскоп' | head -n 1)"
  [ -n "$window" ] || fail "the program's window did not appear"
}

# add_topic DIR TEXT: the program in DIR adds a topic by what is typed into its dialog; waits
# for posts.dat.
add_topic() {
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 69)) $((Y + HEIGHT - 67)) click 1
  for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --name 'Введите ид поста' >/dev/null && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name 'Введите ид поста' | head -n 1)"
  xdotool type "$2"
  xdotool key Return
  for ((i = 0; i < 300; i++)); do
    [ -s "$1/posts.dat" ] && break
    sleep 0.1
  done
}

# field OFFSET TYPE: a field of posts.dat's first record in $app, as od(1) reads TYPE.
field() { od -An -t"$2" -j "$1" -N 4 "$app/posts.dat" | tr -d ' '; }
