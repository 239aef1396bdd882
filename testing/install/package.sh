#!/bin/sh
# The Debian package: CPack builds it from the install rules, its files (dpkg-deb -c) are those
# cmake --install puts under the same prefix, its dependencies are read off the binaries, the
# README and docs/ are under /usr/share/doc/benchline, the desktop entries it installs pass
# desktop-file-validate, lintian finds no fault, and every program has a manual page that man shows.
#   package.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/bl-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# Gzip at its fastest: the test looks at the contents, not the size.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    -D CPACK_THREADS=0 >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/benchline_*_amd64.deb)
DESTDIR=$tmp/root cmake --install "$build" --prefix /usr --strip >/dev/null
# The listing's entries without their modes, owners, sizes and dates (a link keeps its target).
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | sed 's|^\./|/|; s|/$||' |
    grep -v '^$' | grep -v '^/$' | sort >"$tmp/package.txt"
(cd "$tmp/root" && find . -mindepth 1 | sed 's|^\./|/|' | while read -r f; do
    if [ -L "$tmp/root$f" ]; then echo "$f -> $(readlink "$tmp/root$f")"; else echo "$f"; fi
done) | sort >"$tmp/installed.txt"
if ! cmp -s "$tmp/package.txt" "$tmp/installed.txt"; then
    echo "the package's files differ from the install rules' files:"
    diff "$tmp/installed.txt" "$tmp/package.txt" | head -40
    exit 1
fi
for f in /usr/bin/mcubench /usr/bin/burnhost /usr/lib/benchline/bin/mcubench /usr/lib/benchline/bin/chips \
    /usr/lib/benchline/INCLUDE /usr/share/benchline/examples /usr/share/applications/benchline-mcubench.desktop \
    /usr/share/applications/benchline-programmer.desktop /usr/share/icons/hicolor/scalable/apps/benchline.svg \
    /usr/share/doc/benchline/README.md /usr/share/doc/benchline/docs/commands.md /usr/share/doc/benchline/copyright \
    /usr/share/doc/benchline/changelog.gz /usr/share/man/man1/mnemox.1.gz \
    /usr/share/doc/benchline/docs/images/programmer.png; do
    grep -q "^$f" "$tmp/package.txt" || { echo "the package lacks $f"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libstdc++6 libqt6widgets6 libpugixml1v5 libhidapi-hidraw0 libsqlite3-0 libcurl4; do
    echo "$depends" | grep -q "\\b$p\\b" || { echo "Depends lacks $p: $depends"; exit 1; }
done
if echo "$depends" | grep -q -- "-dev"; then
    echo "Depends names a build package: $depends"
    exit 1
fi
desktop-file-validate "$tmp"/root/usr/share/applications/*.desktop
# Debian's own checks: no error, and the warnings are those the package's overrides answer.
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.txt" 2>&1 || true
if grep -E '^[EW]: ' "$tmp/lintian.txt"; then
    echo "lintian finds the package at fault"
    exit 1
fi
# A manual page for every program, which man finds where the package puts it and shows whole.
mkdir -p "$tmp/unpacked"
dpkg-deb -x "$deb" "$tmp/unpacked"
for p in "$tmp"/unpacked/usr/bin/*; do
    p=$(basename "$p")
    [ -f "$tmp/unpacked/usr/share/man/man1/$p.1.gz" ] || { echo "no manual page for $p"; exit 1; }
done
page=$(MANWIDTH=100 man --warnings -M "$tmp/unpacked/usr/share/man" -P cat binder 2>"$tmp/man.err" | col -b)
if [ -s "$tmp/man.err" ]; then
    echo "man warns on binder's page:"
    cat "$tmp/man.err"
    exit 1
fi
for text in 'binder - the linker' 'SYNOPSIS' 'binder /MCU=QX48C10 /MAP demo.obj, demo.tsk, demo.map' \
    'Exit status: 0 without errors, 1 otherwise' 'SEE ALSO'; do
    # Lines joined: man fills the paragraphs to its own width.
    printf '%s\n' "$page" | tr '\n' ' ' | tr -s ' ' | grep -qF -- "$text" ||
        { echo "binder's manual page lacks \"$text\":"; printf '%s\n' "$page" | head -40; exit 1; }
done
