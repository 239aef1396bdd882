# Shared parts of the benchmark scripts (sourced, not run): the release build, gputils, the timer
# and the medians. The caller sets ROOT (the source tree), BUILD (the build folder) and TMP (its
# temporary folder) before it calls them.

# bench_gputils: installs gputils when gpasm or gplink is missing (through sudo when not root).
bench_gputils() {
    command -v gpasm >/dev/null 2>&1 && command -v gplink >/dev/null 2>&1 && return 0
    echo "== installing gputils"
    sudo=
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get install -y gputils || { $sudo apt-get update && $sudo apt-get install -y gputils; }
}

# bench_build TARGET...: a release build without sanitizers or tests in $BUILD, the one
# scripts/check-configs builds in CI; when the full build fails
# (work in progress elsewhere in the tree), only the targets named. JOBS is passed on.
bench_build() {
    echo "== building $BUILD (Release, no sanitizers, no tests)"
    mkdir -p "$ROOT/$BUILD"
    if ! (cd "$ROOT" && BUILD_DIR="$BUILD" SANITIZE=OFF BUILD_TYPE=Release TESTS=OFF scripts/build) >"$ROOT/$BUILD/bench-build.log" 2>&1; then
        echo "   full build failed (see $BUILD/bench-build.log); building $* only"
        (cd "$ROOT" && cmake --build "$BUILD" -j "${JOBS:-3}" --target "$@") >>"$ROOT/$BUILD/bench-build.log" 2>&1 || {
            tail -30 "$ROOT/$BUILD/bench-build.log"
            echo "bench: $* do not build" >&2
            exit 1
        }
    fi
}

# bench_timer: compiles $TMP/timer, which runs a program directly (no shell in between) and prints
# its wall time and peak memory.
bench_timer() {
    cat >"$TMP/timer.cpp" <<'EOF'
// timer OUT PROGRAM ARGS...: runs the program with its output to OUT; prints "nanoseconds
// kilobytes cpu-nanoseconds" (wall time, maximum resident set, user and system time of the
// program and the children it waited for); exits with the program's status.
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    long long ns = (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
    long long cpu = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000000LL +
                    (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1000LL;
    std::printf("%lld %ld %lld\n", ns, ru.ru_maxrss, cpu);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
EOF
    g++ -O2 -o "$TMP/timer" "$TMP/timer.cpp"
}

# bench_run DIR NAME COMMAND...: one run in DIR (output to $TMP/NAME.out); appends "nanoseconds
# kilobytes cpu-nanoseconds" to $TMP/NAME.times. A failing program ends the benchmark.
bench_run() {
    dir=$1
    name=$2
    shift 2
    status=0
    (cd "$dir" && "$TMP/timer" "$TMP/$name.out" "$@") >>"$TMP/$name.times" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "bench: $name exited with status $status:" >&2
        head -20 "$TMP/$name.out" >&2
        exit 1
    fi
}

# bench_median NAME: "seconds megabytes", the medians of the runs of NAME.
bench_median() {
    awk 'function sort(a, n,    i, j, v) { for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v } }
    { t[NR] = $1 + 0; m[NR] = $2 + 0 } END {
        n = NR; sort(t, n); sort(m, n); i = int((n + 1) / 2)
        printf "%.4f %.1f\n", (n % 2 ? t[i] : (t[i] + t[i + 1]) / 2) / 1e9, (n % 2 ? m[i] : (m[i] + m[i + 1]) / 2) / 1024 }' "$TMP/$1.times"
}

# bench_median_cpu NAME: the median processor time (user and system) of the runs of NAME, in
# seconds: on a shared machine the measure of a single-threaded program that the load moves least.
bench_median_cpu() {
    awk 'function sort(a, n,    i, j, v) { for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v } }
    { t[NR] = $3 + 0 } END {
        n = NR; sort(t, n); i = int((n + 1) / 2)
        printf "%.4f\n", (n % 2 ? t[i] : (t[i] + t[i + 1]) / 2) / 1e9 }' "$TMP/$1.times"
}
