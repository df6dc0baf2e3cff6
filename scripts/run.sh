#!/bin/sh
# Builds what exists so far: the libraries and the test control server. The panel program is not built
# yet, so there is nothing to start.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
echo "Built the libraries pip, dod and ZVK_widgets (build/lib) and the test control server build/bin/tolv_peer."
echo "The panel program tolv_remote is not built yet."
