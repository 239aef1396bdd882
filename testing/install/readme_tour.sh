#!/bin/sh
# The README's tour typed at a shell as a newcomer does, in its order, from a fresh home and
# settings folder: every command of its code blocks is taken from the README itself and run in one
# shell, each must end with its status (0, and 1 for `burnhost cmd`, which says 1 when done), and
# the files the tour promises must be there. What the tour does in the IDE's window is not typed;
# of it the script keeps what step 1.2 leaves behind, Simulation in the user's settings. The
# programmer's window (`burnhost window`) is left out: it waits for a person.
#   readme_tour.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/bl-tour.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/clone" "$tmp/home" "$tmp/run" "$tmp/t" "$tmp/tmp"
chmod 700 "$tmp/run"
# The top of a clone after scripts/demo: its build folder and the examples.
ln -s "$(cd "$build" && pwd)" "$tmp/clone/build"
cp -R "$source/examples" "$tmp/clone/examples"

# The tour's commands: the indented lines between its heading and the next one, a line that ends
# in a backslash joined to the next; the tour's /tmp/ files go into this run's own folder.
awk '
    /^## A ten-minute tour/ { on = 1; next }
    /^## / { on = 0 }
    on && /^    / {
        line = substr($0, 5)
        if (pending != "") line = pending " " line
        if (line ~ /\\$/) { pending = substr(line, 1, length(line) - 1); next }
        pending = ""
        print line
    }
' "$source/README.md" | sed "s|/tmp/|$tmp/t/|g" >"$tmp/commands.txt"
[ -s "$tmp/commands.txt" ] || { echo "no commands found in the README's tour"; exit 1; }

# One shell runs them all, so that what one sets (TOOLS, PATH, the folder) holds for the next.
script=$tmp/tour.sh
{
    echo 'failed=0'
    echo "cd '$tmp/clone'"
    n=0
    while IFS= read -r command; do
        n=$((n + 1))
        case $command in
        *"burnhost window"*) continue ;;
        *"burnhost cmd"*) want=1 ;;
        *) want=0 ;;
        esac
        echo "echo \">>> \$(sed -n ${n}p '$tmp/commands.txt')\""
        printf '%s\n' "$command"
        echo "code=\$?; [ \$code -eq $want ] || { echo \"FAILED: exit status \$code, not $want\"; failed=1; }"
        # What step 1.2 leaves in the settings once the examples are copied: Simulation.
        case $command in
        "cp -r examples"*)
            echo 'mkdir -p "$HOME/.config/Benchline"'
            echo "printf '[connect]\\nmode=SIMULATION\\n' >\"\$HOME/.config/Benchline/Benchline.INI\""
            ;;
        esac
    done <"$tmp/commands.txt"
    echo 'exit $failed'
} >"$script"

code=0
env -u QXBIN -u QXCFG -u QXLIB -u QXINCLUDE -u QXDES -u QXDOC -u XDG_CONFIG_HOME -u QXVTAP -u QXVWRITER \
    HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" TMPDIR="$tmp/tmp" QXMSGBOX=log QT_QPA_PLATFORM=offscreen \
    sh "$script" </dev/null >"$tmp/tour.log" 2>&1 || code=$?

why=
[ "$code" -eq 0 ] || why="a command ended with another status"
# What the tour says its commands leave: the logs of the builds, the adapter's and the writer's memories.
log_text() { iconv -f UTF-16 -t UTF-8 "$1" 2>/dev/null || true; }
log_text "$tmp/t/build.log" | grep -q "Total 0 error(s)" || why="$why; the shell build's log has no success"
log_text "$tmp/t/dl.log" | grep -q "Download .*demo.TSK" || why="$why; the download's log has no Download line"
[ -s "$tmp/t/target.bin" ] || why="$why; no target memory in target.bin"
[ -s "$tmp/t/writer/writer1-chip.bin" ] || ls "$tmp/t/writer/"writer1-* >/dev/null 2>&1 ||
    why="$why; the writer kept nothing"
[ -s "$tmp/home/bench-examples/QX48R30/demo.OTP" ] || why="$why; no demo.OTP for the writer"
grep -q "MessageBox:" "$tmp/tour.log" && why="$why; a message box"
if [ -n "$why" ]; then
    echo "the README's tour failed: ${why#; }"
    cat "$tmp/tour.log"
    exit 1
fi
echo "the README's tour ran: $(grep -c '^>>> ' "$tmp/tour.log") commands"
