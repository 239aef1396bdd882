/*
 * Runs two loopback servers: a Python child process that offers a temporary folder over FTP, and a
 * bare listening socket that sends nothing. Start writes the script, spawns it and learns the port
 * from a file the child leaves, so Url is of use only after Start has succeeded. Serve writes into
 * the folder the child reads, which lets a test add files while the server runs.
 */
#include "testing/ftpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace bltest {

namespace {

// The module is installed for Debian's interpreter, which need not be the one on PATH.
constexpr const char* kPython = "/usr/bin/python3";

// Port 0 lets the kernel pick a free port. The port file is written under another name and then
// renamed, so a reader that sees it finds the whole number. Exit status 3 stands for a failed
// import, which Start turns into its own message.
const char* const kServer = R"PY(
import os, sys
root, user, password, portfile = sys.argv[1:5]
try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError:
    sys.exit(3)
import logging
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user(user, password, os.path.join(root, "files"), perm="elr")
FTPHandler.authorizer = auth
FTPHandler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), FTPHandler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
)PY";

}  // namespace

LocalFtpServer::~LocalFtpServer() {
    // The guard matters: kill with pid -1 would signal every process the user may signal. The wait
    // after it leaves no zombie.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool LocalFtpServer::Start(const std::string& user, const std::string& password, std::string* why) {
    if (access(kPython, X_OK) != 0) {
        *why = std::string("needs ") + kPython;
        return false;
    }
    const std::string script = dir_.Write("server.py", kServer);
    // Creates the files folder before the child starts, since add_user refuses a home folder that
    // does not exist.
    dir_.Write("files/.keep", "");
    const std::string portFile = dir_ / "port";
    std::vector<std::string> args = {kPython, script, dir_.path(), user, password, portFile};
    // The pointers refer into the strings of args, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, kPython, nullptr, nullptr, argv.data(), environ) != 0) {
        *why = std::string("cannot start ") + kPython;
        return false;
    }
    pid_ = pid;
    // Polls for the port file for up to 200 * 50 ms, about 10 seconds, and gives up early if the
    // child has exited.
    for (int i = 0; i < 200 && !std::ifstream(portFile); ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped here, so its pid may be reused; -1 keeps the destructor
            // from signalling it.
            pid_ = -1;
            *why = WIFEXITED(status) && WEXITSTATUS(status) == 3
                       ? "needs python3-pyftpdlib for /usr/bin/python3 (scripts/deps)"
                       : "the FTP server did not start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(portFile);
    if (!in || !(in >> port_)) {
        *why = "the FTP server did not start";
        return false;
    }
    return true;
}

void LocalFtpServer::Serve(const std::string& path, const std::string& bytes) const {
    dir_.Write("files/" + path, bytes);
}

std::string LocalFtpServer::Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(port_) + path;
}

SilentServer::SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure port_ stays 0, and the destructor closes a descriptor that was opened.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0) return;
    socklen_t len = sizeof a;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
}

SilentServer::~SilentServer() {
    if (fd_ >= 0) close(fd_);
}

bool SilentServer::ClientWaiting() const {
    pollfd waiting{fd_, POLLIN, 0};
    // A listening socket polls as readable while a completed connection is queued. Without an
    // accept the connection stays there for ClientHasHungUp.
    return poll(&waiting, 1, 0) == 1;
}

bool SilentServer::ClientHasHungUp(int ms) const {
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, ms) != 1) return false;
    // This takes the connection off the queue, so a second call needs another client.
    const int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return false;
    pollfd client{c, POLLIN, 0};
    char byte;
    // A recv of 0 bytes is an orderly close; a client that sent data first yields 1 and counts as
    // not hung up. The wait has its own timeout, so the whole call can last up to twice ms.
    const bool closed = poll(&client, 1, ms) == 1 && recv(c, &byte, 1, 0) == 0;
    close(c);
    return closed;
}

std::string SilentServer::Url() const {
    return "ftp://127.0.0.1:" + std::to_string(port_) + "/";
}

}  // namespace bltest
