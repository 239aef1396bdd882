#!/bin/sh
# The suite run from where a user puts it: "copy" copies the built tool folder to a temporary
# folder (as a suite is put under /opt), "install" installs the build with cmake --install into a
# temporary prefix and runs the IDE through its link in <prefix>/bin. Either way the IDE starts
# with a fresh settings folder and builds every example from the command line: exit status 0, no
# message box, no error in its log, and each project's program file written.
#   examples_elsewhere.sh copy|install BUILD_DIR SOURCE_DIR
set -eu
mode=$1
build=$2
source=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/bl-elsewhere.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
case $mode in
copy)
    mkdir -p "$tmp/opt/suite"
    # Hard links where the file system allows them: a program runs from the new folder all the same.
    if ! cp -al "$build/bin" "$tmp/opt/suite/tools" 2>/dev/null; then
        rm -rf "$tmp/opt/suite/tools"
        cp -a "$build/bin" "$tmp/opt/suite/tools"
    fi
    # The INCLUDE folder (the chips' and the standard C headers) lies above the tools, as installed.
    cp -a "$build/INCLUDE" "$tmp/opt/suite/INCLUDE"
    ide=$tmp/opt/suite/tools/mcubench
    examples=$source/examples
    ;;
install)
    cmake --install "$build" --prefix "$tmp/prefix" --strip >"$tmp/install.log"
    ide=$tmp/prefix/bin/mcubench
    examples=$tmp/prefix/share/benchline/examples
    ;;
*)
    echo "usage: $0 copy|install BUILD_DIR SOURCE_DIR" >&2
    exit 2
    ;;
esac
mkdir -p "$tmp/home" "$tmp/config" "$tmp/run" "$tmp/work"
chmod 700 "$tmp/run"
cp -R "$examples/." "$tmp/work/"

failed=0
count=0
for project in $(cd "$tmp/work" && find . -name '*.pjtx' | sort); do
    count=$((count + 1))
    path=$tmp/work/${project#./}
    dir=$(dirname "$path")
    stem=$(basename "$path" .pjtx)
    log=$dir/$stem.build.log
    code=0
    env -u QXBIN -u QXCFG -u QXLIB -u QXINCLUDE -u QXDES -u QXDOC HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" \
        XDG_DATA_HOME="$tmp/home/data" XDG_CACHE_HOME="$tmp/home/cache" XDG_RUNTIME_DIR="$tmp/run" \
        QXMSGBOX=log QT_QPA_PLATFORM=offscreen \
        "$ide" --rebuildall --silence --output"$log" "$path" </dev/null >"$dir/$stem.out" 2>&1 || code=$?
    text=$(iconv -f UTF-16 -t UTF-8 "$log" 2>/dev/null || true)
    why=
    [ "$code" -eq 0 ] || why="exit status $code"
    grep -q "MessageBox:" "$dir/$stem.out" && why="$why; a message box"
    echo "$text" | grep -q "Total 0 error(s)" || why="$why; errors in the log"
    [ -f "$dir/$stem.COD" ] || [ -f "$dir/$stem.OTP" ] || [ -f "$dir/$stem.MTP" ] || why="$why; no program file"
    if [ -n "$why" ]; then
        failed=$((failed + 1))
        echo "FAILED $project: ${why#; }"
        cat "$dir/$stem.out"
        echo "$text"
    else
        echo "ok $project"
    fi
done
[ "$count" -ge 3 ] || { echo "only $count examples found in $examples"; exit 1; }
[ "$failed" -eq 0 ]
