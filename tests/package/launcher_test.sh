#!/usr/bin/env bash
# The menu's launcher with the real temoscope-checker and stand-ins for the program and for
# systemctl: a first start writes setup.dat for the bridge's root paths and starts the bridge
# where no user manager answers; a later start keeps the folder's setup.dat and leaves a running
# bridge alone; with a user manager the service is started instead.
set -euo pipefail
: "${TEMOSCOPE_CHECKER:?path of the temoscope-checker binary}"
launcher="$(dirname "$0")/../../packaging/temoscope-launch"
work="$(mktemp -d /tmp/temoscope-launch.XXXXXX)"
config="$work/config/temoscope/bridge.conf"
cleanup() {
  pkill -f "temoscope-checker --config $config" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$work/state/temoscope/bridge.log" >&2 2>/dev/null || true
  exit 1
}
wait_for() {
  for ((i = 0; i < $1 * 10; i++)); do eval "$2" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

mkdir -p "$work/bin" "$work/home"
ln -s "$TEMOSCOPE_CHECKER" "$work/bin/temoscope-checker"
printf '#!/bin/sh\necho "$*" >>"%s/program.txt"\n' "$work" >"$work/bin/temoscope"
# No user manager answers: systemctl fails as it does outside a systemd session.
printf '#!/bin/sh\necho "$*" >>"%s/systemctl.txt"\nexit "${SYSTEMCTL_STATUS:-1}"\n' "$work" \
  >"$work/bin/systemctl"
chmod +x "$work/bin/temoscope" "$work/bin/systemctl"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
launch() {
  env -i PATH="$work/bin:/usr/bin:/bin" HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" TEMOSCOPE_BRIDGE_PORT="$port" \
    SYSTEMCTL_STATUS="${SYSTEMCTL_STATUS:-1}" sh "$launcher" "$@"
}
bridges() { pgrep -fc "temoscope-checker --config $config" || true; }
folder="$work/data/temoscope"

# First start: a setup.dat for the root paths, the bridge started here, the program in the folder.
launch --tray
[ "$(tail -n 1 "$work/program.txt")" = "--tray --folder $folder" ] || fail "program: $(cat "$work/program.txt")"
url="$(head -c 512 "$folder/setup.dat" | tr -d '\0')"
[ "$url" = "http://127.0.0.1:$port/forums/post_test.php" ] || fail "checker url '$url'"
wait_for 10 "grep -q '^listening on http://127.0.0.1:$port' '$work/state/temoscope/bridge.log'" ||
  fail "the bridge did not start"
[ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/forums/post_test.php?post_id=1&how_many")" != 000 ] ||
  fail "the bridge does not answer"

# A later start: the user's setup.dat stays as it is; the second bridge finds the port taken.
printf 'changed by the user' | dd of="$folder/setup.dat" bs=1 seek=600 conv=notrunc status=none
before="$(md5sum <"$folder/setup.dat")"
launch
[ "$(md5sum <"$folder/setup.dat")" = "$before" ] || fail "setup.dat was written again"
wait_for 10 '[ "$(bridges)" = 1 ]' || fail "$(bridges) bridges run"
[ "$(wc -l <"$work/program.txt")" = 2 ] || fail "the program was not started again"

# With a user manager, the service is started and no bridge of the launcher's own.
pkill -f "temoscope-checker --config $config"
wait_for 10 '[ "$(bridges)" = 0 ]' || fail "the bridge did not end"
SYSTEMCTL_STATUS=0 launch
[ "$(tail -n 1 "$work/systemctl.txt")" = "--user start temoscope-checker.service" ] ||
  fail "systemctl: $(cat "$work/systemctl.txt")"
sleep 1
[ "$(bridges)" = 0 ] || fail "a bridge was started beside the service"
echo "launcher: first start, later start and user service as expected"
