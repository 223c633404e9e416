#!/usr/bin/env bash
# The Debian package made from an already built tree (cpack builds nothing),
# unpacked with dpkg -x into a scratch root: exactly the expected files, the
# desktop entry and the AppStream data accepted by their validators, the
# programs' versions, dependencies found from the programs, the manual pages,
# pqlink's completion.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli gzip; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb="$scratch/out/pqdesk_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$scratch/out" >&2; echo "FAIL: no $deb" >&2; exit 1; }
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

# The layout: these files and no others.
expected="$scratch/expected"
{
  for p in pqdesk pqlink pqsim pqdesk_select_port; do echo "usr/bin/$p"; done
  echo usr/share/pqdesk/data.vts
  echo usr/share/applications/io.github.pqdesk.pqdesk.desktop
  echo usr/share/metainfo/io.github.pqdesk.pqdesk.metainfo.xml
  echo usr/share/icons/hicolor/scalable/apps/pqdesk.svg
  for s in 16 22 24 32 48 64 128 256; do echo "usr/share/icons/hicolor/${s}x${s}/apps/pqdesk.png"; done
  for p in pqdesk pqlink pqsim pqdesk_select_port; do echo "usr/share/man/man1/$p.1.gz"; done
  echo usr/share/man/zh_CN/man1/pqdesk.1.gz
  echo usr/share/bash-completion/completions/pqlink
  echo usr/share/doc/pqdesk/copyright
  echo usr/share/doc/pqdesk/changelog.gz
} | sort >"$expected"
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/found"
diff -u "$expected" "$scratch/found" >&2 || fail "the package's files differ from the expected layout"

for p in pqdesk pqlink pqsim pqdesk_select_port; do
  [ -x "$root/usr/bin/$p" ] || fail "usr/bin/$p is not executable"
done

# Versions: the package's and each program's are the project's.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
for p in pqdesk pqlink pqsim; do
  got="$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$p" --version 2>&1)" || fail "$p --version failed"
  [ "$got" = "$p $version" ] || fail "$p --version said '$got'"
done

# Dependencies come from the programs' libraries.
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libqt6core6 libqt6widgets6 libqt6serialport6 libqt6network6 libxlsxwriter; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# The programs are stripped (their symbols are not shipped).
for p in pqdesk pqlink pqsim pqdesk_select_port; do
  if readelf -S "$root/usr/bin/$p" | grep -q '\.debug_info'; then fail "usr/bin/$p is not stripped"; fi
done

desktop="$root/usr/share/applications/io.github.pqdesk.pqdesk.desktop"
desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate"
for key in '^Name=' '^Name\[zh_CN\]=' '^Icon=pqdesk$' '^Exec=pqdesk$' '^Categories=.*Electronics'; do
  grep -q "$key" "$desktop" || fail "desktop entry has no $key"
done
metainfo="$root/usr/share/metainfo/io.github.pqdesk.pqdesk.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >&2 || fail "appstreamcli validate"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo names no release $version"

# The icons are PNGs of their folder's size.
for s in 16 22 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${s}x${s}/apps/pqdesk.png"
  size="$(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(24)
assert d[:8]==b"\x89PNG\r\n\x1a\n"
print("%dx%d"%struct.unpack(">II",d[16:24]))' "$png")" || fail "$png is no PNG"
  [ "$size" = "${s}x${s}" ] || fail "$png is $size"
done

# Manual pages: the program's name and the version, and no complaint from man.
for p in pqdesk pqlink pqsim pqdesk_select_port; do
  page="$root/usr/share/man/man1/$p.1.gz"
  gzip -dc "$page" | grep -q "^\.TH ${p^^} 1 .*pqdesk $version" || fail "$p.1 has no title line for $version"
  if command -v man >/dev/null; then
    warnings="$(gzip -dc "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 - 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$p.1: $warnings"
  fi
done

# pqdesk's pages: English by default, Chinese for a Chinese locale, both with --lang.
for page in man/man1/pqdesk.1.gz man/zh_CN/man1/pqdesk.1.gz; do
  text="$(gzip -dc "$root/usr/share/$page")"
  grep -q '^\.TH PQDESK 1 .*pqdesk '"$version" <<<"$text" || fail "$page has no title line for $version"
  grep -q 'lang' <<<"$text" || fail "$page does not name --lang"
  if command -v man >/dev/null; then
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 - <<<"$text" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$page: $warnings"
  fi
done
cjk() { gzip -dc "$root/usr/share/$1" | LC_ALL=C.UTF-8 grep -cP '[\x{4e00}-\x{9fff}]' || true; }
[ "$(cjk man/man1/pqdesk.1.gz)" -eq 0 ] || fail "the English pqdesk.1 holds Chinese"
[ "$(cjk man/zh_CN/man1/pqdesk.1.gz)" -gt 20 ] || fail "the Chinese pqdesk.1 is not in Chinese"

# Completion of pqlink's verbs and of a verb's options.
complete_line() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _pqlink; echo "${COMPREPLY[*]}"' \
    _ "$root/usr/share/bash-completion/completions/pqlink" "$@"
}
[ "$(complete_line pqlink --serial /dev/ttyS0 '')" = "read write lock poll patrol harmonics records params journal scan" ] ||
  fail "verbs completed as '$(complete_line pqlink --serial /dev/ttyS0 '')'"
[ "$(complete_line pqlink --tcp h:502 --address 3 p)" = "poll patrol params" ] || fail "verbs starting with p"
[ "$(complete_line pqlink --tcp h:502 params '')" = "read write diff" ] || fail "params' verbs"
[ "$(complete_line pqlink --tcp h:502 records --)" = "--export --retries --resume" ] || fail "records' options"
[ "$(complete_line pqlink --journal j.sqlite journal '')" = "list export check report events push" ] || fail "journal's verbs"
[ "$(complete_line pqlink journal report 3 --)" = "--nominal --standard --supply --weekly --pdf --export --intervals" ] || fail "report's options"
[ "$(complete_line pqlink journal events 3 --)" = "--nominal --standard --supply --export" ] || fail "events' options"
[ "$(complete_line pqlink journal report 3 --standard '')" = "gb en" ] || fail "report's standards"

[ "$failures" -eq 0 ] || exit 1
echo "package_test: $(basename "$deb") $(stat -c %s "$deb") bytes; Depends: $depends"
