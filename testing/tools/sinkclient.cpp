#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "testing/toolsink.h"

namespace bltest {

namespace {

using Clock = std::chrono::steady_clock;

std::string TestDir() {
#ifdef BL_TEST_DIR
    return BL_TEST_DIR;
#else
    const char* d = std::getenv("BL_TEST_DIR");
    return d ? d : "build/tests";
#endif
}

int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadHex32(std::string_view s, uint32_t* out) {
    if (s.empty() || s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = HexValue(c);
        if (d < 0) return false;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

bool ReadDec32(std::string_view s, uint32_t* out) {
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// The value of "name=" as the next blank-separated field of `rest`, which moves past it.
bool Field(std::string_view* rest, std::string_view name, std::string_view* value) {
    if (rest->substr(0, name.size()) != name) return false;
    size_t end = rest->find(' ');
    *value = rest->substr(name.size(), end == std::string_view::npos ? std::string_view::npos : end - name.size());
    *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
    return true;
}

} // namespace

std::string ToolSinkPath() { return TestDir() + "/toolsink"; }
std::string FakeToolPath() { return TestDir() + "/faketool"; }

std::optional<SinkRecord> ParseSinkLine(std::string_view line) {
    SinkRecord r;
    r.line = std::string(line);
    std::string_view rest = line, v;
    if (!Field(&rest, "msg=", &v) || !ReadDec32(v, &r.msg)) return std::nullopt;
    if (!Field(&rest, "wParam=", &v) || !ReadHex32(v, &r.wParam)) return std::nullopt;
    if (!Field(&rest, "dwData=", &v) || !ReadHex32(v, &r.dwData)) return std::nullopt;
    if (!Field(&rest, "cbData=", &v) || !ReadDec32(v, &r.cbData)) return std::nullopt;
    if (!Field(&rest, "bytes=", &v) || !rest.empty() || v.size() % 2 != 0) return std::nullopt;
    for (size_t i = 0; i < v.size(); i += 2) {
        int hi = HexValue(v[i]), lo = HexValue(v[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        r.bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    if (r.bytes.size() != r.cbData) return std::nullopt;
    return r;
}

bool ToolSink::Start(const ToolSinkOptions& o) {
    std::vector<std::string> argv{ToolSinkPath(), "--idle-ms=" + std::to_string(o.idleMs),
                                  "--answer=" + std::to_string(o.answer)};
    if (o.count > 0) argv.push_back("--count=" + std::to_string(o.count));
    if (o.untilEnd) argv.push_back("--until-end");
    argv.push_back(o.title);
    plat::SpawnOptions spawn;
    spawn.mergeStderr = false;  // standard output holds nothing but the handle and the records
    if (!process_.Start(argv, spawn)) {
        error_ = "toolsink did not start: " + process_.error();
        return false;
    }
    auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        size_t nl = out_.find('\n');
        if (nl != std::string::npos) {
            uint32_t h = 0;
            if (nl != 8 || !ReadHex32(std::string_view(out_).substr(0, 8), &h) || h == 0) {
                error_ = "toolsink gave no handle: " + out_.substr(0, nl);
                return false;
            }
            hwnd_ = h;
            out_.erase(0, nl + 1);
            return true;
        }
        plat::ReadResult r = process_.ReadSome(plat::Process::kMaxRead, MsLeft(deadline));
        if (r.status == plat::ReadStatus::Data) {
            if (r.stream == 1) out_ += r.data;
            else error_ += r.data;
            continue;
        }
        error_ = "toolsink ended or stalled before its handle (exit " + std::to_string(process_.exitCode()) +
                 "): " + error_;
        return false;
    }
}

std::string ToolSink::HideArg() const {
    char b[32];
    std::snprintf(b, sizeof b, "/HIDE=%08x", hwnd_);
    return b;
}

std::vector<SinkRecord> ToolSink::Finish(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (process_.started()) {
        plat::ReadResult r = process_.ReadSome(plat::Process::kMaxRead, MsLeft(deadline));
        if (r.status == plat::ReadStatus::Data) {
            if (r.stream == 1) out_ += r.data;
            else error_ += r.data;
            continue;
        }
        if (r.status == plat::ReadStatus::Timeout) {
            timedOut_ = true;
            process_.Kill();
        }
        break;
    }
    process_.Wait(-1);
    std::vector<SinkRecord> records;
    size_t pos = 0;
    while (pos < out_.size()) {
        size_t nl = out_.find('\n', pos);
        if (nl == std::string::npos) break;  // a line cut off by a kill
        if (auto r = ParseSinkLine(std::string_view(out_).substr(pos, nl - pos))) records.push_back(std::move(*r));
        pos = nl + 1;
    }
    out_.erase(0, pos);
    return records;
}

plat::RunResult RunFakeTool(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& env, int timeoutMs) {
    std::vector<std::string> argv{FakeToolPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    plat::RunOptions options;
    options.spawn.mergeStderr = false;
    options.spawn.env = env;
    options.timeoutMs = timeoutMs;
    return plat::Run(argv, options);
}

} // namespace bltest
