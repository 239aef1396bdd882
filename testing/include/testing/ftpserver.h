// A local FTP server for the tests of the suite's FTP listings and downloads: pyftpdlib under
// Debian's /usr/bin/python3 serving a folder to one account. Start() is false (with the reason)
// when the interpreter or the module is missing.
#pragma once

#include <string>

#include "testing/tempdir.h"

namespace bltest {

class LocalFtpServer {
public:
    LocalFtpServer() = default;
    ~LocalFtpServer();
    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    bool Start(const std::string& user, const std::string& password, std::string* why);
    // A file the server offers (a path below its root, made as needed).
    void Serve(const std::string& path, const std::string& bytes) const;
    std::string Url(const std::string& path) const;

private:
    TempDir dir_;
    int pid_ = -1;
    int port_ = 0;
};

// A loopback port that takes connections (the kernel completes them) and never says a word: a
// server that hangs, for the tests of giving up and cancelling.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    // "ftp://127.0.0.1:<port>/".
    std::string Url() const;
    // True when a client's connection waits to be taken; it stays waiting.
    bool ClientWaiting() const;
    // True when a client connected and has since closed its end (waits up to `ms` for that).
    bool ClientHasHungUp(int ms) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace bltest
