#!/bin/sh
# The panel's demo: builds the program, then starts the test control server (its sample form, three
# greeting messages) and the panel connected to it, both inside a private network namespace that holds only
# loopback, with settings, session and interface cache in a scratch HOME.
#   With a display: the panel opens on it and runs until Exit is picked from its tray menu; arguments are
#   passed to the panel (for instance --fullscreen --no-cursor).
#   Without one: the panel runs full screen without a cursor under Xvfb, and screenshots of it connected
#   are written to the folder named at the end (ZV_DEMO_SHOTS, by default build/demo).
# On a real installation the program is started as: tolv_remote --address <server ip> [--fullscreen] [--no-cursor]
set -eu
cd "$(dirname "$0")/.."

case "${1:-}" in
--in-namespace)
  shift
  ;;
--under-xvfb)
  # The panel under Xvfb: wait for its form, let the greeting arrive, take the screenshots.
  shots=$2
  shift 2
  build/bin/tolv_remote --address 127.0.0.1 --fullscreen --no-cursor "$@" 2>"$HOME/panel.log" &
  panel=$!
  for _ in $(seq 300); do
    grep -q "recv ui\|restore ui" "$HOME/panel.log" && break
    sleep 0.1
  done
  sleep 2
  build/bin/zv_screen_shot "$shots/panel-connected.png"
  sleep 3
  build/bin/zv_screen_shot "$shots/panel-later.png"
  kill "$panel"
  wait "$panel" 2>/dev/null || true
  exit 0
  ;;
*)
  sh scripts/deps.sh
  # The test server is built with the tests.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=ON
  cmake --build build -j "$(nproc)" --target tolv_remote tolv_peer zv_screen_shot
  exec unshare -n sh "$0" --in-namespace "$@"
  ;;
esac

ip link set lo up
ip route add 224.0.0.0/4 dev lo
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zvdemo.XXXXXX")
peer=
finish() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null && wait "$peer" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 130' INT TERM
mkdir -p "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"

build/bin/tolv_peer --description "Demo hall" \
  --message "Boiler 2: temperature above 90 °C" \
  --message "Pump 1 stopped by the operator" \
  --message "Night mode at 22:00 in all halls" >"$scratch/peer.log" 2>&1 &
peer=$!
for _ in $(seq 100); do
  grep -q "listening" "$scratch/peer.log" && break
  sleep 0.1
done

if [ -n "${DISPLAY:-}" ]; then
  build/bin/tolv_remote --address 127.0.0.1 "$@"
else
  shots=${ZV_DEMO_SHOTS:-$PWD/build/demo}
  mkdir -p "$shots"
  xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" --under-xvfb "$shots" "$@"
  echo "Screenshots of the connected panel: $shots/panel-connected.png and $shots/panel-later.png"
fi
