// Servers of one test's own, through scripts/test-pg's commands.
#include "support/private_server.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace testdb {
namespace {

const std::string kScript = DUNMARIS_SOURCE_DIR "/scripts/test-pg";

// Runs scripts/test-pg with `args`; its standard output, or an exception
// with what it said on failure.
std::string test_pg(const std::string& args) {
  std::string cmd = "bash '" + kScript + "' " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + kScript);
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int st = ::pclose(p);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
    throw std::runtime_error("scripts/test-pg " + args + " failed: " + out);
  return out;
}

// Stops the server of `dir` and removes the folder, as far as either can be
// done: a clean-up has no one to report a failure to.
void remove_folder(const std::string& dir) {
  if (std::system(("bash '" + kScript + "' remove " + dir + " >/dev/null 2>&1").c_str()) != 0) {
  }
}

}  // namespace

bool PrivateServer::available() {
  return std::system(("bash -c '. \"" + kScript + "\"; test_pg_available'").c_str()) == 0;
}

PrivateServer::PrivateServer() {
  // Short and under /tmp: a Unix socket's path has a length limit.
  char pattern[] = "/tmp/dunmaris-pgt.XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a folder in /tmp");
  dir_ = pattern;
  try {
    url_ = test_pg("init " + dir_);
    while (!url_.empty() && (url_.back() == '\n' || url_.back() == ' ')) url_.pop_back();
    if (size_t nl = url_.rfind('\n'); nl != std::string::npos) url_ = url_.substr(nl + 1);
    start();
  } catch (...) {
    remove_folder(dir_);
    throw;
  }
}

PrivateServer::~PrivateServer() {
  remove_folder(dir_);
}

void PrivateServer::stop() {
  test_pg("stop " + dir_);
}

void PrivateServer::start() {
  test_pg("start " + dir_);
}

std::vector<Backend> private_server_backends() {
  if (PrivateServer::available()) return {Backend::Postgres};
  const char* r = std::getenv("DUNMARIS_REQUIRE_PG");
  if (r && *r && std::string(r) != "0") return {Backend::Postgres};
  static bool said = [] {
    std::cerr << "Tests on a private PostgreSQL server skipped: no server binaries "
                 "(Debian package postgresql)\n";
    return true;
  }();
  (void)said;
  return {};
}

}  // namespace testdb
