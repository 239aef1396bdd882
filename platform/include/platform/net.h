// Downloads over HTTP(S) and FTP, in place of the platform's internet functions. Certificates are
// always checked; only http, https, ftp and ftps are spoken; nothing fetched is ever run from here.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

struct FetchOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
    size_t maxBytes = 64u << 20;  // a larger answer is a failure, not a truncated success
    std::string userAgent = "Benchline";
};

struct FetchResult {
    bool ok = false;       // transfer completed and, for HTTP, the status was 2xx
    long status = 0;       // HTTP status, or the FTP reply code
    std::string body;
    std::string error;     // why it failed, in plain words
};

FetchResult Fetch(const std::string& url, const FetchOptions& options = {});

// Fetches into a file through a temporary file and a rename: a failed transfer leaves no file.
FetchResult FetchToFile(const std::string& url, const std::string& path, const FetchOptions& options = {});

} // namespace plat
