#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it the way Debian and a desktop
# would: lintian, the AppStream, desktop entry and manual page validators, the unpacked
# programs, the SVG icon against the PNG drawn from the same shapes, and, as root on a
# system without the package, an install and a purge that leave nothing behind.
# Exit code 1 when any check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build}

failures=0
fail() {
  echo "check-package: FAILED: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "check-package: ok: $*"; }

deb=$(bash scripts/package.sh)
echo "check-package: $deb"
version=$(dpkg-deb -f "$deb" Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

# Lintian: no error and no warning (a justified one goes into an override file, with its
# reason). Information tags are shown but do not fail.
lintian_status=0
lintian_output=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || lintian_status=$?
grep -v '^running with root privileges is not recommended!$' <<<"$lintian_output" || true
if [ "$lintian_status" -eq 0 ]; then
  pass "lintian"
else
  fail "lintian reports errors or warnings"
fi

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if appstreamcli validate --no-net "${metainfo[@]}"; then
  pass "appstreamcli validate"
else
  fail "appstreamcli validate ${metainfo[*]##*/}"
fi

if desktop-file-validate "$root/usr/share/applications/pestrel.desktop"; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate pestrel.desktop"
fi

for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/ru/man1/*.1.gz; do
  name=${page#"$root"/usr/share/man/}
  warnings=$(MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
  if [ -z "$warnings" ]; then
    pass "man --warnings $name"
  else
    fail "man --warnings $name: $warnings"
  fi
done
# Both languages of both pages, and the Russian catalogue of the command line.
for file in man/man1/pestrel.1.gz man/man1/psl.1.gz man/ru/man1/pestrel.1.gz \
    man/ru/man1/psl.1.gz locale/ru/LC_MESSAGES/pestrel.mo; do
  [ -f "$root/usr/share/$file" ] || fail "the package has no /usr/share/$file"
done
if [ "$(LC_ALL=C.UTF-8 LANGUAGE=ru "$root/usr/bin/psl" --help | head -1)" = \
    "Использование: psl COMMAND [ARGS...]" ]; then
  pass "psl --help is Russian with LANGUAGE=ru"
else
  fail "psl --help is not Russian with LANGUAGE=ru"
fi

# The unpacked programs: psl knows its version, and the reader carries the five bases.
if [ "$("$root/usr/bin/psl" --version)" = "psl $version" ]; then
  pass "psl --version is psl $version"
else
  fail "psl --version printed '$("$root/usr/bin/psl" --version)', not 'psl $version'"
fi
expected_ids="23_about 23_verses 23_toasts 23_games 23_anec"
ids=$("$root/usr/bin/psl" list "$root/usr/bin/pestrel" | cut -f5 | tr '\n' ' ')
if [ "$ids" = "$expected_ids " ] && "$root/usr/bin/psl" check "$root/usr/bin/pestrel" >/dev/null; then
  pass "psl list /usr/bin/pestrel: $ids"
else
  fail "the packaged pestrel carries '$ids', not '$expected_ids'"
fi
if readelf -S "$root/usr/bin/pestrel" | grep -q '\.symtab'; then
  fail "/usr/bin/pestrel is not stripped"
fi

# The web reader's site: installed whole, and psl web copies it from there by default.
if [ -f "$root/usr/share/pestrel/web/index.html" ]; then
  if "$root/usr/bin/psl" web "$work/site" >/dev/null &&
      cmp -s "$work/site/pestrel_core.wasm" "$root/usr/share/pestrel/web/pestrel_core.wasm" &&
      [ "$(ls "$work/site/bases" | wc -l)" -eq 5 ]; then
    pass "psl web copies the installed site with its five bases"
  else
    fail "psl web does not copy the installed site"
  fi
else
  echo "check-package: no web site in the package (scripts/web-build.sh makes it)"
fi

# The scalable icon and the PNG come from the same drawing: rendered, they must agree.
if command -v rsvg-convert >/dev/null && command -v compare >/dev/null; then
  icons=$root/usr/share/icons/hicolor
  rsvg-convert -w 256 -h 256 "$icons/scalable/apps/pestrel.svg" -o "$work/svg.png"
  # compare exits 1 whenever the pictures differ at all; the figure is what counts.
  difference=$({ compare -metric RMSE "$icons/256x256/apps/pestrel.png" "$work/svg.png" null: \
    2>&1 || true; } | sed -n 's/.*(\(.*\))/\1/p')
  if awk -v d="$difference" 'BEGIN { exit !(d != "" && d < 0.02) }'; then
    pass "SVG icon matches the 256 px PNG (RMSE $difference)"
  else
    fail "SVG icon differs from the 256 px PNG (RMSE '$difference')"
  fi
else
  echo "check-package: rsvg-convert or ImageMagick missing: SVG icon not compared"
fi

# Install and purge on this system: everything the package brings goes again, and the
# desktop's caches end as they were. Only as root, and never over an installed pestrel.
snapshot() {
  {
    # The package's own paths: there or not.
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' |
      while read -r path; do
        if [ -e "$path" ]; then echo "present $path"; else echo "absent $path"; fi
      done
    # The caches and registries the triggers rewrite.
    find /usr/share/applications /usr/share/mime /usr/share/icons -type f -print0 2>/dev/null |
      sort -z | xargs -0 -r md5sum
  } >"$1"
}
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: not root: install and removal not tried"
elif dpkg-query -W -f='${Status}' pestrel 2>/dev/null | grep -q "install ok installed"; then
  echo "check-package: a pestrel package is installed here: install and removal not tried"
else
  snapshot "$work/before"
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
    pass "dpkg -i"
    [ "$(/usr/bin/psl list /usr/bin/pestrel | wc -l)" -eq 5 ] ||
      fail "the installed pestrel does not carry five bases"
    [ "$(man -w psl 2>/dev/null)" = /usr/share/man/man1/psl.1.gz ] ||
      fail "man -w psl does not find the installed page"
    [ "$(man -L ru -w psl 2>/dev/null)" = /usr/share/man/ru/man1/psl.1.gz ] ||
      fail "man -L ru -w psl does not find the installed Russian page"
    if [ -x /usr/bin/update-mime-database ] &&
        ! grep -q 'application/x-pestrel-base' /usr/share/mime/globs2; then
      fail "the MIME database does not know application/x-pestrel-base after install"
    fi
    if [ -x /usr/bin/update-desktop-database ] &&
        ! grep -q 'application/x-pestrel-base=.*pestrel.desktop' \
          /usr/share/applications/mimeinfo.cache; then
      fail "the desktop database does not give .psl files to pestrel after install"
    fi
  else
    cat "$work/dpkg.log"
    fail "dpkg -i"
  fi
  if dpkg --purge pestrel >>"$work/dpkg.log" 2>&1; then
    pass "dpkg --purge"
  else
    cat "$work/dpkg.log"
    fail "dpkg --purge"
  fi
  snapshot "$work/after"
  if diff -u "$work/before" "$work/after"; then
    pass "install and purge left the system as it was"
  else
    fail "install and purge changed the system (diff above)"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures check(s) failed"
  exit 1
fi
echo "check-package: every check passed"
