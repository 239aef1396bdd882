/*
 * Gives the process one scratch folder, silences its output and cuts inputs into parts. The folder
 * is made on first request, so file writing and output redirection can come in either order. Part
 * splits text at a separator, while Pieces splits by length bytes and NextPiece feeds the results
 * to reads one at a time.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/msgbox.h"

namespace fuzz {

namespace {

std::string MakeScratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/blfuzz.XXXXXX";
    // mkdtemp fills in the X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        std::perror("fuzz: scratch folder");
        std::abort();
    }
    // The exit handler cannot capture, so the path is static. Being built before the atexit call,
    // it is destroyed only after the handler has run.
    static std::string keep = pattern;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(keep, ec);
    });
    return pattern;
}

} // namespace

const std::string& ScratchDir() {
    static const std::string dir = MakeScratch();
    return dir;
}

std::string WriteScratch(std::string_view name, std::string_view bytes) {
    // A subfolder in the name must exist already, since ofstream creates no folders.
    std::string path = ScratchDir() + "/" + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadSource(std::string_view relative) {
    std::ifstream in(std::string(BL_SOURCE_DIR "/") + std::string(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void QuietOutput() {
    // Buffered text has to leave before descriptor 1 points elsewhere.
    std::fflush(stdout);
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    std::string home = ScratchDir() + "/home";
    std::filesystem::create_directories(home + "/run");
    // The XDG runtime folder must be open to its owner alone, and create_directories follows the
    // umask.
    chmod((home + "/run").c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv("QXMSGBOX", "log", 1);
    // Message boxes take their default answer and show nothing.
    plat::SetCommandLineLog([](std::string_view) {});
}

std::string_view Part(std::string_view input, size_t index, std::string_view separator) {
    for (size_t i = 0; i < index; ++i) {
        size_t at = input.find(separator);
        if (at == std::string_view::npos)
            return {};
        input.remove_prefix(at + separator.size());
    }
    // Without a further separator find gives npos, and substr takes the rest.
    return input.substr(0, input.find(separator));
}

} // namespace fuzz

namespace fuzz {

std::deque<std::string> Pieces(std::string_view bytes) {
    std::deque<std::string> out;
    for (size_t at = 0; at < bytes.size();) {
        size_t n = static_cast<uint8_t>(bytes[at++]);
        // substr clamps the length, so a length byte of 3 followed by "ab" gives "ab". A length
        // byte at the very end gives an empty piece.
        out.emplace_back(bytes.substr(at, n));
        at += n;
    }
    return out;
}

// An empty piece is used up and zeroes the buffer but returns false, so one read can fail and the
// next succeed. Bytes beyond n are dropped.
bool NextPiece(std::deque<std::string>& pieces, uint8_t* out, size_t n) {
    if (pieces.empty()) return false;
    std::string r = std::move(pieces.front());
    pieces.pop_front();
    for (size_t i = 0; i < n; ++i) out[i] = i < r.size() ? uint8_t(r[i]) : 0;
    return !r.empty();
}

} // namespace fuzz
