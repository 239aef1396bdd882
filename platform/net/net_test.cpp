/*
 * Checks HTTP and FTP transfers against servers on the loopback interface, and the parsing of FTP
 * listing lines against literal text. The HTTP cases start a one-thread server on a port the
 * system picks and build their addresses from it; the FTP cases use servers from the testing
 * folder, and the one that needs a full server is skipped when none can be started. Failed
 * transfers are also checked for what they leave behind: the body, the reason and the file.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "testing/ftpserver.h"
#include "testing/tempdir.h"

using namespace plat;

namespace {

// A loopback HTTP server that answers a fixed set of paths, one connection at a time.
class TinyServer {
public:
    TinyServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        socklen_t len = sizeof a;
        // The port was left at 0, so the system chose a free one at bind(); it has to be read back
        // before Url() can name it.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, once the socket listens. A client that connects before the first accept()
        // waits in the backlog.
        thread_ = std::thread([this] { Serve(); });
    }
    ~TinyServer() {
        stop_ = true;
        // On Linux, shutting down a listening socket makes a blocked accept() fail, so Serve()
        // returns and the join below can end.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    // The path is put straight behind the port, so it must begin with a slash.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void Serve() {
        while (!stop_) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[2048];
            ssize_t n = recv(c, buf, sizeof buf - 1, 0);
            // A failed or empty read leaves an empty request, which matches neither path and gets
            // the 404 answer.
            std::string req(buf, n > 0 ? static_cast<size_t>(n) : 0);
            std::string body, status = "200 OK";
            // The blank after the path ends the match, so "/okay" would not pass for "/ok".
            if (req.rfind("GET /ok ", 0) == 0) {
                body = "hello";
            } else if (req.rfind("GET /big ", 0) == 0) {
                body = std::string(5000, 'x');
            } else {
                status = "404 Not Found";
                body = "no";
            }
            std::string resp = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
            // A client may hang up early, for instance on a body over its limit; without
            // MSG_NOSIGNAL the send could then raise SIGPIPE and end the test program.
            send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
            close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    // Written by the destructor and read on the server thread, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST(Net, FetchAnswersAndFailures) {
    TinyServer s;
    FetchOptions small;
    // The limit lies between the 5 bytes of "/ok" and the 5000 bytes of "/big", so only the latter
    // exceeds it.
    small.maxBytes = 1000;
    struct Case {
        std::string url;
        bool ok;
        long status;
        const char* body;
    } cases[] = {
        {s.Url("/ok"), true, 200, "hello"},
        {s.Url("/missing"), false, 404, "no"},  // the error page is kept for the caller
        {s.Url("/big"), false, 0, ""},  // larger than allowed
        {"file:///etc/hostname", false, 0, ""},  // not a protocol we speak
    };
    for (auto& c : cases) {
        FetchResult r = Fetch(c.url, small);
        EXPECT_EQ(r.ok, c.ok) << c.url << ": " << r.error;
        // A status of 0 in the table means that the row makes no claim about the status.
        if (c.status) {
            EXPECT_EQ(r.status, c.status) << c.url;
        }
        // Compared for failures too: the part of "/big" that fits the limit must not be handed out
        // as a body.
        EXPECT_EQ(r.body, c.body) << c.url;
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty()) << c.url;
        }
    }
}

TEST(Net, FetchToFileLeavesNothingOnFailure) {
    TinyServer s;
    bltest::TempDir t;
    EXPECT_TRUE(FetchToFile(s.Url("/ok"), t / "got.txt").ok);
    EXPECT_EQ(t.Read("got.txt"), "hello");
    // The 404 answer does carry a body, "no", so a file would appear here if the body were stored
    // without regard to the status.
    EXPECT_FALSE(FetchToFile(s.Url("/missing"), t / "none.txt").ok);
    EXPECT_EQ(access((t / "none.txt").c_str(), F_OK), -1);
}

// A server that takes the connection and never answers: the stop question ends the wait long
// before the time-outs would, and the failure says it was cancelled.
TEST(Net, AStopEndsTheWaitForASilentServer) {
    bltest::SilentServer silent;
    std::atomic<bool> stop{false};
    FetchOptions o;
    // With both limits at 60 seconds, a return within the 20 seconds tested below cannot come from
    // a time-out.
    o.connectTimeoutMs = o.totalTimeoutMs = 60000;
    o.stop = [&] { return stop.load(); };
    std::thread later([&] {
        // The pause lets the transfer get as far as waiting, so that the stop meets a wait already
        // begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const FtpListing list = ListFtpFolder(silent.Url(), o);
    const auto waited = std::chrono::steady_clock::now() - start;
    // A std::thread must be joined before it is destroyed, or the program terminates.
    later.join();
    EXPECT_FALSE(list.ok);
    EXPECT_EQ(list.error, "The transfer was cancelled.");
    EXPECT_LT(waited, std::chrono::seconds(20));
}

// The rows cover the Unix form and the DOS form. A trailing carriage return is no part of the
// name, blanks inside a name are kept, and a link is told by the name before the arrow. Summary
// lines, empty lines, the parent folder, a size that is no number and a line cut off before its
// name give no entry.
TEST(Net, FtpListLinesOfBothForms) {
    const struct {
        const char* line;
        bool entry;
        const char* name;
        uint64_t size;
        bool directory;
    } cases[] = {
        {"-rw-r--r--   1 owner    group        1234 Dec 29 03:00 DriverMCU_2026_2.drv\r", true, "DriverMCU_2026_2.drv", 1234, false},
        {"drwxr-xr-x   2 owner    group        4096 Jan  1  2026 old", true, "old", 4096, true},
        {"-rw-r--r--   1 o g 5 Dec 29 03:00 a name with blanks", true, "a name with blanks", 5, false},
        {"lrwxrwxrwx   1 o g 3 Dec 29 03:00 new -> old", true, "new", 3, false},
        {"12-29-26  03:00AM                 77 InkpressPro_0136_04.hex", true, "InkpressPro_0136_04.hex", 77, false},
        {"12-29-26  03:00AM       <DIR>          History", true, "History", 0, true},
        {"total 12", false, "", 0, false},
        {"", false, "", 0, false},
        {"drwxr-xr-x   2 o g 0 Jan  1  2026 ..", false, "", 0, false},
        {"-rw-r--r--   1 o g many Dec 29 03:00 x", false, "", 0, false},
        {"-rw-r--r--   1 o g 5 Dec 29", false, "", 0, false},
    };
    for (const auto& c : cases) {
        const std::optional<FtpEntry> e = ParseFtpListLine(c.line);
        ASSERT_EQ(e.has_value(), c.entry) << c.line;
        // Rows without an entry have nothing further to compare, and reading through the empty
        // optional would be undefined.
        if (!e) continue;
        EXPECT_EQ(e->name, c.name) << c.line;
        EXPECT_EQ(e->size, c.size) << c.line;
        EXPECT_EQ(e->directory, c.directory) << c.line;
    }
}

TEST(Net, AnFtpFolderIsListedAndItsFilesFetchedWithTheAccount) {
    bltest::LocalFtpServer server;
    std::string why;
    if (!server.Start("qxuser", "qxpass", &why)) GTEST_SKIP() << "no local FTP server: " << why;
    server.Serve("DriverMCU_2026_2.drv", "driver bytes");
    // Puts a file one level down, so that the listing must show the folder but not its contents.
    server.Serve("History/notes.txt", "n");
    FetchOptions account;
    account.user = "qxuser";
    account.password = "qxpass";
    const FtpListing list = ListFtpFolder(server.Url("/"), account);
    ASSERT_TRUE(list.ok) << list.error;
    // Each entry becomes one string: a file as name, colon and size, a folder as name and slash.
    // "driver bytes" has 12 bytes, which gives "DriverMCU_2026_2.drv:12".
    std::vector<std::string> seen;
    for (const FtpEntry& e : list.entries)
        if (e.name != ".keep") seen.push_back(e.name + (e.directory ? "/" : ":" + std::to_string(e.size)));
    // Sorted because the test does not depend on the order in which the server lists entries.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"DriverMCU_2026_2.drv:12", "History/"}));
    EXPECT_EQ(Fetch(server.Url("/DriverMCU_2026_2.drv"), account).body, "driver bytes");
    // The progress is told as the bytes come; a false answer cancels and keeps nothing.
    server.Serve("big.bin", std::string(100000, 'x'));
    std::vector<size_t> seenBytes;
    FetchOptions watched = account;
    // The comma expression records the count and then yields true, which lets the transfer go on.
    watched.onProgress = [&](size_t n) { return seenBytes.push_back(n), true; };
    EXPECT_EQ(Fetch(server.Url("/big.bin"), watched).body.size(), 100000u);
    // Must hold before back() is called below, which is undefined on an empty vector.
    ASSERT_FALSE(seenBytes.empty());
    // The reported numbers are running totals, not the size of each piece: they never fall, and
    // the last equals the whole body.
    EXPECT_TRUE(std::is_sorted(seenBytes.begin(), seenBytes.end()));
    EXPECT_EQ(seenBytes.back(), 100000u);
    // Answers false at the first report of 1000 bytes or more, well before the 100000 are through.
    watched.onProgress = [](size_t n) { return n < 1000; };
    const FetchResult cancelled = Fetch(server.Url("/big.bin"), watched);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.body.empty());
    EXPECT_EQ(cancelled.error, "The transfer was cancelled.");
    // Another password is refused, with the reason.
    account.password = "other";
    const FtpListing refused = ListFtpFolder(server.Url("/"), account);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.empty());
    // An address of another protocol is refused by the FTP listing, whatever the account.
    EXPECT_FALSE(ListFtpFolder("http://127.0.0.1/").ok);
}
