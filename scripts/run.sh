#!/usr/bin/env bash
# Builds the program (Release) and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_packages "${BUILD_PACKAGES[@]}"
cmake -S "$ROOT" -B "$ROOT/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF
cmake --build "$ROOT/build/release" -j "$JOBS"
APP="$ROOT/build/release/app/quorvel"
if [ -x "$APP" ]; then
  exec "$APP" "$@"
fi
echo "Built (no main window yet):"
find "$ROOT/build/release" -maxdepth 3 -type f \( -name '*.a' -o -perm -u+x \) -newer "$ROOT/CMakeLists.txt" \
  ! -path '*/CMakeFiles/*' -printf '  %P\n' | sort
