/*
 * Sends a GET or an empty POST over HTTP with libcurl and leaves the answer in the session's
 * public fields. Send checks the address and verb, then runs Attempt up to three times. During a
 * transfer libcurl calls OnHeader and OnBody, which gather the data in one Transfer and report
 * progress; Attempt then copies the result out and decodes the text. Header values are picked out
 * by a small backtracking pattern matcher, which CollectPatternMatches also offers to callers.
 */
#include "controls/httpsession.h"

#include "curlapi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <cstdint>

#include "controls/litehtml.h"

namespace controls {

namespace curl = plat::curl;

namespace {

// State of a single attempt. It lives on Attempt's stack and reaches both callbacks as their user
// pointer, so it must outlast easy_perform. The two flags tell Attempt why OnBody broke off, since
// libcurl itself reports just a write error.
struct Transfer {
    HttpSession* session;
    std::string headers;
    std::string body;
    bool stopped = false;
    bool allocationFailed = false;
};

// Progress with the bytes received so far; false when the caller asks to stop.
bool Report(HttpSession& s, size_t received) {
    const uint32_t total = s.contentLength;
    // Without a known length there is no percentage, so neither listener is called and the caller
    // gets no chance to stop. With a length of 10240, 2560 received bytes report 25 percent.
    if (total == 0) return true;
    const double percent = double(received) * 100.0 / double(total);
    if (s.progressFunction) s.progressFunction(percent);
    if (s.progress) return s.progress->OnProgress(percent, total, uint32_t(received));
    return true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    // A new status line (after a redirect or an interim answer) starts the headers again.
    if (line.rfind("HTTP/", 0) == 0) t->headers.clear();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // The blank line that closes the headers is dropped, and the others are stored with a uniform
    // line end that the cookie pattern relies on.
    if (!line.empty()) t->headers += line + "\r\n";
    return size * count;
}

// Takes charset, length and cookies from the collected headers. A charset fixed by the caller is
// left alone; length and cookies are reset first, so values from an earlier answer do not linger.
void ReadHeaderValues(HttpSession& s, const std::string& headers) {
    std::vector<std::string> found;
    if (!s.charsetFixed && CollectPatternMatches("charset={[A-Za-z0-9\\-_]+}", headers, found) && !found.empty())
        s.charset = found.front();
    s.contentLength = 0;
    if (CollectPatternMatches("Content-Length: {[0-9]+}", headers, found) && !found.empty())
        s.contentLength = uint32_t(std::strtoul(found.front().c_str(), nullptr, 10));
    s.responseCookies.clear();
    // The lazy capture stops at the first line end. "Set-Cookie: a=1" and "Set-Cookie: b=2" on two
    // lines yield "a=1; b=2;". Repeated values are joined once, because the collector drops
    // duplicates.
    if (CollectPatternMatches("Set-Cookie:\\b*{.+?}\\n", headers, found) && !found.empty()) {
        std::string joined;
        for (const std::string& c : found) joined += (joined.empty() ? "" : "; ") + c;
        joined = TrimChars(" \t", joined);
        if (!joined.empty() && joined.back() != ';') joined += ';';
        s.responseCookies = joined;
    }
}

// Receives one piece of the body. Returning a count other than the one delivered makes libcurl
// abort, which is how a stop request or a failed allocation ends the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    HttpSession& s = *t->session;
    // The headers are complete once body data arrives, so the length is read here, before the
    // first progress report needs it.
    if (t->body.empty() && s.contentLength == 0) ReadHeaderValues(s, t->headers);
    if (!Report(s, t->body.size())) {
        t->stopped = true;
        return 0;
    }
    const size_t bytes = size * count;
    try {
        // The buffer doubles from 10240 bytes until it holds the data and a closing zero.
        if (t->body.capacity() < 10240) t->body.reserve(10240);
        // With a capacity of 10240, 10000 bytes held and 16000 arriving, 26001 are needed, so the
        // capacity goes to 20480 and then 40960.
        size_t capacity = t->body.capacity();
        while (capacity < t->body.size() + bytes + 1) capacity *= 2;
        t->body.reserve(capacity);
        t->body.append(data, bytes);
    } catch (const std::bad_alloc&) {
        // The exception is turned into a flag here because it must not unwind through libcurl's C
        // code.
        t->allocationFailed = true;
        return 0;
    }
    return bytes;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// A header pattern, compiled: atoms with their repetition, and the atoms the capture spans.
struct Atom {
    // A blank is a space or a tab. A line end is a line feed, a carriage return, or the two as a
    // pair.
    enum Kind { kLiteral, kClass, kAny, kBlank, kLineEnd } kind = kLiteral;
    char literal = 0;
    bool negated = false;
    // Inclusive ranges; a single character c is stored as {c, c}.
    std::vector<std::pair<char, char>> ranges;
    int repeat = 0;  // 0 once, 1 one or more, 2 any number
    bool lazy = false;
};

struct Pattern {
    std::vector<Atom> atoms;
    // Atom indexes, with the end exclusive; SIZE_MAX means the pattern has no braces. For
    // "charset={[A-Z]+}" they are 8 and 9, as eight literals come before the class.
    size_t captureFirst = SIZE_MAX, captureEnd = SIZE_MAX;
};

// Turns the pattern text into atoms. Anything malformed gives nullopt: a second or unclosed group,
// a repetition with nothing to repeat, an unfinished class or escape, or a range that runs
// backwards.
std::optional<Pattern> CompilePattern(const std::string& p) {
    Pattern out;
    bool open = false, closed = false;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '{') {
            if (open || closed) return std::nullopt;
            open = true;
            out.captureFirst = out.atoms.size();
            continue;
        }
        if (c == '}') {
            if (!open) return std::nullopt;
            open = false;
            closed = true;
            out.captureEnd = out.atoms.size();
            continue;
        }
        if (c == '+' || c == '*') {
            // A repetition belongs to the single atom just before it, so "a++", "{a}+" and "a{+"
            // are all refused.
            if (out.atoms.empty() || out.atoms.back().repeat || out.captureEnd == out.atoms.size() ||
                out.captureFirst == out.atoms.size())
                return std::nullopt;
            out.atoms.back().repeat = c == '+' ? 1 : 2;
            // A question mark means lazy only right after + or *; anywhere else outside a class it
            // is a plain character.
            if (i + 1 < p.size() && p[i + 1] == '?') {
                out.atoms.back().lazy = true;
                ++i;
            }
            continue;
        }
        Atom a;
        if (c == '.') {
            a.kind = Atom::kAny;
        } else if (c == '\\') {
            if (++i >= p.size()) return std::nullopt;
            if (p[i] == 'b') a.kind = Atom::kBlank;
            else if (p[i] == 'n') a.kind = Atom::kLineEnd;
            else a.literal = p[i];
        } else if (c == '[') {
            a.kind = Atom::kClass;
            ++i;
            if (i < p.size() && p[i] == '^') {
                a.negated = true;
                ++i;
            }
            bool ended = false;
            for (; i < p.size(); ++i) {
                // A closing bracket that comes first in the class is taken as a member, so "[]a]"
                // matches ']' or 'a'.
                if (p[i] == ']' && !a.ranges.empty()) {
                    ended = true;
                    break;
                }
                char first = p[i];
                if (first == '\\' && i + 1 < p.size()) first = p[++i];
                char last = first;
                // A dash just before the closing bracket is no range: "[a-]" stands for 'a' and
                // '-'.
                if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
                    i += 2;
                    last = p[i];
                    if (last == '\\' && i + 1 < p.size()) last = p[++i];
                    if (last < first) return std::nullopt;
                }
                a.ranges.push_back({first, last});
            }
            if (!ended) return std::nullopt;
        } else {
            a.literal = c;
        }
        out.atoms.push_back(std::move(a));
    }
    if (open) return std::nullopt;
    return out;
}

// The characters one repetition of the atom takes at the position; -1 when it does not match.
int MatchOnce(const Atom& a, const std::string& s, size_t at) {
    if (at >= s.size()) return -1;
    const char c = s[at];
    switch (a.kind) {
    case Atom::kLiteral: return c == a.literal ? 1 : -1;
    // This includes line ends, so a greedy ".+" runs on across lines.
    case Atom::kAny: return 1;
    case Atom::kBlank: return c == ' ' || c == '\t' ? 1 : -1;
    case Atom::kLineEnd:
        // A CR LF pair is taken as one unit of two characters, so a match does not end between
        // them.
        if (c == '\r') return at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
        return c == '\n' ? 1 : -1;
    case Atom::kClass: {
        bool in = false;
        for (auto [first, last] : a.ranges) in = in || (c >= first && c <= last);
        return in != a.negated ? 1 : -1;
    }
    }
    return -1;
}

struct Match {
    size_t end = 0, captureStart = 0, captureStop = 0;
};

// Matches atoms from index k on by backtracking, calling itself for the rest of the pattern. m is
// passed by value, so a branch that fails leaves no marks behind, and out is written only on
// success.
bool MatchAt(const Pattern& p, size_t k, const std::string& s, size_t at, Match m, Match& out) {
    // Both marks are set before the test for the end, because a capture may close after the last
    // atom, where k equals the atom count.
    if (k == p.captureFirst) m.captureStart = at;
    if (k == p.captureEnd) m.captureStop = at;
    if (k == p.atoms.size()) {
        m.end = at;
        out = m;
        return true;
    }
    const Atom& a = p.atoms[k];
    if (a.repeat == 0) {
        const int n = MatchOnce(a, s, at);
        return n >= 0 && MatchAt(p, k + 1, s, at + size_t(n), m, out);
    }
    if (a.lazy) {
        // The shortest repetition first.
        if (a.repeat == 2 && MatchAt(p, k + 1, s, at, m, out)) return true;
        for (size_t q = at;;) {
            const int n = MatchOnce(a, s, q);
            if (n <= 0) return false;
            q += size_t(n);
            if (MatchAt(p, k + 1, s, q, m, out)) return true;
        }
    }
    // Greedy: every possible stop is gathered, then tried from the longest back. For "a+a" on
    // "aaa" the stops are 1, 2 and 3; from 3 the last literal fails, from 2 it matches.
    std::vector<size_t> stops;
    if (a.repeat == 2) stops.push_back(at);
    for (size_t q = at;;) {
        const int n = MatchOnce(a, s, q);
        if (n <= 0) break;
        q += size_t(n);
        stops.push_back(q);
    }
    for (auto it = stops.rbegin(); it != stops.rend(); ++it)
        if (MatchAt(p, k + 1, s, *it, m, out)) return true;
    return false;
}

std::u16string BodyText(const std::string& body, const std::string& charset) {
    // Decoding as UTF-8 is tried whatever charset was announced. If it fails although the answer
    // claimed UTF-8, the text stays empty.
    if (auto utf8 = DecodeUtf8Text(body)) return *utf8;
    if (StartsWithNoCase(charset, "utf-8")) return {};
    // Not UTF-8: one character per byte.
    std::u16string out;
    // The unsigned cast keeps byte 0xE9 as U+00E9; a signed char would be sign-extended to 0xFFE9.
    for (char c : body) out += char16_t(static_cast<unsigned char>(c));
    return out;
}

} // namespace

HttpSession::HttpSession(std::string url) : url_(std::move(url)) {}

// Returns true only when an attempt completes with its whole body stored. A missing address, an
// unsupported verb or an unavailable libcurl is refused up front with lastError set.
bool HttpSession::Send(const std::string& verb) {
    if (url_.empty()) {
        lastError = kHttpErrorNoUrl;
        return false;
    }
    const bool get = StartsWithNoCase(verb, "get") && verb.size() == 3;
    const bool post = StartsWithNoCase(verb, "post") && verb.size() == 4;
    if (!get && !post) {
        lastError = kHttpErrorBadVerb;
        return false;
    }
    if (!curl::Load()) {
        lastError = CURLE_FAILED_INIT;
        return false;
    }
    // Parsing here only fills hostName, cut to 259 characters. If it fails, the old name stays and
    // the request is still tried.
    if (CURLU* u = curl::url()) {
        char* host = nullptr;
        if (curl::url_set(u, CURLUPART_URL, url_.c_str(), 0) == CURLUE_OK && curl::url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            hostName = std::string(host).substr(0, 259);
        curl::free(host);
        curl::url_cleanup(u);
    }
    bool allocationFailed = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int result = Attempt(get, allocationFailed);
        // Zero asks for another try, while 1 and -1 are final. An attempt that ran out of memory
        // returns 1 with the part it got, so the flag is needed to turn that into failure.
        if (result != 0) return result > 0 && !allocationFailed;
    }
    return false;
}

// Runs one transfer: 1 when an answer was stored, 0 when it failed and may be repeated, -1 when
// the caller stopped it and it must not be.
int HttpSession::Attempt(bool get, bool& allocationFailed) {
    CURL* c = curl::easy_init();
    if (!c) {
        lastError = CURLE_FAILED_INIT;
        return 0;
    }
    if (!charsetFixed) charset.clear();
    Transfer t{this, {}, {}};
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    size_t start = 0;
    while (start < extraHeaders.size()) {
        size_t end = extraHeaders.find_first_of("\r\n", start);
        if (end == std::string::npos) end = extraHeaders.size();
        // Splitting at either CR or LF yields an empty piece inside each CR LF pair, which is
        // skipped. libcurl copies the string, so the temporary may go at once.
        if (end > start) headers = curl::slist_append(headers, extraHeaders.substr(start, end - start).c_str());
        start = end + 1;
    }
    curl::easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl::easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects have their own protocol list, so one cannot lead to a different scheme such as
    // file.
    curl::easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl::easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl::easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl::easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl::easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl::easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl::easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
    curl::easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl counts name lookup as part of connecting, so the two limits are added into one.
    if (resolveTimeoutMs || connectTimeoutMs)
        curl::easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(resolveTimeoutMs + connectTimeoutMs));
    // Send and receive time-outs: the transfer stalls for that long.
    const uint32_t stall = std::max(sendTimeoutMs, receiveTimeoutMs);
    // libcurl takes whole seconds here, so the time is rounded up: 1500 ms becomes 2. Rounding
    // down would turn anything under a second into 0, which switches the check off.
    if (stall) {
        curl::easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl::easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((stall + 999) / 1000));
    }
    curl::easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
    if (headers) curl::easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    if (!requestCookies.empty()) curl::easy_setopt(c, CURLOPT_COOKIE, requestCookies.c_str());
    if (!proxy.empty()) {
        curl::easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        if (!proxyUserName.empty()) curl::easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUserName.c_str());
        if (!proxyUserName.empty() && !proxyPassword.empty())
            curl::easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
    }
    if (!get) {
        curl::easy_setopt(c, CURLOPT_POST, 1L);
        curl::easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
        // An explicit empty body keeps libcurl from asking the read callback for POST data.
        curl::easy_setopt(c, CURLOPT_POSTFIELDS, "");
    }
    curl::easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl::easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl::easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl::easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl::easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Zero makes OnBody read the headers of this attempt instead of trusting the previous length.
    contentLength = 0;
    const CURLcode rc = curl::easy_perform(c);
    long status = 0;
    // The status must be fetched before the handle is cleaned up, and the header list may be freed
    // only after the transfer.
    curl::easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl::easy_cleanup(c);
    curl::slist_free_all(headers);
    // Tested before rc, which would show the stop as a write error and lead to a retry.
    if (t.stopped) {
        lastError = CURLE_ABORTED_BY_CALLBACK;
        errorText = "The transfer was stopped.";
        return -1;
    }
    if (t.allocationFailed) allocationFailed = true;
    if (rc != CURLE_OK && !t.allocationFailed) {
        lastError = uint32_t(rc);
        errorText = error[0] ? error : curl::easy_strerror(rc);
        return 0;
    }
    errorText.clear();
    responseHeaders = t.headers;
    // OnBody is not called for an empty body, so the header values are read here in that case.
    if (contentLength == 0) ReadHeaderValues(*this, responseHeaders);
    statusCode = std::to_string(status);
    body = std::move(t.body);
    // OnBody reports the size held before each piece, so the final size is reported here. The
    // answer no longer matters.
    Report(*this, body.size());
    responseText = BodyText(body, charset);
    // A page cut short: "<html>" without "</html>" (both as written).
    if (get) {
        const std::u16string& text = responseText;
        if (text.find(u"<html>") != std::u16string::npos && text.find(u"</html>") == std::u16string::npos) {
            lastError = kHttpErrorTruncatedPage;
            return 0;
        }
    }
    return 1;
}

bool HttpSession::SaveBody(const std::string& path) const {
    if (body.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // fclose comes first in the expression, so the file is closed even after a short write. Its
    // result counts too, because buffered data may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// Collects the captured part, or the whole match if there are no braces, scanning from left to
// right. True means the pattern was usable, not that anything was found, so callers also test for
// an empty list.
bool CollectPatternMatches(const std::string& pattern, const std::string& content, std::vector<std::string>& matches) {
    matches.clear();
    if (pattern.empty() || content.empty()) return false;
    const std::optional<Pattern> compiled = CompilePattern(pattern);
    if (!compiled) return false;
    auto sameNoCase = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
        return true;
    };
    const bool captures = compiled->captureFirst != SIZE_MAX;
    for (size_t at = 0; at < content.size();) {
        Match m;
        if (!MatchAt(*compiled, 0, content, at, Match{}, m)) {
            ++at;
            continue;
        }
        std::string text = captures ? content.substr(m.captureStart, m.captureStop - m.captureStart)
                                    : content.substr(at, m.end - at);
        bool seen = false;
        // Texts that differ only in letter case count as duplicates, and the first spelling is
        // kept.
        for (const std::string& s : matches) seen = seen || sameNoCase(s, text);
        if (!seen) matches.push_back(std::move(text));
        // An empty match, possible with "a*", still moves one character on, or the loop would
        // never end.
        at = m.end > at ? m.end : at + 1;
    }
    return true;
}

std::string TrimChars(const std::string& set, const std::string& text) {
    const size_t b = text.find_first_not_of(set);
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(set) - b + 1);
}

} // namespace controls
