#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the tree a desktop needs: both programs,
# the documents, the desktop entry (valid), the icon and the manual pages; then runs the
# installed programs: the command-line one on a sample, the desktop one (offscreen, through its
# test automation) to see that an installed copy keeps its settings under XDG_CONFIG_HOME and
# ignores an argument that is not a file.
#   check_install.sh BUILD_DIR WORK_DIR SOURCE_DIR
set -euo pipefail
build="$1"
work="$2"
source="$3"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for file in bin/folioscope bin/folioscope-cli \
    share/doc/folioscope/readme.txt share/doc/folioscope/README.md \
    share/doc/folioscope/copyright share/doc/folioscope/changelog.gz \
    share/doc/folioscope/json-schema.json \
    share/applications/folioscope.desktop share/icons/hicolor/scalable/apps/folioscope.svg \
    share/man/man1/folioscope.1.gz share/man/man1/folioscope-cli.1.gz; do
  [ -f "$prefix/$file" ] || fail "missing $file"
done

desktop-file-validate "$prefix/share/applications/folioscope.desktop" || fail "desktop entry invalid"
grep -qx 'Exec=folioscope %f' "$prefix/share/applications/folioscope.desktop" || fail "Exec line"
grep -qx 'MimeType=application/pdf;' "$prefix/share/applications/folioscope.desktop" || fail "MimeType"

# The manual page carries the same command list as --help.
zcat "$prefix/share/man/man1/folioscope-cli.1.gz" | grep -q 'folioscope\\-cli report \\fB\\-\\-json\\fR' \
  || fail "manual page without the usage of --help"
zcat "$prefix/share/man/man1/folioscope-cli.1.gz" | grep -q '^\.SS bookmarks' \
  || fail "manual page without the commands' help"
zcat "$prefix/share/man/man1/folioscope-cli.1.gz" | grep -q 'folioscope\\-cli csv \\fB\\-\\-jsonl\\fR' \
  || fail "manual page without the usage of csv --jsonl"

"$prefix/bin/folioscope-cli" report "$source/samples/plain-letter.pdf" > "$work/report.txt" \
  || fail "installed folioscope-cli failed"
grep -q 'Plain letter' "$work/report.txt" || fail "installed folioscope-cli report"

# The desktop program, installed: settings under XDG_CONFIG_HOME, never beside the executable.
if [ -n "$(strings "$prefix/bin/folioscope" | grep -m1 FOLIOSCOPE_TEST_SCRIPT || true)" ]; then
  run_gui() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" \
      FOLIOSCOPE_TEST_SCRIPT=close timeout 60 "$prefix/bin/folioscope" "$@"
  }
  run_gui "$work/no such file.pdf" 2> "$work/gui.err" || fail "installed folioscope failed"
  grep -qx "folioscope: $work/no such file.pdf is not a file; it is ignored." "$work/gui.err" \
    || { cat "$work/gui.err"; fail "argument that is not a file"; }
  grep -q '^\[frmMain\]' "$work/config/folioscope/folioscope.ini" 2> /dev/null \
    || fail "settings not under XDG_CONFIG_HOME"
  [ ! -e "$prefix/bin/folioscope.ini" ] || fail "an installed copy wrote settings beside itself"
else
  echo "installed folioscope has no test automation (FOLIOSCOPE_TEST_HOOKS off): not run"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install tree complete"
