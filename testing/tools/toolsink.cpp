// toolsink: a receiving window for tests of the tool progress channel.
//
//   toolsink [--out=FILE] [--answer=N] [--count=N] [--until-end] [--idle-ms=N] [TITLE]
//
// Creates a channel window of class "BlToolSink" with the title (default "toolsink"), writes its
// handle as 8 hexadecimal digits and a line feed to standard output at once, then records every
// message it gets, one line each:
//   msg=<n> wParam=<8 hex> dwData=<8 hex> cbData=<n> bytes=<hex pairs>
// to standard output (flushed per line) or, with --out=, into that file when it ends (written
// whole or not at all). Every sent message is answered with 1, or N from --answer= (decimal or
// 0x hexadecimal). It ends after --count=N messages, after an end message (kind 0x8000) with
// --until-end, or after --idle-ms=N without messages (default 30000, so that a forgotten sink
// never lingers).
//
// Exit codes: 0 it ended by one of its rules; 2 bad arguments; 3 no window could be made;
// 4 the --out file could not be written.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/window.h"
#include "toolchan/toolchan.h"

namespace {

using Clock = std::chrono::steady_clock;

bool ParseNumber(std::string_view text, unsigned long max, unsigned long* out) {
    if (text.empty()) return false;
    std::string s(text);
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || s[0] == '-' || v > max) return false;
    *out = v;
    return true;
}

int Usage(const char* why) {
    std::fprintf(stderr, "toolsink: %s\n"
                 "usage: toolsink [--out=FILE] [--answer=N] [--count=N] [--until-end] [--idle-ms=N] [TITLE]\n",
                 why);
    return 2;
}

std::string Record(const plat::WindowMessage& m) {
    static const char* kHex = "0123456789abcdef";
    char head[96];
    std::snprintf(head, sizeof head, "msg=%u wParam=%08x dwData=%08x cbData=%zu bytes=", m.message, m.wParam,
                  m.lParam, m.data.size());
    std::string line = head;
    for (unsigned char c : m.data) {
        line.push_back(kHex[c >> 4]);
        line.push_back(kHex[c & 15]);
    }
    line.push_back('\n');
    return line;
}

} // namespace

int main(int argc, char** argv) {
    std::string out, title = "toolsink";
    unsigned long answer = 1, count = 0, idleMs = 30000;
    bool untilEnd = false, haveTitle = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.rfind("--out=", 0) == 0) {
            out = std::string(a.substr(6));
            if (out.empty()) return Usage("--out= needs a file name");
        } else if (a.rfind("--answer=", 0) == 0) {
            if (!ParseNumber(a.substr(9), 0xFFFFFFFFul, &answer)) return Usage("bad --answer=");
        } else if (a.rfind("--count=", 0) == 0) {
            if (!ParseNumber(a.substr(8), 0x7FFFFFFFul, &count) || count == 0) return Usage("bad --count=");
        } else if (a.rfind("--idle-ms=", 0) == 0) {
            if (!ParseNumber(a.substr(10), 0x7FFFFFFFul, &idleMs)) return Usage("bad --idle-ms=");
        } else if (a == "--until-end") {
            untilEnd = true;
        } else if (a.rfind("--", 0) == 0 || haveTitle) {
            return Usage("unknown argument");
        } else {
            title = std::string(a);
            haveTitle = true;
        }
    }

    std::string recorded;
    unsigned long got = 0;
    bool sawEnd = false;
    plat::Hwnd hwnd = plat::CreateChannelWindow("BlToolSink", title, [&](plat::Hwnd, const plat::WindowMessage& m) {
        std::string line = Record(m);
        if (out.empty()) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        } else {
            recorded += line;
        }
        ++got;
        if (m.message == plat::WM_COPYDATA && toolchan::KindOf(m.dwData()) == toolchan::kKindEnd) sawEnd = true;
        return static_cast<uint32_t>(answer);
    });
    if (!hwnd) {
        std::fprintf(stderr, "toolsink: cannot create the window\n");
        return 3;
    }
    std::printf("%08x\n", hwnd);
    std::fflush(stdout);

    auto lastMessage = Clock::now();
    for (;;) {
        if (count > 0 && got >= count) break;
        if (untilEnd && sawEnd) break;
        auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastMessage).count();
        if (idle >= static_cast<long long>(idleMs)) break;
        long long wait = static_cast<long long>(idleMs) - idle;
        if (wait > 100) wait = 100;
        if (plat::PumpMessages(static_cast<int>(wait)) > 0) lastMessage = Clock::now();
    }
    plat::DestroyChannelWindow(hwnd);

    if (!out.empty() && !plat::WriteFileAtomic(out, recorded)) {
        std::fprintf(stderr, "toolsink: cannot write %s\n", out.c_str());
        return 4;
    }
    return 0;
}
