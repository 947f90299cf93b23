#!/usr/bin/env bash
# Installs a built tree into a staging directory and makes the Debian package, then
# checks what each holds: both programs, both manual pages (readable by man), the
# changelog, the terminfo entries, the version, the package's library dependencies
# (none for static programs) and what lintian says of the package.
# Usage: check_package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if ! "$@"; then echo "FAILED: $what"; failed=1; fi
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log"
stage=$work/stage/usr
for program in corvane corvane-lite; do
  check "$program is installed and runs" test -x "$stage/bin/$program"
  first=$("$stage/bin/$program" --version | head -n 1)
  check "$program --version says '$program $version' (it said '$first')" test "$first" = "$program $version"
  page=$stage/share/man/man1/$program.1.gz
  check "the manual page $program(1) is installed" test -f "$page"
  # man formats the installed page; its header names the page and the version.
  formatted=$(MANWIDTH=80 man -l "$page" 2>&1)
  check "man -l formats $program(1)" grep -q "corvane $version" <<<"$formatted"
  check "$program(1) has a synopsis" grep -q "^SYNOPSIS" <<<"$formatted"
done
check "the licence is installed" test -f "$stage/share/doc/corvane/copyright"
# The terminfo entries for the far side: the installed source is what --terminfo prints,
# and tic compiles both entries from it.
entries=$stage/share/corvane/corvane.terminfo
check "the terminfo entries are installed" test -f "$entries"
check "the installed terminfo entries are what corvane --terminfo prints" \
  cmp -s "$entries" <("$stage/bin/corvane" --terminfo)
check "tic compiles the installed terminfo entries" tic -x -o "$work/terminfo" "$entries"
for entry in corvane-ansi corvane-vt52; do
  check "tic made $entry" env TERMINFO="$work/terminfo" infocmp -x "$entry" >/dev/null
done
# Debian's changelog of a native package, its latest entry for this version.
changelog=$stage/share/doc/corvane/changelog.gz
check "the changelog is installed" test -f "$changelog"
latest=$(zcat "$changelog" 2>/dev/null | head -n 1 || true)
check "the changelog's latest entry is corvane ($version) (it is '$latest')" \
  grep -q "^corvane ($version) " <<<"$latest"

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/*.deb)
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/corvane ./usr/bin/corvane-lite ./usr/share/man/man1/corvane.1.gz \
            ./usr/share/man/man1/corvane-lite.1.gz ./usr/share/doc/corvane/changelog.gz \
            ./usr/share/corvane/corvane.terminfo; do
  check "the package holds $path" grep -q " $path\$" <<<"$contents"
done
static=false
file "$stage/bin/corvane" | grep -q "static-pie linked" && static=true
# Debian's own checks of the package, at every level but information. A static program
# (CORVANE_STATIC) holds ncurses and names no libraries, as it is meant to: those two
# tags do not count there.
suppressed=()
$static && suppressed=(--suppress-tags embedded-library,shared-library-lacks-prerequisites)
if ! lintian --pedantic --fail-on error,warning,pedantic "${suppressed[@]}" "$deb" >"$work/lintian.log" 2>&1; then
  grep -v "running with root privileges" "$work/lintian.log"
  echo "FAILED: lintian --pedantic finds fault with the package"
  failed=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
if $static; then
  # Static programs (CORVANE_STATIC): the package needs no shared library.
  check "the package of static programs names no library (Depends: $depends)" test -z "$depends"
else
  for library in libc6 libncursesw6 libstdc++6; do
    check "the package depends on $library (Depends: $depends)" grep -q "$library" <<<"$depends"
  done
fi
check "the package's version is $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
exit $failed
