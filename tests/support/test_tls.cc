/*
 * Uses the openssl command line tool to build a throwaway certificate chain on disk and then to
 * serve it over TLS on loopback. TestCa leaves its files in one folder; TlsServer puts their paths
 * into a shell command that a background thread runs until the object is destroyed. The port is
 * picked before the server starts and polled afterwards.
 */
#include "support/test_tls.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/exec/exec.h"
#include "platform/quote.h"
#include "support/eventually.h"

namespace testsupport {
namespace {

// A loopback port nothing listens on now.
uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0, which makes bind pick a free one; getsockname then writes the picked
    // number back into addr.
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TestCa::TestCa() {
    char tmpl[] = "/tmp/tls-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable array.
    dir_ = ::mkdtemp(tmpl);
    std::ofstream(dir_ + "/leaf.ext") << "subjectAltName=DNS:localhost\nbasicConstraints=critical,CA:FALSE\n";
    // The order matters: the last step signs leaf.csr with ca.pem and ca.key, which the first two
    // steps create. -nodes leaves the keys unencrypted, so openssl asks for no passphrase.
    const std::vector<std::vector<std::string>> steps = {
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         dir_ + "/ca.key", "-out", dir_ + "/ca.pem", "-days", "3650", "-subj", "/CN=Test CA"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         dir_ + "/leaf.key", "-out", dir_ + "/leaf.csr", "-subj", "/CN=localhost"},
        {"openssl", "x509", "-req", "-in", dir_ + "/leaf.csr", "-CA", dir_ + "/ca.pem", "-CAkey", dir_ + "/ca.key",
         "-CAcreateserial", "-out", dir_ + "/leaf.pem", "-days", "3650", "-extfile", dir_ + "/leaf.ext"},
    };
    for (const auto& argv : steps) {
        auto r = platform::exec::run(platform::Context::background(), platform::exec::Command::args(argv));
        EXPECT_FALSE(r.error) << argv[1] << ": " << r.error.message() << "\n" << r.err;
    }
}

TestCa::~TestCa() { std::filesystem::remove_all(dir_); }

TlsServer::TlsServer(const TestCa& ca, const std::string& cwd, std::vector<std::string> options) {
    port_ = freePort();
    // exec lets openssl take over the shell's process, so no shell stands between the executor and
    // the server.
    std::string line = fmt::format("cd {} && exec openssl s_server -quiet -accept 127.0.0.1:{} -cert {} -key {}",
                                   platform::shellQuote(cwd), port_, platform::shellQuote(ca.certFile()),
                                   platform::shellQuote(ca.keyFile()));
    for (const auto& o : options) line += " " + platform::shellQuote(o);
    auto [ctx, stop] = platform::withCancel(platform::Context::background());
    stop_ = stop;
    // run blocks while the server lives, hence the thread. It holds its own copies of ctx and line
    // because both locals end with the constructor.
    thread_ = std::thread([ctx = ctx, line] { platform::exec::run(ctx, platform::exec::Command::bash(line)); });
    EXPECT_TRUE(eventually([&] { return accepts(port_); })) << "openssl s_server did not listen";
}

TlsServer::~TlsServer() {
    // Cancel first: join waits for run to return, and the server does not end by itself.
    stop_();
    thread_.join();
}

}  // namespace testsupport
