#include "platform/net.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/fs.h"

namespace plat {

namespace {

struct Sink {
    std::string* body;
    size_t max;
    bool overflow = false;
};

size_t OnData(char* p, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t bytes = size * n;
    if (s->body->size() + bytes > s->max) {
        s->overflow = true;
        return 0;  // aborts the transfer
    }
    s->body->append(p, bytes);
    return bytes;
}

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

FetchResult Fetch(const std::string& url, const FetchOptions& options) {
    InitOnce();
    FetchResult r;
    CURL* c = curl_easy_init();
    if (!c) {
        r.error = "Cannot start the transfer.";
        return r;
    }
    Sink sink{&r.body, options.maxBytes};
    char err[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp,ftps");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(c);
    if (sink.overflow) {
        r.error = "The answer is larger than allowed.";
        r.body.clear();
        return r;
    }
    if (rc != CURLE_OK) {
        r.error = err[0] ? err : curl_easy_strerror(rc);
        r.body.clear();
        return r;
    }
    bool http = url.rfind("http", 0) == 0;
    r.ok = !http || (r.status >= 200 && r.status < 300);
    if (!r.ok) r.error = "The server answered " + std::to_string(r.status) + ".";
    return r;
}

FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchOptions& options) {
    FetchResult r = Fetch(url, options);
    if (r.ok && !WriteFileAtomic(path, r.body)) {
        r.ok = false;
        r.error = "Cannot write " + path + ".";
    }
    return r;
}

} // namespace plat
