// TLS on loopback for client tests: a test CA with a certificate it signed for "localhost",
// and `openssl s_server` presenting that certificate, killed when the object goes. Both run
// `openssl` through the executor in use: make them before a test installs a fake one.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/context.h"

namespace testsupport {

// Made in a fresh temporary folder, removed with the object.
class TestCa {
public:
    TestCa();
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    // The CA certificate (PEM): the roots a client trusts to accept the server.
    std::string caFile() const { return dir_ + "/ca.pem"; }
    std::string certFile() const { return dir_ + "/leaf.pem"; }
    std::string keyFile() const { return dir_ + "/leaf.key"; }
    // A folder for the test's own files, removed with the CA.
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

class TlsServer {
public:
    // `openssl s_server` on 127.0.0.1 with the CA's certificate, in folder `cwd`, with the
    // extra options (none: it writes what the client sends to its standard output and sends
    // nothing; "-HTTP": each GET /NAME is answered with the file ./NAME sent as it is, head
    // included, and a FIFO there holds the reply for as long as nothing writes to it).
    // Returns once the port accepts connections.
    TlsServer(const TestCa& ca, const std::string& cwd, std::vector<std::string> options);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    uint16_t port() const { return port_; }

private:
    uint16_t port_ = 0;
    platform::CancelFunc stop_;
    std::thread thread_;
};

}  // namespace testsupport
