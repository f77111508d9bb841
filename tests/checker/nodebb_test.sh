#!/usr/bin/env bash
# The bridge against a real NodeBB (nodebb_lib.sh): what it answers of a topic, its clicks, its
# port and Host checks, and the program adding and watching a topic through it.
source "$(dirname "$0")/nodebb_lib.sh"

start_nodebb

# The parts before the program's show what the bridge asks of each topic itself: they change a
# topic's count straight in redis, which NodeBB's listing of recent topics does not show, so
# these bridges read no listing (nodebb_watch_test.sh shows the listing at work).
start_bridge bridge --engine nodebb --forum "$forum" --cache 0 --listing 0 --rate 100 --log
bridge="$listening"
ask() { curl -s "$bridge/forums/post_test.php?post_id=$1&$2"; }

# The welcome topic that setup writes: one post, so no replies.
[ "$(ask 1 name)" = "Welcome to your NodeBB!" ] || fail "title '$(ask 1 name)'"
[ "$(ask 1 how_many)" = 0 ] || fail "count '$(ask 1 how_many)'"
[ "$(ask 999 how_many)" = -1 ] || fail "a missing topic counts '$(ask 999 how_many)'"
[ "$(ask 999 name)" = "" ] || fail "a missing topic is called '$(ask 999 name)'"

# Three replies later, as NodeBB stores the count; it answers the count as a string. The bridge
# answers what it knew at once and has the new count by the next question.
redis-cli -p "$redis_port" hset topic:1 postcount 4 >/dev/null
for ((i = 0; i < 50; i++)); do
  [ "$(ask 1 how_many)" = 3 ] && break
  sleep 0.1
done
[ "$(ask 1 how_many)" = 3 ] || fail "count after replies '$(ask 1 how_many)'"

location="$(curl -s -o /dev/null -w '%{redirect_url}' "$bridge/forums/index.php?act=ST&t=1&st=1")"
[ "$location" = "$forum/topic/1/welcome-to-your-nodebb/2" ] || fail "redirect to '$location'"

# One bridge a port: a second one on the same port ends with an error.
port="${bridge##*:}"
status=0
timeout 10 "$TEMOSCOPE_CHECKER" --engine nodebb --forum "$forum" --port "$port" \
  >/dev/null 2>"$NODEBB_DIR/second.log" || status=$?
[ "$status" != 0 ] || fail "a second bridge started on port $port"
grep -q "address already in use" "$NODEBB_DIR/second.log" || fail "$(cat "$NODEBB_DIR/second.log")"

# A page that names the bridge by another host is refused (DNS rebinding).
code="$(curl -s -o /dev/null -w '%{http_code}' -H "Host: forum.attacker.example:$port" \
  "$bridge/forums/post_test.php?post_id=1&how_many")"
[ "$code" = 403 ] || fail "a foreign Host was answered $code"

# The program adds topic 1 by pasting its address into its dialog, on the Xvfb display this test
# runs in, through a bridge of many forums that lists none yet: the bridge finds NodeBB itself,
# adds it to its list and numbers the topic.
many="$NODEBB_DIR/many"
rm -rf "$many"
mkdir -p "$many"
start_bridge many --config "$many/bridge.conf" --cache 0 --listing 0 --rate 100
many_port="${listening##*:}"
app="$NODEBB_DIR/app"
rm -rf "$app"
"$TEMOSCOPE_CHECKER" --port "$many_port" --write-setup "$app" >/dev/null || fail "--write-setup"
# Every 2 s.
start_program "$app" 2
add_topic "$app" "$forum/topic/1/welcome-to-your-nodebb"
[ "$(head -c 255 "$app/posts.dat" | tr -d '\0')" = "Welcome to your NodeBB!" ] ||
  fail "added '$(head -c 255 "$app/posts.dat" | tr -d '\0')'; $(tail -n 5 "$NODEBB_DIR/many.out")"
grep -q "^1 .* 1\$" "$many/topic-numbers" || fail "numbers: $(cat "$many/topic-numbers")"
grep -q " nodebb\$" "$many/bridge.conf" || fail "bridge.conf: $(cat "$many/bridge.conf")"
# program_sees REPLIES LAST_VIEWED: what posts.dat holds within 20 s.
program_sees() {
  for ((i = 0; i < 200; i++)); do
    [ "$(field 263 d4)" = "$1" ] && [ "$(field 267 d4)" = "$2" ] && return 0
    sleep 0.1
  done
  fail "posts.dat holds $(field 263 d4) replies, last viewed $(field 267 d4); expected $1, $2"
}

# Three replies; a new record has seen none of them yet.
program_sees 3 0

# A moderator's soft delete: NodeBB tells guests the topic is not theirs to see, so it is gone,
# and the reading position stays. Restored with two more replies, it is counted from there.
redis-cli -p "$redis_port" hset topic:1 deleted 1 >/dev/null
program_sees -1 3
redis-cli -p "$redis_port" hset topic:1 deleted 0 postcount 6 >/dev/null
program_sees 5 3
# A reply purged while that news is unseen: one less, the position still where it was.
redis-cli -p "$redis_port" hset topic:1 postcount 5 >/dev/null
program_sees 4 3
[ "$(od -An -tu1 -j 538 -N 1 "$app/posts.dat" | tr -d ' ')" = 1 ] || fail "the news is not unseen"
kill "${pids[-1]}"

# The first bridge learns the count too, before NodeBB stops.
for ((i = 0; i < 50; i++)); do
  [ "$(ask 1 how_many)" = 4 ] && break
  sleep 0.1
done

# NodeBB stops: the topic seen is answered from what the bridge knows, a topic never seen is an
# outage, never "gone", and a click still finds the page.
kill "${started_pids[1]}"
for ((i = 0; i < 50; i++)); do kill -0 "${started_pids[1]}" 2>/dev/null || break; sleep 0.1; done
[ "$(ask 1 how_many)" = 4 ] || fail "count while NodeBB is down '$(ask 1 how_many)'"
code="$(curl -s -o /dev/null -w '%{http_code}' "$bridge/forums/post_test.php?post_id=2&how_many")"
[ "$code" = 502 ] || [ "$code" = 503 ] || fail "a topic never seen answered $code while NodeBB is down"
location="$(curl -s -o /dev/null -w '%{redirect_url}' "$bridge/forums/index.php?t=1&st=1")"
[ "$location" = "$forum/topic/1/welcome-to-your-nodebb/2" ] || fail "click while down to '$location'"
echo "PASS"
