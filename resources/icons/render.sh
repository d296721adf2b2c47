#!/usr/bin/env bash
# Regenerates the hicolor PNG renderings and the scalable copy of the
# Quillet application icon from quillet.svg (next to this script).
# Requires rsvg-convert (Debian package: librsvg2-bin).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
src="$here/quillet.svg"
sizes=(16 24 32 48 64 256)

command -v rsvg-convert >/dev/null 2>&1 || {
    echo "render.sh: rsvg-convert not found (install librsvg2-bin)" >&2
    exit 1
}
[[ -f "$src" ]] || { echo "render.sh: missing $src" >&2; exit 1; }

for n in "${sizes[@]}"; do
    out="$here/hicolor/${n}x${n}/apps/quillet.png"
    mkdir -p "$(dirname "$out")"
    rsvg-convert --format=png -w "$n" -h "$n" "$src" -o "$out"
    echo "wrote ${out#"$here"/}"
done

mkdir -p "$here/hicolor/scalable/apps"
cp "$src" "$here/hicolor/scalable/apps/quillet.svg"
echo "wrote hicolor/scalable/apps/quillet.svg"
