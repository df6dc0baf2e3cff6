#!/bin/sh
# Installs the Debian packages the build, the tests and the panel need, when any is missing.
set -eu
# Beside the QML modules forms may use, the ones a panel machine may well have that forms may not (settings,
# platform dialogs, sockets, databases, media with its GStreamer plugins, windows, the first controls and their
# file dialogs): the tests try them for real.
packages="cmake make g++ pkg-config qtbase5-dev qtbase5-private-dev qttools5-dev qttools5-dev-tools qtdeclarative5-dev
  libqt5quickwidgets5 qtdeclarative5-private-dev qml-module-qtquick2 qml-module-qtgraphicaleffects
  qml-module-qtquick-layouts qml-module-qtquick-controls2 qml-module-qtquick-templates2 qml-module-qtquick-shapes
  qml-module-qtquick-window2 qml-module-qt-labs-settings qml-module-qt-labs-platform qml-module-qtwebsockets
  qml-module-qtquick-localstorage qml-module-qtmultimedia libqt5multimedia5-plugins gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good qml-module-qtquick-controls qml-module-qtquick-dialogs libqt5sql5-sqlite libqt5svg5-dev
  tzdata libsodium-dev libssl-dev zlib1g-dev libzstd-dev libmuparserx-dev qtbase5-examples qttools5-examples libgpiod-dev libqwt-qt5-dev libxtst-dev fonts-dejavu-core xvfb xauth iproute2 util-linux sqlite3 ${ZV_EXTRA_PACKAGES:-}"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
