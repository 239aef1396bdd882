// One HTTP or HTTPS request at a time: GET or POST with extra headers and cookies, up to three
// attempts, the response headers, status, body and its text, a few header values picked out by
// small patterns, and the body saved to a file. The server's certificate is always checked;
// nothing received is ever run from here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace controls {

// Told how a transfer goes; false stops it.
class WinHttpClientInterface {
public:
    virtual ~WinHttpClientInterface() = default;
    virtual bool OnProgress(double percent, uint32_t totalBytes, uint32_t receivedBytes) = 0;
};

// The session's own error codes (the others are the transfer library's).
inline constexpr uint32_t kHttpErrorNoUrl = 3;
inline constexpr uint32_t kHttpErrorTruncatedPage = 13;
inline constexpr uint32_t kHttpErrorBadVerb = 87;

class HttpSession {
public:
    explicit HttpSession(std::string url);
    HttpSession(HttpSession&&) = default;

    // True when a response was received and read, whatever its status.
    bool Send(const std::string& verb);
    // Writes the raw body (created or truncated); false without a body or when it cannot be
    // written.
    bool SaveBody(const std::string& path) const;

    // Before Send.
    std::function<void(double percent)> progressFunction;
    WinHttpClientInterface* progress = nullptr;
    std::string requestCookies;
    std::string extraHeaders;  // lines separated by CR LF
    std::string proxy, proxyUserName, proxyPassword;
    std::string userAgent = "WinHttpClient";
    bool charsetFixed = false;
    uint32_t resolveTimeoutMs = 0, connectTimeoutMs = 60000, sendTimeoutMs = 30000, receiveTimeoutMs = 30000;
    // Certificates to trust besides the system's (empty: the system's alone).
    std::string caFile;

    // After Send.
    const std::string& Url() const { return url_; }
    std::string hostName;
    std::string responseHeaders;  // every header line, each ending in CR LF
    std::u16string responseText;
    std::string charset;
    std::string body;
    uint32_t contentLength = 0;
    std::string responseCookies;
    uint32_t lastError = 0;
    std::string statusCode;  // "200", "404" ...
    // Why the last attempt failed, in the transfer library's words.
    std::string errorText;

private:
    // 1 read, 0 failed (another attempt may follow), -1 stopped by the caller.
    int Attempt(bool get, bool& allocationFailed);
    std::string url_;
};

// Every captured text of the pattern in the content, each once (compared without case); false
// for an invalid pattern or empty content. Patterns: literals, [...] classes, + * and +?, . any
// character, {...} the captured part, \b a blank, \n a line end.
bool CollectPatternMatches(const std::string& pattern, const std::string& content, std::vector<std::string>& matches);

// The text without the leading and trailing characters of the set.
std::string TrimChars(const std::string& set, const std::string& text);

} // namespace controls
