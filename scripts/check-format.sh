#!/usr/bin/env bash
# Fails when a C or C++ source differs from what clang-format makes of it with
# the repository's .clang-format. Only C and C++ files: the formatter mangles
# CMake and shell files. Fix with: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0 |
  sort -z | xargs -0 clang-format --dry-run -Werror
