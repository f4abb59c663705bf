// The PostgreSQL backend's client library, loaded at the first PostgreSQL
// connection: a SQLite connection never loads it, and a library that cannot
// be loaded, or lacks a function, is a connection error, not a crash. This
// program links no libpq (nor does any other), so what is in the process
// is what the backend loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sql/backend.h"

namespace rt::sql {
namespace {

namespace fs = std::filesystem;

// An address the connection is refused at at once; the password must not
// show in any message.
const std::string kUrl = "postgresql://clerk:secret99@127.0.0.1:1/dunmaris?connect_timeout=5";

bool libpq_in_process() {
  void* h = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

struct Opened {
  std::unique_ptr<Backend> backend;
  Status status = 0;
  std::string message;
};

Opened open(const std::string& url) {
  Opened o;
  o.backend = open_backend(url, "dunmaris", true, o.status, o.message);
  return o;
}

TEST(PostgresLibrary, ASQLiteConnectionLoadsNoLibpq) {
  fs::path file = fs::temp_directory_path() / ("dunmaris-nolibpq-" + std::to_string(::getpid()));
  Opened o = open("sqlite:" + file.string());
  ASSERT_NE(o.backend, nullptr) << o.message;
  EXPECT_EQ(o.backend->exec_script("CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1)"), 0)
      << o.backend->last_message();
  o.backend.reset();
  fs::remove(file);
  EXPECT_FALSE(libpq_in_process());
}

TEST(PostgresLibrary, ALibraryThatCannotBeLoadedIsAConnectionError) {
  ASSERT_TRUE(set_postgres_client_library("libpq-dunmaris-none.so.5"));
  for (int attempt = 0; attempt < 2; ++attempt) {  // the second tries again, as the first
    Opened o = open(kUrl);
    EXPECT_EQ(o.backend, nullptr);
    EXPECT_EQ(o.status, err::kConnect);
    EXPECT_NE(o.message.find("The PostgreSQL client library libpq-dunmaris-none.so.5 cannot be "
                             "loaded: libpq-dunmaris-none.so.5: cannot open shared object file"),
              std::string::npos)
        << o.message;
    EXPECT_EQ(o.message.find("secret99"), std::string::npos) << o.message;
  }
  EXPECT_FALSE(libpq_in_process());
}

TEST(PostgresLibrary, ALibraryWithoutItsFunctionsIsAConnectionError) {
  // A library that loads (the program has it already) but is no libpq.
  ASSERT_TRUE(set_postgres_client_library("libsqlite3.so.0"));
  Opened o = open(kUrl);
  EXPECT_EQ(o.backend, nullptr);
  EXPECT_EQ(o.status, err::kConnect);
  EXPECT_NE(o.message.find("The PostgreSQL client library libsqlite3.so.0 lacks the function PQ"),
            std::string::npos)
      << o.message;
  EXPECT_FALSE(libpq_in_process());
}

// Last: once loaded, the library stays for the life of the process.
TEST(PostgresLibrary, TheFirstConnectionLoadsLibpqOnce) {
  ASSERT_TRUE(set_postgres_client_library("libpq.so.5"));
  Opened o = open(kUrl);
  EXPECT_EQ(o.backend, nullptr);
  EXPECT_EQ(o.status, err::kConnect);
  EXPECT_EQ(o.message.find("client library"), std::string::npos) << "libpq's own: " << o.message;
  EXPECT_NE(o.message.find("127.0.0.1"), std::string::npos) << o.message;
  EXPECT_EQ(o.message.find("secret99"), std::string::npos) << o.message;
  EXPECT_TRUE(libpq_in_process());
  EXPECT_FALSE(set_postgres_client_library("libpq-dunmaris-none.so.5"));
  Opened again = open(kUrl);
  EXPECT_EQ(again.message.find("client library"), std::string::npos) << again.message;
}

}  // namespace
}  // namespace rt::sql
