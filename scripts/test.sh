#!/usr/bin/env bash
# Installs the dependencies, checks the C and C++ formatting, builds everything
# with AddressSanitizer and UBSan and with warnings as errors, and runs all
# tests (core tests with GoogleTest, window tests with Qt Test on the offscreen
# platform).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELANTRIX_SANITIZE=ON \
  -DVELANTRIX_BUILD_BENCH=OFF -DVELANTRIX_WERROR=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
