#!/bin/sh
# Builds the panel and says what it would start; the program itself is not built yet.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
echo "Built the base layers and the wire records. The panel tolv_remote does not exist yet; once it does,"
echo "this command starts it: build/bin/tolv_remote \"\$@\" inside a loopback-only network namespace."
