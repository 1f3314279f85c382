#!/usr/bin/env bash
# Installs the Debian packages Folioscope needs to build, test and run, only those missing,
# so that a second run is quick.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git ccache lld
  # libraries
  libcli11-dev liblnk-dev libbfio-dev libsimpleini-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev libxcb1-dev
  zlib1g-dev libdeflate-dev libssl-dev libexpat1-dev
  # JSON output; manual page, package and desktop entry checks
  nlohmann-json3-dev help2man desktop-file-utils lintian dpkg-dev fakeroot file
  # an X server of the tests' own, for what only a real X server shows (a window destroyed by
  # another client)
  xvfb
  # tests, benchmarks, fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev python3
  # the JSON schema checked against real outputs
  python3-jsonschema
  # oracles of the bookmark pages test: mutool (pages) and pypdf (page labels)
  mupdf-tools python3-pypdf
  # run time of the desktop program: fonts, the desktop's default handlers, the toolkit's
  # Japanese texts and the MIME database's Japanese type names
  fonts-ipafont-gothic xdg-utils qt6-translations-l10n shared-mime-info
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
