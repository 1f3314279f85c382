#!/usr/bin/env bash
# Builds the Debian package from the build folder (scripts/build.sh first) and checks it: its
# file list (dpkg-deb -c), its control data, both programs run from a dpkg -x extraction, the
# desktop entry valid, and lintian without errors. Leaves build/folioscope_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"

rm -f "$build"/folioscope_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb="$(ls "$build"/folioscope_*.deb)"
echo "package: $deb"

listing="$(dpkg-deb -c "$deb")"
for file in ./usr/bin/folioscope ./usr/bin/folioscope-cli \
    ./usr/share/applications/folioscope.desktop \
    ./usr/share/icons/hicolor/scalable/apps/folioscope.svg \
    ./usr/share/man/man1/folioscope.1.gz ./usr/share/man/man1/folioscope-cli.1.gz \
    ./usr/share/doc/folioscope/readme.txt ./usr/share/doc/folioscope/README.md \
    ./usr/share/doc/folioscope/copyright ./usr/share/doc/folioscope/changelog.gz; do
  grep -q " $file\$" <<< "$listing" || { echo "package lacks $file"; exit 1; }
done

# shlibdeps has computed the libraries, the toolkit and expat among them; the toolkit's
# Japanese texts and the MIME database's Japanese type names are named by hand.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libc6 libqt6widgets6 liblnk1 libexpat1 libdeflate0 qt6-qpa-plugins libssl3 \
    qt6-translations-l10n shared-mime-info; do
  grep -q "$library" <<< "$depends" || { echo "Depends lacks $library"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dpkg -x "$deb" "$work/root"
"$work/root/usr/bin/folioscope-cli" --version
"$work/root/usr/bin/folioscope-cli" report --json samples/japanese-outline.pdf | python3 -m json.tool > /dev/null
# Without a display the desktop program points to the command-line one, from the same folder.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/folioscope" > "$work/gui.out" 2>&1
grep -q "folioscope-cli" "$work/gui.out"
desktop-file-validate "$work/root/usr/share/applications/folioscope.desktop"

lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
echo "package checked"
