#!/usr/bin/env bash
# Installs what building, running and testing need and is not there yet: Debian packages, then
# the page's npm packages from the committed lock file. Safe to run again; it only fills gaps.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev
  libsqlite3-dev libx11-dev libxi-dev libxcb1-dev
  # the tray icon's menu on the session bus
  libdbusmenu-glib-dev
  libgtest-dev libgmock-dev
  # the X11 tests press keys through the server's test extension
  libxtst-dev
  # fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # running without a desktop, and the end-to-end tests
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick dbus python3
  # a text of a megabyte pasted through the clipboard
  xclip
  # fonts behind the page's fallbacks: Chinese and fullwidth marks, Latin and the marks ✓ × ⚡,
  # colour emoji for the board's buttons
  fonts-wqy-microhei fonts-dejavu-core fonts-noto-color-emoji
  # the tray's tests: an XEmbed tray, and the bus helpers' GObject bindings
  trayer python3-gi
  # the accessibility test: the accessibility bus and the client that reads the program's tree
  at-spi2-core gir1.2-atspi-2.0
  # the Debian package and its checks: Debian's own, the desktop entry's, the metainfo's, the
  # icon cache the installed package updates
  dpkg-dev file lintian desktop-file-utils appstream gtk-update-icon-cache
  # an XSETTINGS manager, to switch the colour scheme while the program runs
  xsettingsd
  # a real Wayland session for the end-to-end tests: a compositor and its X server
  weston xwayland
  # syncing with a CalDAV server: HTTP, WebDAV's XML, iCalendar, the password in the Secret
  # Service; and for its tests two servers, a client playing the other device, a keyring
  libsoup-3.0-dev libxml2-dev libical-dev libsecret-1-dev
  python3-radicale xandikos python3-caldav gnome-keyring openssl
  # benchmarks
  time libbenchmark-dev sqlite3
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if ((node_major < 18)); then
  echo "setup: Node.js 18 or newer is needed, found $(node --version)" >&2
  exit 1
fi

# npm ci only when the installed tree is older than the lock file.
if [[ ! -f page/node_modules/.package-lock.json || page/package-lock.json -nt page/node_modules/.package-lock.json ]]; then
  echo "setup: installing the page's npm packages"
  (cd page && npm ci --no-audit --no-fund)
fi
