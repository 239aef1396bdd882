#include "programming/cmdlog.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace burnseq {

namespace {

std::string TimeLine() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    char b[96];
    std::snprintf(b, sizeof b, "# Time: %d/%d/%d %d:%d:%d:%d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return b;
}

} // namespace

std::string CommandLog::DefaultPath() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.local/share";
    } else {
        return {};
    }
    std::string dir = base;
    // Every missing level is made; one that cannot be made leaves the path as far as it got.
    for (const char* level : {"Varnel", "Corvane"}) {
        const std::string next = dir + "/" + level;
        std::error_code ec;
        std::filesystem::create_directories(next, ec);
        if (!std::filesystem::is_directory(next, ec)) break;
        dir = next;
    }
    return dir + "/UsbCmdLog.TXT";
}

void CommandLog::SetPath(std::string path) {
    std::lock_guard<std::mutex> g(lock_);
    path_ = std::move(path);
}

std::string CommandLog::path() const {
    std::lock_guard<std::mutex> g(lock_);
    return path_;
}

bool CommandLog::Dumpable(uint8_t kind) {
    switch (kind) {
    case 0: case 1: case 17: case 24: case 25:  // the programming image with its protection codes
    case 23:                                    // encrypt data
    case 253:                                   // the security block
        return false;
    default: return true;
    }
}

std::string CommandLog::Dump(const uint8_t* data, size_t size) {
    std::string out = "  Data:";
    char b[8];
    for (size_t i = 0; i < size; ++i) {
        if (i % 16 == 0) out += "\n  ";
        std::snprintf(b, sizeof b, "%2.2X ", data[i]);
        out += b;
    }
    return out;
}

void CommandLog::Append(const std::string& text) {
    std::lock_guard<std::mutex> g(lock_);
    if (path_.empty()) return;
    struct stat st{};
    if (::stat(path_.c_str(), &st) == 0 && uint64_t(st.st_size) > kMaxSize) std::remove(path_.c_str());
    FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) return;
    // The log is a text file of the writer's tools: CR LF line ends. Written in pieces of 4 KB.
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    for (size_t at = 0; at < crlf.size(); at += 4096)
        std::fwrite(crlf.data() + at, 1, std::min<size_t>(4096, crlf.size() - at), f);
    std::fclose(f);
}

void CommandLog::Before(const std::string& name, const std::string& parameters, const uint8_t* data, size_t size) {
    std::string r = TimeLine() + "- Command Name: " + name + "\n";
    const bool dump = data != nullptr;
    if (!parameters.empty() || dump) r += "- Command Parameter\n" + parameters;
    if (dump) r += Dump(data, size);
    r += "\n\n";
    Append(r);
}

void CommandLog::After(const std::string& name, uint32_t result, const std::string& other, const uint8_t* data,
                       size_t size) {
    char b[160];
    std::snprintf(b, sizeof b, "  %s Return: %XH\n", name.c_str(), result);
    std::string r = TimeLine() + b;
    if (!other.empty()) r += "  Other Return Value:\n" + other;
    if (data) r += Dump(data, size);
    r += "\n\n";
    Append(r);
}

} // namespace burnseq
