#!/usr/bin/env bash
# With no locale set at all, as on a bare machine, the window manager still gets the Cyrillic
# title: the old-style WM_NAME in a type that says what its bytes are, not UTF-8 bytes as Latin-1.
source "$(dirname "$0")/lib.sh"

start_app -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE -u LC_MESSAGES
window="$(xdotool search --onlyvisible --name '^Темоскоп v\.' | head -n 1)"
title="$(LC_ALL=C.UTF-8 xprop -id "$window" WM_NAME)"
[[ $title =~ ^WM_NAME\((COMPOUND_TEXT|UTF8_STRING)\)\ =\ \"Темоскоп\ v\. ]] ||
  fail "the window's WM_NAME: $title"
echo "PASS: $title"
