#!/usr/bin/env bash
# --help and --version answer on standard output with status 0 where no display exists; a wrong
# option is refused on standard error.
set -euo pipefail
: "${TEMOSCOPE:?path of the temoscope binary}"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

fail() { echo "FAIL: $*" >&2; exit 1; }
errors="$(mktemp)"
trap 'rm -f "$errors"' EXIT

for option in --help --version; do
  status=0
  out="$("$TEMOSCOPE" "$option" 2>"$errors")" || status=$?
  err="$(cat "$errors")"
  [ "$status" = 0 ] || fail "$option ended with status $status: $err"
  [ -z "$err" ] || fail "$option wrote to standard error: $err"
  case $option in
  --help) [[ $out == usage:*--folder*--tray* ]] || fail "--help printed: $out" ;;
  --version) [[ $out =~ ^temoscope\ [0-9]+\.[0-9]+ ]] || fail "--version printed: $out" ;;
  esac
done

status=0
# Qt takes its own options out first, so a wrong one is only known once Qt is up.
err="$(QT_QPA_PLATFORM=offscreen "$TEMOSCOPE" --verbose 2>&1 >/dev/null)" || status=$?
[ "$status" = 2 ] || fail "an unknown option ended with status $status"
[[ $err == *"unknown option --verbose"*usage:* ]] || fail "an unknown option said: $err"
echo "help and version answered without a display"
