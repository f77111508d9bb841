#!/usr/bin/env bash
# temoscope-checker over a bridge.conf of 2,000 forums of one host, half with their engine named
# and half to search: a few threads whatever the file lists, and under a 2 GB address-space limit
# it starts and serves. The limit is left out where the binary has AddressSanitizer, which maps
# terabytes of shadow memory before main.
set -euo pipefail
: "${TEMOSCOPE_CHECKER:?path of the temoscope-checker binary}"
: "${STATIC_FORUM:?path of the static-forum binary}"

work="$(mktemp -d "${TMPDIR:-/tmp}/temoscope-threads.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  tail -n 20 "$work"/*.out >&2 || true
  exit 1
}

# Waits for "listening on URL" in file $1 from process $2; prints the URL.
listening() {
  for _ in $(seq 200); do
    local url
    url="$(sed -n 's/^listening on //p' "$1")"
    [ -n "$url" ] && { echo "$url"; return; }
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

mkdir -p "$work/forum/named7/t"
echo '{"title":"Seven","posts_count":8}' >"$work/forum/named7/t/1.json"
"$STATIC_FORUM" "$work/forum" >"$work/forum.out" 2>&1 &
pids+=($!)
forum="$(listening "$work/forum.out" $!)" || fail "static-forum did not start"

for i in $(seq 0 999); do
  echo "$forum/named$i discourse"
  echo "$forum/found$i"
done >"$work/bridge.conf"
path="/${forum#http://}/named7"

# Runs the bridge under `ulimit -v $1` (none for "unlimited") and checks it.
bridge() {
  local limit="$1" out="$work/bridge.$1.out"
  (ulimit -v "$limit" && exec "$TEMOSCOPE_CHECKER" --config "$work/bridge.conf" --port 0) \
    >"$out" 2>&1 &
  local pid=$!
  pids+=("$pid")
  local url
  url="$(listening "$out" "$pid")" || fail "the bridge did not start under ulimit -v $limit"
  local count
  count="$(curl -s --max-time 20 "$url$path/forums/post_test.php?post_id=1&how_many")"
  [ "$count" = 7 ] || fail "the forum's count under ulimit -v $limit: '$count'"
  local threads
  threads="$(ls /proc/"$pid"/task | wc -l)"
  [ "$threads" -lt 32 ] || fail "$threads threads for 2,000 forums"
  kill -0 "$pid" 2>/dev/null || fail "the bridge ended under ulimit -v $limit"
  kill "$pid"
  wait "$pid" || true
  echo "ulimit -v $limit: $threads threads, served"
}

bridge unlimited
if grep -qa __asan_init "$TEMOSCOPE_CHECKER"; then
  echo "built with AddressSanitizer: the address-space limit is not tried"
else
  bridge $((2 * 1024 * 1024))
fi
