# Sourced by the build scripts: Debian packages the project needs, installed when missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgmp-dev qt6-base-dev fonts-dejavu-core)
TEST_PACKAGES=(libgtest-dev libcdd-dev)
BENCH_PACKAGES=(libbenchmark-dev libnormaliz-dev libcdd-dev normaliz lrslib time)

# need_packages pkg...: installs with apt-get those that are not installed yet.
need_packages() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
