#!/bin/sh
# Runs one test program with a fresh HOME and XDG folders, offscreen Qt, and with --net inside its own
# network namespace that holds only loopback (multicast routed to it), so nothing leaves the machine.
set -eu
net=0
if [ "${1:-}" = "--net" ]; then
  net=1
  shift
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zvtest.XXXXXX")
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
  XDG_RUNTIME_DIR="$tmp/runtime"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [ "$net" = 1 ]; then
  unshare -n sh -c 'ip link set lo up && ip route add 224.0.0.0/4 dev lo && exec "$@"' netns "$@"
else
  "$@"
fi
