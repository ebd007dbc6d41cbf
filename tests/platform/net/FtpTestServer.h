#pragma once
// A real FTP server on 127.0.0.1 for one test: FtpServer.py over a
// temporary root, with the user "user" and the password "secret", started
// on a free port that is read back. The server is killed when this object
// goes, on every path (and ends by itself when the test process is gone).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"

class FtpTestServer {
public:
  FtpTestServer() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    base_ = std::filesystem::temp_directory_path() /
            ("vellumar-ftp-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ / "root");
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Beside the tests' data folder, which every test is told of.
    const char* data = std::getenv("VELLUMAR_TEST_DATA");
    const std::string script =
        (std::filesystem::path(data ? data : "tests/data").parent_path() / "platform/net/FtpServer.py").string();
    server_ = std::make_unique<TProcess>();
    if (!server_->Start(python, {script, Path("root"), Path("port"), Path("log")}, "", Path("out"), false)) {
      ADD_FAILURE() << "the FTP server did not start: " << server_->Error();
      return;
    }
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      std::ifstream in(Path("port"));
      if (!(in >> port_)) port_ = 0;
      if (port_ == 0) {
        if (!server_->Running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
    if (port_ == 0) ADD_FAILURE() << "the FTP server gave no port: " << Read("out");
  }
  ~FtpTestServer() {
    server_.reset();  // killed and reaped
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  int Port() const { return port_; }
  // A path under the server's root, as the file system names it.
  std::string Root(const std::string& rel = "") const { return (base_ / "root" / rel).string(); }
  void MakeFolder(const std::string& rel) const { std::filesystem::create_directories(Root(rel)); }
  void MakeFile(const std::string& rel, const std::string& bytes = "x") const {
    std::ofstream(Root(rel), std::ios::binary) << bytes;
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Root(rel)); }
  // The server's log: "CONNECT" for every connection, then each command.
  std::string Log() const { return Read("log"); }
  int Count(const std::string& line) const {
    std::istringstream in(Log());
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
  }
  // Waits (briefly) until the log holds Line at least N times.
  bool WaitFor(const std::string& line, int n = 1) const {
    for (int i = 0; i < 100; ++i) {
      if (Count(line) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

private:
  std::string Path(const char* name) const { return (base_ / name).string(); }
  std::string Read(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path base_;
  std::unique_ptr<TProcess> server_;
  int port_ = 0;
};

// A server on 127.0.0.1 that takes connections (the kernel queues them)
// and never says a word. Accept answers a connection queued since, without
// waiting (-1: none yet); it is closed with this object.
class SilentFtpServer {
public:
  SilentFtpServer() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "the silent server did not start";
      return;
    }
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    port_ = ntohs(a.sin_port);
  }
  ~SilentFtpServer() {
    if (taken_ >= 0) ::close(taken_);
    ::close(fd_);
  }
  SilentFtpServer(const SilentFtpServer&) = delete;
  SilentFtpServer& operator=(const SilentFtpServer&) = delete;
  int Port() const { return port_; }
  bool Accept() {
    if (taken_ < 0) taken_ = ::accept(fd_, nullptr, nullptr);
    return taken_ >= 0;
  }

private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int taken_ = -1;
  int port_ = 0;
};
