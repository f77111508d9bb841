#!/bin/sh
# Runs a test program on a session bus of its own, with a fresh home, so that it meets a keyring
# nobody else uses and never the user's own.
#   keyring_session.sh unlocked PROGRAM ARGS...  gnome-keyring-daemon, unlocked with a throwaway
#                                                password
#   keyring_session.sh locked PROGRAM ARGS...    a login keyring that only a prompt could unlock,
#                                                with no display to show the prompt; PROGRAM's
#                                                FilledKeyring suite puts an entry in it before
#                                                and finds it there after, unlocked
set -eu
mode=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data"
unset DISPLAY WAYLAND_DISPLAY
case $mode in
  unlocked)
    dbus-run-session -- sh -c \
      'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' \
      sh "$@" ;;
  locked)
    # A first session creates the keyring with an entry of the program in it; the daemon writes
    # it to disk after it has answered.
    dbus-run-session -- sh -c \
      'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null
       "$1" --gtest_filter=FilledKeyring.Fill >/dev/null || exit 1
       for _ in $(seq 50); do
         [ -s "$XDG_DATA_HOME/keyrings/login.keyring" ] &&
           ! ls "$XDG_DATA_HOME"/keyrings/*.temp-* >/dev/null 2>&1 && exit 0
         sleep 0.1
       done
       echo "the keyring was not written" >&2; exit 1' sh "$1"
    dbus-run-session -- "$@"
    dbus-run-session -- sh -c \
      'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null
       exec "$1" --gtest_filter=FilledKeyring.StillHoldsItsPassword' sh "$1" ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2 ;;
esac
