/*
 * Makes a throwaway certificate with openssl, then runs a Python HTTPS server as a child process
 * on a loopback port. Start does both in order and reads the port from a file the child leaves, so
 * Url and CaFile are of use only once it has succeeded. From then on the temporary folder is the
 * link between the two processes: Serve puts files in for the child to answer with, and Requests
 * reads the log that the child appends to.
 */
#include "testing/httpsserver.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace bltest {

namespace {

// The log line is written and its file closed before the answer goes out, so a client that has its
// answer can already find its request in the log. A path is looked up as one flat file name,
// "/a/b" as "a_b", and a query string counts as part of it. Without a length the end of the body
// is marked by closing the connection, as HTTP/1.1 would otherwise keep it open. Bodies go out in
// pieces of 16384 bytes, each flushed.
const char* const kServer = R"PY(
import http.server, os, ssl, sys
root, cert, key, portfile, log = sys.argv[1:6]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
    def do_GET(self):
        self.answer()
    def do_POST(self):
        self.answer()
    def answer(self):
        with open(log, "a") as f:
            f.write("%s %s cookie=%s x=%s\n" % (self.command, self.path, self.headers.get("Cookie", ""), self.headers.get("X-Test", "")))
        name = os.path.join(root, "files", self.path.lstrip("/").replace("/", "_"))
        if self.path == "/cookies":
            self.send(200, b"ok", [("Set-Cookie", "a=1"), ("Set-Cookie", "b=2")])
        elif self.path == "/nolength":
            self.send(200, b"y" * 50000, [], False)
        elif self.path.lstrip("/") and os.path.isfile(name):
            with open(name, "rb") as f:
                body = f.read()
            self.send(200, body, [("Content-Type", "text/html; charset=UTF-8")])
        else:
            self.send(404, b"<html>none</html>", [])
    def send(self, code, body, headers, length=True):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        for i in range(0, len(body), 16384):
            self.wfile.write(body[i:i + 16384])
            self.wfile.flush()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
)PY";

// Started with its output to the null device; -1 when the program is not there.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The p variant searches PATH for the program, unlike a spawn by full path.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Gives the exit status, -1 when the program could not be started and -2 when a signal ended it;
// Start tells a missing openssl from a failing one by the -1.
int RunToEnd(const std::vector<std::string>& args) {
    pid_t pid = Spawn(args);
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

} // namespace

LocalHttpsServer::~LocalHttpsServer() {
    // Skips the -1 of a server that was not started, which kill would take as every process it may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool LocalHttpsServer::Start(std::string* why) {
    cert_ = dir_ / "cert.pem";
    const std::string key = dir_ / "key.pem";
    // The key is left unencrypted (-nodes) so that the server can load it without a passphrase.
    // The subjectAltName is there because current TLS clients match the host name against it and
    // not the common name.
    const int made = RunToEnd({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert_,
                               "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"});
    if (made != 0) {
        *why = made == -1 ? "needs openssl" : "openssl made no certificate";
        return false;
    }
    const std::string script = dir_.Write("server.py", kServer);
    // Creates the files folder, so the server has its root before the first Serve.
    dir_.Write("files/.keep", "");
    const std::string portFile = dir_ / "port";
    pid_ = Spawn({"python3", script, dir_.path(), cert_, key, portFile, dir_ / "log"});
    if (pid_ < 0) {
        *why = "needs python3";
        return false;
    }
    // Waits at most 200 * 50 ms, about 10 seconds. The script renames the finished port file into
    // place, so its presence means the number is complete.
    for (int i = 0; i < 200 && !std::ifstream(portFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(portFile);
    if (!in || !(in >> port_)) {
        *why = "the server did not start";
        return false;
    }
    return true;
}

void LocalHttpsServer::Serve(const std::string& path, const std::string& bytes) const {
    // Must match the script's mapping of a request path: "/a/b.html" becomes "a_b.html" on both
    // sides. The path needs at least one character other than a slash, or substr throws.
    std::string name = path.substr(path.find_first_not_of('/'));
    for (char& c : name)
        if (c == '/') c = '_';
    dir_.Write("files/" + name, bytes);
}

// The default host is the name in the certificate; a client that checks names rejects the server
// under another one.
std::string LocalHttpsServer::Url(const std::string& path, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_) + path;
}

std::vector<std::string> LocalHttpsServer::Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(dir_.Read("log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace bltest
