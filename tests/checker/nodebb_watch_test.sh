#!/usr/bin/env bash
# The bridge keeping a real NodeBB's topic fresh from its listing of recent topics
# (nodebb_lib.sh), watched by the program on the Xvfb display: how soon a reply reaches the
# program, how NodeBB out of reach shows in the program's status bar and stops showing once it is
# back, and how many requests NodeBB had over it all.
source "$(dirname "$0")/nodebb_lib.sh"

# Short spans, so that each bound below is seconds: the listing read every 5 s, a topic's answer
# kept 5 s (the listing vouching for it as well), the program asking every 10 s.
interval=10 listing=5 cache=5
# The program's own steps after an answer (writing posts.dat, painting its window) and the
# test's polling.
slack=2

start_nodebb
watch="$NODEBB_DIR/watch"
rm -rf "$watch"
mkdir -p "$watch"
echo "$forum nodebb" >"$watch/bridge.conf"
log="$NODEBB_DIR/bridge.log"
began=$SECONDS
start_bridge bridge --config "$watch/bridge.conf" --listing "$listing" --cache "$cache" \
  --recheck 3600 --rate 100 --log
app="$watch/app"
"$TEMOSCOPE_CHECKER" --port "${listening##*:}" --write-setup "$app" >/dev/null || fail "--write-setup"
start_program "$app" "$interval"
add_topic "$app" "$forum/topic/1/welcome-to-your-nodebb"
[ "$(field 263 d4)" = 0 ] || fail "added with $(field 263 d4) replies"

now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }
in_seconds() {
  local sign="" ms=$1
  ((ms >= 0)) || sign=- ms=$((-ms))
  printf '%s%d.%d' "$sign" $((ms / 1000)) $((ms % 1000 / 100))
}
# asked WHAT [FROM_LINE [TO_LINE]]: the requests of the bridge's log whose line holds WHAT.
asked() { sed -n "${2:-1},${3:-\$}p" "$log" | grep -c "asked .*$1" || true; }

# noted NAME PATTERN FROM_LINE: NAME is set to now once the bridge's log has a line matching
# PATTERN from FROM_LINE on; the log has no times of its own.
noted() {
  [ -z "${!1}" ] && sed -n "$3,\$p" "$log" | grep -q "$2" && printf -v "$1" %s "$(now_ms)"
  return 0
}
# The bridge logs a request once it has answered it, so the program may act on the answer first.
noted_soon() {
  for ((i = 0; i < 20; i++)); do
    noted "$@"
    [ -n "${!1}" ] && return 0
    sleep 0.1
  done
}

# reply POSTS: a reply as NodeBB records it where its listing reads: the topic's post count and
# last post time, and the topic moved to the top of the recent ones.
reply() {
  local at
  at="$(now_ms)"
  redis-cli -p "$redis_port" hset topic:1 postcount "$1" lastposttime "$at" >/dev/null
  redis-cli -p "$redis_port" zadd topics:recent "$at" 1 >/dev/null
}

# A reply reaches the program within the listing's period (the reading that shows the topic
# moved, then the topic's own answer) and one interval (the program's next ask). Two replies, at
# two moments of the program's round.
for posts in 2 3; do
  replied="$(now_ms)"
  reply "$posts"
  while [ "$(field 263 d4)" != $((posts - 1)) ] &&
    (($(now_ms) - replied <= (interval + listing + slack + 10) * 1000)); do
    sleep 0.1
  done
  delay=$(($(now_ms) - replied))
  [ "$(field 263 d4)" = $((posts - 1)) ] || fail "posts.dat holds $(field 263 d4) replies"
  echo "reply $((posts - 1)) reached the program after $(in_seconds "$delay") s"
  ((delay <= (interval + listing + slack) * 1000)) ||
    fail "the reply took $delay ms, over $interval s + $listing s + $slack s"
  sleep 3
done
# While the listing reads, the topic itself is asked only when it moved: once when added, once a
# reply. Without the listing a 5 s cache would have it asked at each of the program's asks.
[ "$(asked /api/topic/)" = 3 ] || fail "$(asked /api/topic/) topic requests, not 3"

# The status bar is the window's bottom 18 pixels. It is blank while the checker answers; the
# outage's line puts hundreds of dark pixels there.
window_shot="$watch/window.png"
status_ink() {
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window "$window" "$window_shot"
  convert "$window_shot" -crop "${WIDTH}x18+0+$((HEIGHT - 18))" +repage -colorspace Gray \
    -threshold 50% -format '%[fx:round((1-mean)*w*h)]' info:
}
blank_ink="$(status_ink)"
status_shown() { (($(status_ink) > blank_ink + 100)); }
status_shown && fail "the status bar is not blank while NodeBB answers: $window_shot"

# NodeBB stopped for three intervals: the outage shows within two, with the count as it was. The
# listing fails within its period, a cache time later the bridge answers the outage, and the
# program asks within an interval: 5 s + 5 s + 10 s.
forum_pid="${started_pids[1]}"
down_from="$(($(wc -l <"$log") + 1))"
stopped="$(now_ms)"
kill "$forum_pid"
for ((i = 0; i < 50; i++)); do kill -0 "$forum_pid" 2>/dev/null || break; sleep 0.1; done
# Each round notes the bridge's answer before it looks at the window.
told=""
while noted told "^GET /forums/post_test.php.* 502\$" "$down_from" && ! status_shown &&
  (($(now_ms) - stopped <= 3 * interval * 1000)); do
  sleep 0.3
done
shown=$(($(now_ms) - stopped))
cp "$window_shot" "$watch/outage.png"
status_shown || fail "no outage in the status bar $shown ms after NodeBB stopped"
noted_soon told "^GET /forums/post_test.php.* 502\$" "$down_from"
[ -n "$told" ] || fail "the outage shows though the bridge answered the program no 502"
echo "the outage showed $(in_seconds "$shown") s after NodeBB stopped," \
  "$(in_seconds $((stopped + shown - told))) s after the bridge answered the program 502"
((shown <= (2 * interval + slack) * 1000)) ||
  fail "the outage showed after $shown ms, not within two intervals: $watch/outage.png"
[ "$(field 263 d4)" = 2 ] || fail "posts.dat holds $(field 263 d4) replies during the outage"
while (($(now_ms) - stopped < 3 * interval * 1000)); do sleep 0.3; done
status_shown || fail "the outage stopped showing while NodeBB is down: $window_shot"

# NodeBB is back just after the program asked, so that the bridge reads the listing again before
# the program's next ask: the outage clears at that ask all the same.
topic_asks="$(asked /api/topic/)"
for ((i = 0; i < (interval + 1) * 10; i++)); do
  (($(asked /api/topic/) > topic_asks)) && break
  sleep 0.1
done
back_from="$(($(wc -l <"$log") + 1))"
restarted="$(bash "$scripts/nodebb" restart "$NODEBB_DIR")" || fail "NodeBB did not start again"
pids+=("$(sed -n 's/^pids //p' <<<"$restarted")")
back="$(now_ms)"
nodebb_answered="" program_answered=""
while noted nodebb_answered "asked .*: 200\$" "$back_from" &&
  noted program_answered "^GET /forums/post_test.php.* 200\$" "$back_from" && status_shown &&
  (($(now_ms) - back <= (listing + 2 * interval) * 1000)); do
  sleep 0.3
done
cleared=$(($(now_ms) - back))
status_shown && fail "the outage still shows $cleared ms after NodeBB is back: $window_shot"
noted_soon program_answered "^GET /forums/post_test.php.* 200\$" "$back_from"
noted_soon nodebb_answered "asked .*: 200\$" "$back_from"
[ -n "$program_answered" ] || fail "the outage cleared with no answer to the program"
echo "the outage cleared $(in_seconds "$cleared") s after NodeBB was back; NodeBB's first answer" \
  "came $(in_seconds $((nodebb_answered - back))) s after it was back, the program's first" \
  "$(in_seconds $((program_answered - back))) s after"
# At the program's first answer.
((back + cleared - program_answered <= slack * 1000)) ||
  fail "the outage cleared $((back + cleared - program_answered)) ms after the program's answer"
# NodeBB's first answer reaches the bridge within a listing's period, the program within an
# interval.
((cleared <= (listing + interval + slack) * 1000)) ||
  fail "the outage cleared $cleared ms after NodeBB was back, over $listing s + $interval s"
[ "$(field 263 d4)" = 2 ] || fail "posts.dat holds $(field 263 d4) replies after the outage"

echo "NodeBB requests: $(asked /api/recent) listing, $(asked /api/topic/) topic over" \
  "$((SECONDS - began)) s; while it was down $(asked /api/recent "$down_from" $((back_from - 1)))" \
  "listing, $(asked /api/topic/ "$down_from" $((back_from - 1))) topic"
echo "PASS"
