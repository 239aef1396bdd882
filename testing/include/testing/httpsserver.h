// A local HTTPS server for the tests of the suite's downloads: a certificate for "localhost" made
// with openssl, and python3's HTTP server behind TLS serving the files of a folder (404 for a
// missing one), "/cookies" with two Set-Cookie headers and "/nolength" without a Content-Length.
// Every request is logged. Start() is false (with the reason) when openssl or python3 is missing.
#pragma once

#include <string>
#include <vector>

#include "testing/tempdir.h"

namespace bltest {

class LocalHttpsServer {
public:
    LocalHttpsServer() = default;
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    bool Start(std::string* why);
    // The file the server answers a path with.
    void Serve(const std::string& path, const std::string& bytes) const;
    std::string Url(const std::string& path, const std::string& host = "localhost") const;
    // The certificate to trust.
    const std::string& CaFile() const { return cert_; }
    // The requests so far: "GET /path cookie=... x=..." (x the X-Test header).
    std::vector<std::string> Requests() const;

private:
    TempDir dir_;
    std::string cert_;
    int pid_ = -1;
    int port_ = 0;
};

} // namespace bltest
