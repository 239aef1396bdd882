// The HTTP client against a local HTTPS server that the test starts with a certificate it makes:
// a good page, certificates that do not validate, a truncated page sent three times, a missing
// file, cookies and headers both ways, progress and its stop, and the header patterns.
#include <gtest/gtest.h>

#include "controls/httpsession.h"
#include "controls/litehtml.h"
#include "testing/httpsserver.h"
#include "testing/tempdir.h"

namespace {

using namespace controls;

// Both paragraphs carry data-tool as their first attribute, which is the one the element filter
// looks at.
const char kPage[] =
    "<html><body><p data-tool=\"QX-Benchline\">QX_IDE_V730_1.zip</p>\n"
    "<p data-tool=\"QX-MCUUpdate\">QX-MCUi250409.zip</p></body></html>";

// Each test gets a server of its own, so the request log starts empty. The pages are registered
// before a test sends anything, and cert_ is the file a session needs to accept the server's
// certificate.
class HttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!server_.Start(&why)) {
            // A reason beginning with "needs" skips the test; another reason is a real failure.
            // Both macros return from SetUp, and the test body then does not run.
            if (why.rfind("needs", 0) == 0) GTEST_SKIP() << why;
            FAIL() << why;
        }
        cert_ = server_.CaFile();
        server_.Serve("/page", kPage);
        server_.Serve("/truncated", "<html><body><p>cut sho");
        server_.Serve("/big", std::string(400000, 'x'));
    }
    std::string Url(const std::string& path, const std::string& host = "localhost") const { return server_.Url(path, host); }
    std::vector<std::string> Requests() const { return server_.Requests(); }
    // Gives a session that trusts the test certificate. Tests that want validation to fail build
    // their HttpSession directly and leave caFile unset.
    HttpSession Session(const std::string& path) {
        HttpSession s(Url(path));
        s.caFile = cert_;
        return s;
    }

    bltest::TempDir dir_;
    bltest::LocalHttpsServer server_;
    std::string cert_;
};

TEST_F(HttpSessionTest, GoodPageGivesTheToolEntries) {
    HttpSession s = Session("/page");
    // The verb is taken without regard to case: "get" here, "Post" further down.
    ASSERT_TRUE(s.Send("get")) << s.errorText;
    EXPECT_EQ(s.statusCode, "200");
    EXPECT_EQ(s.hostName, "localhost");
    EXPECT_EQ(s.charset, "UTF-8");
    EXPECT_EQ(s.contentLength, s.body.size());
    EXPECT_EQ(s.lastError, 0u);
    EXPECT_NE(s.responseHeaders.find("Content-Type: text/html; charset=UTF-8\r\n"), std::string::npos);
    // The page read back through the HTML reader names both releases.
    for (auto [key, text] : {std::pair{"QX-Benchline", "QX_IDE_V730_1.zip"}, std::pair{"QX-MCUUpdate", "QX-MCUi250409.zip"}}) {
        CHtmlElementCollection c;
        c.SetFilter("p", "data-tool", key);
        CLiteHTMLReader reader;
        reader.SetText(s.responseText);
        reader.handler = &c;
        ASSERT_NE(reader.ParseDocument(), 0u);
        ASSERT_EQ(c.matched, 1u) << key;
        std::u16string found;
        // The collection is given the page again to cut the text out of it, so this must be the
        // same text that was parsed.
        ASSERT_TRUE(c.GetMatchedText(s.responseText, found));
        EXPECT_EQ(std::string(found.begin(), found.end()), text);
    }
    // The body as it came, to a file.
    const std::string saved = dir_ / "saved.html";
    ASSERT_TRUE(s.SaveBody(saved));
    EXPECT_EQ(dir_.Read("saved.html"), s.body);
}

// Two separate checks are covered: without caFile the issuer is unknown, and with it the issuer is
// accepted but the host name does not fit. In both cases the failure comes before a request is
// sent, so the body stays empty and SaveBody has nothing to write.
TEST_F(HttpSessionTest, CertificatesThatDoNotValidateFail) {
    struct Case {
        const char* what;
        std::string url;
        bool trusted;
    } cases[] = {
        {"a certificate nobody vouches for", Url("/page"), false},
        {"a trusted certificate for another name", Url("/page", "127.0.0.1"), true},
    };
    for (const Case& c : cases) {
        HttpSession s(c.url);
        if (c.trusted) s.caFile = cert_;
        EXPECT_FALSE(s.Send("GET")) << c.what;
        EXPECT_NE(s.lastError, 0u) << c.what;
        EXPECT_FALSE(s.errorText.empty()) << c.what;
        EXPECT_TRUE(s.body.empty()) << c.what;
        EXPECT_FALSE(s.SaveBody(dir_ / "nothing")) << c.what;
    }
    // Not one request reached the server.
    EXPECT_TRUE(Requests().empty());
}

// A GET whose page looks cut off is repeated. The three equal log lines include the first try, so
// there are two repeats before the session gives up with its own error code.
TEST_F(HttpSessionTest, TruncatedPageIsAskedForThreeTimes) {
    HttpSession s = Session("/truncated");
    EXPECT_FALSE(s.Send("GET"));
    EXPECT_EQ(s.lastError, kHttpErrorTruncatedPage);
    EXPECT_EQ(Requests(), std::vector<std::string>(3, "GET /truncated cookie= x="));
    // A POST takes the page as it is.
    HttpSession post = Session("/truncated");
    EXPECT_TRUE(post.Send("Post"));
    EXPECT_EQ(post.statusCode, "200");
}

TEST_F(HttpSessionTest, StatusCookiesAndHeaders) {
    // A missing file is an answer too.
    HttpSession missing = Session("/missing");
    // Send tells whether an answer came, not whether it was a good one; a caller must look at
    // statusCode for a 404.
    EXPECT_TRUE(missing.Send("GET"));
    EXPECT_EQ(missing.statusCode, "404");
    HttpSession s = Session("/cookies");
    s.requestCookies = "session=7";
    s.extraHeaders = "X-Test: one\r\n";
    ASSERT_TRUE(s.Send("GET")) << s.errorText;
    // The two cookies the server sets come back joined in one string, each ended by a semicolon.
    EXPECT_EQ(s.responseCookies, "a=1; b=2;");
    // The log already holds the request for /missing, so the last entry is the one to compare. It
    // shows the cookie and the X-Test value as the server received them.
    EXPECT_EQ(Requests().back(), "GET /cookies cookie=session=7 x=one");
    // Verbs and URLs the session does not take.
    HttpSession put = Session("/page");
    EXPECT_FALSE(put.Send("PUT"));
    // The refusal has its own code, distinct from the one for an empty URL, so a caller can tell
    // the two apart.
    EXPECT_EQ(put.lastError, kHttpErrorBadVerb);
    HttpSession none("");
    EXPECT_FALSE(none.Send("GET"));
    EXPECT_EQ(none.lastError, kHttpErrorNoUrl);
}

class Progress : public WinHttpClientInterface {
public:
    // The call is recorded before the comparison. With stopAfter = 1 the first report makes the
    // size 1, 1 < 1 is false, and the transfer is told to stop.
    bool OnProgress(double percent, uint32_t total, uint32_t received) override {
        calls.push_back({percent, total, received});
        return calls.size() < stopAfter;
    }
    struct Call {
        double percent;
        uint32_t total, received;
    };
    std::vector<Call> calls;
    size_t stopAfter = 1000000;
};

TEST_F(HttpSessionTest, ProgressAndItsStop) {
    Progress progress;
    HttpSession s = Session("/big");
    s.progress = &progress;
    std::vector<double> percents;
    s.progressFunction = [&](double p) { percents.push_back(p); };
    ASSERT_TRUE(s.Send("GET")) << s.errorText;
    ASSERT_EQ(s.body.size(), 400000u);
    ASSERT_GE(progress.calls.size(), 2u);
    // The first report comes with nothing received yet, so a display can start at zero; the last
    // one has the full count.
    EXPECT_EQ(progress.calls.front().received, 0u);
    EXPECT_EQ(progress.calls.back().received, 400000u);
    EXPECT_DOUBLE_EQ(progress.calls.back().percent, 100.0);
    for (const auto& c : progress.calls) EXPECT_EQ(c.total, 400000u);
    // The function and the interface are called side by side, once each per report.
    EXPECT_EQ(percents.size(), progress.calls.size());
    // Stopped at the first report: no second attempt.
    Progress stop;
    stop.stopAfter = 1;
    HttpSession stopped = Session("/big");
    stopped.progress = &stop;
    const size_t before = Requests().size();
    EXPECT_FALSE(stopped.Send("GET"));
    // The one new request shows that a stop by the caller is final, unlike a truncated page, which
    // is asked for again.
    EXPECT_EQ(Requests().size(), before + 1);
    // Without a Content-Length there is nothing to report.
    Progress silent;
    HttpSession unknown = Session("/nolength");
    unknown.progress = &silent;
    ASSERT_TRUE(unknown.Send("GET")) << unknown.errorText;
    EXPECT_EQ(unknown.body.size(), 50000u);
    EXPECT_TRUE(silent.calls.empty());
}

// In these patterns braces mark the part to return, and without braces the whole match is
// returned. The result says whether pattern and content were usable: no match is still true with
// an empty list, while an unclosed brace or bracket, an empty pattern or empty content gives
// false.
TEST(HttpPatterns, CapturesOfTheFourHeaderPatterns) {
    const std::string headers =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: 1234\r\n"
        "Set-Cookie: a=1\r\nSet-Cookie:\tb=2\nSet-Cookie: A=1\r\n\r\n";
    struct Case {
        const char* pattern;
        std::string content;
        bool valid;
        std::vector<std::string> matches;
    } cases[] = {
        {"charset={[A-Za-z0-9\\-_]+}", headers, true, {"UTF-8"}},
        {"Content-Length: {[0-9]+}", headers, true, {"1234"}},
        {"Set-Cookie:\\b*{.+?}\\n", headers, true, {"a=1", "b=2"}},  // "A=1" equals "a=1" without case
        {"content-length: {[0-9]+}", headers, true, {}},             // names are matched with case
        {"Content-Length: [0-9]+", headers, true, {"Content-Length: 1234"}},
        {"{[0-9]+", headers, false, {}},
        {"[0-9", headers, false, {}},
        {"charset", "", false, {}},
        {"", headers, false, {}},
    };
    for (const Case& c : cases) {
        // The leftover entry shows that the list is emptied on each call, also when the pattern is
        // refused.
        std::vector<std::string> got{"stale"};
        EXPECT_EQ(CollectPatternMatches(c.pattern, c.content, got), c.valid) << c.pattern;
        EXPECT_EQ(got, c.matches) << c.pattern;
    }
    // The first argument is a set of characters, removed from both ends. The blank between a and b
    // stays.
    EXPECT_EQ(TrimChars(" \t", " \ta b\t "), "a b");
    EXPECT_EQ(TrimChars(" ", "   "), "");
}

} // namespace
