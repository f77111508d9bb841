#!/usr/bin/env bash
# The package on a fresh Debian 12 root: mmdebstrap makes one, apt installs the package into it
# with what it depends on, and a new user starts Temoscope from its menu entry and adds a topic
# of a fake forum on 127.0.0.1 by pasting its address. Needs root and Debian's mirror; takes a
# few minutes. Usage: fresh_root_test.sh PACKAGE.deb
set -euo pipefail
deb="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(mktemp -d /tmp/temoscope-root.XXXXXX)"
cleanup() {
  # Whatever the user's session left running in the root, before its mounts go.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then kill -9 "$pid" || true; fi
  done
  umount -R "$root/proc" "$root/dev" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

# The test's own tools only: the package brings the rest through apt.
mmdebstrap --variant=apt --include=xvfb,xauth,xdotool,python3 \
  --customize-hook="copy-in $deb /tmp" \
  --customize-hook='chroot "$1" sh -c "apt-get install -y -q /tmp/*.deb && rm /tmp/*.deb"' \
  bookworm "$root"
mkdir -p "$root/opt/test/fixtures"
cp "$here/fake_forum.py" "$here/first_start.sh" "$root/opt/test/"
cp "$here/../checker/fixtures/discourse-front.html" "$here/../checker/fixtures/discourse-1.json" \
  "$root/opt/test/fixtures/"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
chroot "$root" useradd --create-home --shell /bin/sh watcher
chroot --userspec=watcher:watcher "$root" env -i HOME=/home/watcher PATH=/usr/bin:/bin \
  xvfb-run -a -s "-screen 0 1024x768x24" sh /opt/test/first_start.sh
