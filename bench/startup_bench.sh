#!/usr/bin/env bash
# Start-up of temoscope with 10,000 watched posts against a bare Qt window holding the same list:
# time from exec until the main window is mapped, and peak memory (VmHWM) one second later.
# Runs on its own Xvfb screen; the two programs take turns, and the first run of each only warms
# the caches. Target: at most 1.25 times the bare window in both.
#
# usage: bench/startup_bench.sh [BUILD_DIR] [RUNS] [POSTS]
#   BUILD_DIR  a Release build with temoscope, temoscope-checker, bare_list_window and window_wait
#              (default: build-bench beside this folder); RUNS 5, POSTS 10000 by default.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../build-bench}" && pwd)"
runs="${2:-5}"
posts="${3:-10000}"
target=1.25

if [ -z "${TEMOSCOPE_BENCH_SCREEN:-}" ]; then
  TEMOSCOPE_BENCH_SCREEN=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$runs" "$posts"
fi

for program in temoscope checker/temoscope-checker bench/bare_list_window bench/window_wait; do
  [ -x "$build/$program" ] || { echo "missing $build/$program: build it first" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/temoscope-startup.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The posts: titles of a usual length, Cyrillic like the forum's.
awk -v n="$posts" 'BEGIN { for (i = 0; i < n; i++)
  printf "%d\t%d\tТема номер %d: как правильно настроить список и не потерять ответы\n",
         200000 + i, (i * 7) % 500, i }' >"$work/topics.txt"

# setup.dat and posts.dat come from the checker's demo writer; the checker is then stopped, so
# the program's listener finds its port closed and changes nothing.
"$build/checker/temoscope-checker" --topics "$work/topics.txt" --write-demo "$work/folder" \
  >"$work/checker.out" 2>&1 &
checker=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$work/checker.out" && break
  kill -0 "$checker" 2>/dev/null || { cat "$work/checker.out" >&2; exit 1; }
  sleep 0.1
done
kill "$checker"
wait "$checker" || true
cp "$work/folder/setup.dat" "$work/setup.dat.orig"
cp "$work/folder/posts.dat" "$work/posts.dat.orig"

# One measured start from the same files each time: prints "map_ms=... hwm_kb=... rss_kb=...".
measure() {
  local title="$1" program="$2"
  cp "$work/setup.dat.orig" "$work/folder/setup.dat"
  cp "$work/posts.dat.orig" "$work/folder/posts.dat"
  if ! (cd "$work/folder" &&
    QT_QPA_PLATFORM=xcb "$build/bench/window_wait" "$title" "$program" 2>"$work/stderr.txt"); then
    cat "$work/stderr.txt" >&2
    exit 1
  fi
}

# Without a session bus, Qt's menu bar and the keyring read would each have one started
# (dbus-launch) in the middle of the measurement; a bus address that leads nowhere makes both fail
# at once. A bus the caller already has is used as it is.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=$work/no-session-bus}"

app_title="Темоскоп v.0.4"
bare_title="bare list"
measure "$app_title" "$build/temoscope" >/dev/null
measure "$bare_title" "$build/bench/bare_list_window" >/dev/null
: >"$work/app.txt"
: >"$work/bare.txt"
for run in $(seq "$runs"); do
  measure "$app_title" "$build/temoscope" | tee -a "$work/app.txt" | sed "s/^/run $run temoscope:  /"
  measure "$bare_title" "$build/bench/bare_list_window" | tee -a "$work/bare.txt" |
    sed "s/^/run $run bare list:  /"
done

# The median of one field over the runs of one program.
median() {
  sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

app_ms="$(median map_ms "$work/app.txt")"
bare_ms="$(median map_ms "$work/bare.txt")"
app_kb="$(median hwm_kb "$work/app.txt")"
bare_kb="$(median hwm_kb "$work/bare.txt")"
awk -v am="$app_ms" -v bm="$bare_ms" -v ak="$app_kb" -v bk="$bare_kb" -v t="$target" \
  -v posts="$posts" -v runs="$runs" -v cores="$(nproc)" 'BEGIN {
  printf "machine: %d cores; %d posts; median of %d runs\n", cores, posts, runs
  printf "window mapped: temoscope %.1f ms, bare list %.1f ms, ratio %.3f: %s\n",
         am, bm, am / bm, (am / bm <= t) ? "met" : "MISSED"
  printf "peak memory:   temoscope %d kB, bare list %d kB, ratio %.3f: %s\n",
         ak, bk, ak / bk, (ak / bk <= t) ? "met" : "MISSED"
  printf "target: at most %.2f times the bare list\n", t
}'
