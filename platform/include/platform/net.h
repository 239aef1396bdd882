// Downloads over HTTP(S) and FTP, in place of the platform's internet functions. Certificates are
// always checked; only http, https, ftp and ftps are spoken; nothing fetched is ever run from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct FetchOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 60000;
    size_t maxBytes = 64u << 20;  // a larger answer is a failure, not a truncated success
    std::string userAgent = "Benchline";
    // The account an FTP server is logged in with (none: anonymous).
    std::string user, password;
    // Told the bytes received so far after each piece; false cancels the transfer.
    std::function<bool(size_t received)> onProgress;
    // Asked often while the transfer runs, also while it only waits for the server (at least about
    // once a second); true cancels, so a caller that goes away need not wait out the time-outs.
    std::function<bool()> stop;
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

// One entry of an FTP directory listing.
struct FtpEntry {
    std::string name;
    uint64_t size = 0;
    bool directory = false;
};
// One line of a LIST answer, in the Unix form ("-rw-r--r-- 1 owner group 1234 Dec 29 03:00 name")
// or the DOS one ("12-29-26  03:00AM  1234 name", "<DIR>" for a folder); nullopt for a line that
// is neither ("total 12", blank) or names "." or "..".
std::optional<FtpEntry> ParseFtpListLine(std::string_view line);

struct FtpListing {
    bool ok = false;
    std::vector<FtpEntry> entries;
    std::string error;
};
// The entries of the folder an ftp:// or ftps:// address ending in "/" names.
FtpListing ListFtpFolder(const std::string& url, const FetchOptions& options = {});

} // namespace plat
