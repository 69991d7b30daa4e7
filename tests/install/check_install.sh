#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that everything lands where a Linux
# desktop expects it, and that the installed programs find their settings there.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/nx410-setup bin/nx410ctl bin/nx410-sim share/nx410/nx410.conf \
         share/applications/pl.marvek.nx410.desktop share/metainfo/pl.marvek.nx410.metainfo.xml \
         share/icons/hicolor/scalable/apps/pl.marvek.nx410.svg \
         share/man/man1/nx410-setup.1 share/man/man1/nx410ctl.1 share/man/man1/nx410-sim.1 \
         share/man/pl/man1/nx410-setup.1 share/man/pl/man1/nx410ctl.1 share/man/pl/man1/nx410-sim.1 \
         share/doc/nx410/instrukcja.md; do
  [ -e "$prefix/$f" ] || { echo "missing: $f"; exit 1; }
done
# No factory secret ships: no factory settings file, no codes or switch in the settings file.
if find "$prefix" -name 'nx410-factory.conf' | grep -q .; then echo "a factory settings file is installed"; exit 1; fi
if grep -rqiE '^\s*\[(manufacturer-codes|factory)\]|^\s*(switch|default-pin)\s*=' "$prefix/share/nx410"; then
  echo "factory settings in the installed settings file"; exit 1
fi
grep -q '^Exec=nx410-setup$' "$prefix/share/applications/pl.marvek.nx410.desktop"
grep -q '^Icon=pl.marvek.nx410$' "$prefix/share/applications/pl.marvek.nx410.desktop"
# An English default with Polish translations, in the desktop file and the metainfo.
for key in Name GenericName Comment; do
  grep -q "^$key=" "$prefix/share/applications/pl.marvek.nx410.desktop" || { echo "desktop file: no $key"; exit 1; }
  grep -q "^$key\[pl\]=" "$prefix/share/applications/pl.marvek.nx410.desktop" || { echo "desktop file: no $key[pl]"; exit 1; }
done
metainfo="$prefix/share/metainfo/pl.marvek.nx410.metainfo.xml"
for tag in name summary; do
  grep -q "<$tag>" "$metainfo" || { echo "metainfo: no $tag"; exit 1; }
  grep -q "<$tag xml:lang=\"pl\">" "$metainfo" || { echo "metainfo: no Polish $tag"; exit 1; }
done
# It names every installed program, and no address: none is known to be real.
for program in nx410-setup nx410ctl nx410-sim; do
  grep -q "<binary>$program</binary>" "$metainfo" || { echo "metainfo: $program not provided"; exit 1; }
done
if grep -qiE 'https?://' "$metainfo"; then echo "metainfo: an address"; exit 1; fi
# The guide comes with every picture it shows, and the manual page names where it is.
guide="$prefix/share/doc/nx410/instrukcja.md"
pictures=$(grep -oE '\]\(images/[^)]+\)' "$guide" | sed -E 's/^\]\((.*)\)$/\1/' | sort -u)
[ -n "$pictures" ] || { echo "the guide shows no pictures"; exit 1; }
for picture in $pictures; do
  [ -f "$prefix/share/doc/nx410/$picture" ] || { echo "the guide's picture is missing: $picture"; exit 1; }
done
for page in "$prefix"/share/man/man1/nx410-setup.1 "$prefix"/share/man/pl/man1/nx410-setup.1; do
  grep -q 'share/doc/nx410/instrukcja.md' "$page" || { echo "$page: the guide's path is not named"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/pl.marvek.nx410.desktop"
fi
# The man pages format without a warning.
if command -v groff >/dev/null; then
  for page in "$prefix"/share/man/man1/nx410*.1 "$prefix"/share/man/pl/man1/nx410*.1; do
    warnings=$(groff -man -ww -z -K utf8 -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
  done
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/pl.marvek.nx410.metainfo.xml" >/dev/null
fi
# The installed nx410ctl reads its settings from share/nx410: a frequency block needs none,
# but "new" must work from anywhere with no file beside the binary.
work=$(mktemp -d)
(cd "$work" && HOME="$work" "$prefix/bin/nx410ctl" new okt x.okt && [ "$(stat -c %s x.okt)" = 96 ])
rm -rf "$work"
echo "install layout ok"
