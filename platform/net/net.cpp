/*
 * Downloads a URL into memory through libcurl, and builds FTP folder listings and downloads to a
 * file on top of that. Fetch does the transfer: libcurl calls OnData and OnTick, which share one
 * Sink with it and note there why they ended the transfer. ListFtpFolder passes the fetched body
 * line by line to ParseFtpListLine, while FetchToFile writes it out after a successful fetch.
 */
#include "platform/net.h"

#include "curlapi.h"


#include "platform/fs.h"

namespace plat {

namespace {

// State shared between Fetch and its callbacks. It points into the result and the options, so it
// is valid only while that Fetch call runs.
struct Sink {
    std::string* body;
    size_t max;
    const std::function<bool(size_t)>* progress = nullptr;
    const std::function<bool()>* stop = nullptr;
    bool overflow = false, cancelled = false;
};

size_t OnData(char* p, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t bytes = size * n;
    // Checked before appending, so the body never grows past the limit; reaching it exactly is
    // still allowed.
    if (s->body->size() + bytes > s->max) {
        s->overflow = true;
        return 0;  // aborts the transfer
    }
    s->body->append(p, bytes);
    if (s->progress && *s->progress && !(*s->progress)(s->body->size())) {
        s->cancelled = true;
        return 0;
    }
    return bytes;
}

// Lets a transfer be stopped while no data arrives, when OnData is not called.
int OnTick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<Sink*>(user);
    if (s->stop && *s->stop && (*s->stop)()) {
        s->cancelled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

} // namespace

FetchResult Fetch(const std::string& url, const FetchOptions& options) {
    FetchResult r;
    if (!curl::Load(&r.error)) return r;
    CURL* c = curl::easy_init();
    if (!c) {
        r.error = "Cannot start the transfer.";
        return r;
    }
    Sink sink{&r.body, options.maxBytes, &options.onProgress, &options.stop};
    // libcurl writes its message here during the transfer, so the buffer has to outlive the
    // handle.
    char err[CURL_ERROR_SIZE] = {};
    curl::easy_setopt(c, CURLOPT_URL, url.c_str());
    curl::easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl::easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl::easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl::easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl::easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl::easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl::easy_setopt(c, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl::easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl::easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl::easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl::easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    if (options.stop) {
        curl::easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnTick);
        curl::easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
        // libcurl leaves its progress callback off by default; without this line OnTick would not
        // be called.
        curl::easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (!options.user.empty()) {
        curl::easy_setopt(c, CURLOPT_USERNAME, options.user.c_str());
        curl::easy_setopt(c, CURLOPT_PASSWORD, options.password.c_str());
    }
    CURLcode rc = curl::easy_perform(c);
    // Has to come before the cleanup, which ends the handle's life.
    curl::easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl::easy_cleanup(c);
    // A callback that aborts also makes libcurl report an error, so the two flags are looked at
    // before `rc`; otherwise the caller would get a general write or abort message.
    if (sink.overflow) {
        r.error = "The answer is larger than allowed.";
        r.body.clear();
        return r;
    }
    if (sink.cancelled) {
        r.error = "The transfer was cancelled.";
        r.body.clear();
        return r;
    }
    if (rc != CURLE_OK) {
        r.error = err[0] ? err : curl::easy_strerror(rc);
        r.body.clear();
        return r;
    }
    // The prefix covers https too. For FTP the finished transfer is enough, as its reply codes are
    // not judged by the 200 to 299 range.
    bool http = url.rfind("http", 0) == 0;
    r.ok = !http || (r.status >= 200 && r.status < 300);
    if (!r.ok) r.error = "The server answered " + std::to_string(r.status) + ".";
    return r;
}

// Reads two layouts, told apart by the first character. A digit means three fields before the
// name, the third being a size or <DIR>; otherwise a type letter starts eight fields with the size
// in the fifth. Other lines, such as a "total 12" heading, give nullopt.
std::optional<FtpEntry> ParseFtpListLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // The fields before the name, each ended by blanks; the name is the rest of the line.
    auto fields = [&](size_t count, std::vector<std::string_view>* out) -> std::string_view {
        size_t at = 0;
        for (size_t i = 0; i < count; ++i) {
            while (at < line.size() && line[at] == ' ') ++at;
            const size_t start = at;
            while (at < line.size() && line[at] != ' ') ++at;
            // Running out of fields leaves `out` short, which the callers detect by its size.
            if (start == at) return {};
            out->push_back(line.substr(start, at - start));
        }
        while (at < line.size() && line[at] == ' ') ++at;
        return line.substr(at);
    };
    auto number = [](std::string_view t, uint64_t* v) {
        // Nineteen digits always fit into 64 bits, so the sum below cannot overflow.
        if (t.empty() || t.size() > 19) return false;
        *v = 0;
        for (char ch : t) {
            if (ch < '0' || ch > '9') return false;
            *v = *v * 10 + uint64_t(ch - '0');
        }
        return true;
    };
    FtpEntry e;
    std::vector<std::string_view> f;
    if (line.empty()) return std::nullopt;
    if (line[0] >= '0' && line[0] <= '9') {
        const std::string_view name = fields(3, &f);
        if (f.size() != 3 || name.empty()) return std::nullopt;
        e.directory = f[2] == "<DIR>";
        if (!e.directory && !number(f[2], &e.size)) return std::nullopt;
        e.name = std::string(name);
    } else {
        if (line.size() < 10 || std::string_view("-dl").find(line[0]) == std::string_view::npos) return std::nullopt;
        const std::string_view name = fields(8, &f);
        if (f.size() != 8 || name.empty() || !number(f[4], &e.size)) return std::nullopt;
        e.directory = line[0] == 'd';
        // A link is named "name -> target".
        const size_t arrow = line[0] == 'l' ? name.find(" -> ") : std::string_view::npos;
        // Without an arrow the position is npos and the whole name is kept; "a -> b" on a link
        // gives "a".
        e.name = std::string(name.substr(0, arrow));
    }
    if (e.name == "." || e.name == "..") return std::nullopt;
    return e;
}

FtpListing ListFtpFolder(const std::string& url, const FetchOptions& options) {
    FtpListing out;
    if (url.rfind("ftp://", 0) != 0 && url.rfind("ftps://", 0) != 0) {
        out.error = "Not an FTP address: " + url;
        return out;
    }
    // libcurl lists a folder only when an FTP URL ends in a slash; without it the path would be
    // fetched as a file.
    const FetchResult r = Fetch(url.back() == '/' ? url : url + "/", options);
    if (!r.ok) {
        out.error = r.error;
        return out;
    }
    size_t at = 0;
    while (at < r.body.size()) {
        size_t end = r.body.find('\n', at);
        if (end == std::string::npos) end = r.body.size();
        // Lines that are no entry are skipped, so an empty folder is a success with no entries.
        if (auto e = ParseFtpListLine(std::string_view(r.body).substr(at, end - at))) out.entries.push_back(*e);
        at = end + 1;
    }
    out.ok = true;
    return out;
}

// The file is written only after the whole body has arrived, so a failed transfer leaves `path`
// untouched.
FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchOptions& options) {
    FetchResult r = Fetch(url, options);
    if (r.ok && !WriteFileAtomic(path, r.body)) {
        r.ok = false;
        r.error = "Cannot write " + path + ".";
    }
    return r;
}

} // namespace plat
