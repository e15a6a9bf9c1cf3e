#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; does nothing when all are there.
set -euo pipefail

PACKAGES=(
  build-essential cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev   # the widgets the program stands on; uic and moc
  libqt6svg6                                  # draws the SVG application icon
  fonts-dejavu-core                           # a sans font where the desktop has none
  libgtest-dev libbenchmark-dev               # tests and benchmarks
  librapidcheck-dev                           # random runs of user actions, shrunk when one fails
  xvfb xdotool imagemagick                    # end-to-end tests: a real X server, real input, screenshots
  libx11-dev                                  # end-to-end tests: asking the window to close
  librsvg2-bin                                # the PNG icons, drawn from the SVG at build time
  dpkg-dev file                               # make package: the .deb's dependencies read off the binary
  desktop-file-utils appstream                # tests: the desktop entry and AppStream validators
  qt6-wayland weston                          # Wayland: the toolkit's platform, and a headless compositor for its test
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
