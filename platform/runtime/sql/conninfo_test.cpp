// Connection strings: which backend each form names, the passwords found in
// each form as written and as mistyped, their masking, and the messages of
// connections that fail, which show no password nor any piece of one.
#include "sql/conninfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "sql/backend.h"

namespace rt::sql {
namespace {

namespace fs = std::filesystem;

TEST(Conninfo, WhichFormsNameAPostgresqlServer) {
  const std::pair<const char*, bool> cases[] = {
      {"postgresql://db.example/dunmaris", true},
      {"postgres://", true},
      {"host=db dbname=dunmaris user=clerk", true},  // libpq's key=value form
      {"  host = db", true},
      {"service=office", true},
      {"dunmaris.db", false},
      {"/var/lib/dunmaris/dunmaris.db", false},
      {"sqlite:dunmaris.db", false},
      {"sqlite:///var/lib/dunmaris.db", false},
      {"postgresql:/db/dunmaris", false},  // no URI libpq takes: a file name
      {"=db", false},
      {"notes=1.db", false},  // no keyword of libpq's
      {"HOST=db", true},      // one, in another case: libpq says what is wrong
      {"", false},
  };
  for (const auto& [url, pg] : cases) EXPECT_EQ(is_postgres_conninfo(url), pg) << url;
}

// Each password is masked as its writer meant it, however the string is
// broken; nothing else is.
TEST(Conninfo, EveryPasswordIsMaskedInEveryForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://clerk:s3cret@db.example/dunmaris",
       "postgresql://clerk:***@db.example/dunmaris"},
      // Characters a URI's password must have encoded, left as they are.
      {"postgresql://clerk:S3cret/x@host/db", "postgresql://clerk:***@host/db"},
      {"postgresql://clerk:S3?cret@host/db", "postgresql://clerk:***@host/db"},
      {"postgres://clerk:p@ss@db/dunmaris", "postgres://clerk:***@db/dunmaris"},
      {"postgresql://clerk:a#b@host/db?sslmode=require",
       "postgresql://clerk:***@host/db?sslmode=require"},
      {"postgresql://clerk:a?b=c@host/db?sslmode=require",
       "postgresql://clerk:***@host/db?sslmode=require"},  // libpq reads this one whole
      {"postgresql://clerk:@host/db", "postgresql://clerk:@host/db"},
      // An "@" in a parameter is no end of a user part.
      {"postgresql://clerk@h:5432/db?user=a@b", "postgresql://clerk@h:5432/db?user=a@b"},
      {"postgresql://h/db?user=a@b&password=x%26y", "postgresql://h/db?user=a@b&password=***"},
      {"postgresql://h/db?password=ab&cd&sslmode=require",
       "postgresql://h/db?password=***&sslmode=require"},
      {"postgresql://h/db?password=ab&cd=1&sslmode=require",
       "postgresql://h/db?password=***&sslmode=require"},  // "cd" is no keyword
      {"postgresql://u:pw@h/db?password=pw2", "postgresql://u:***@h/db?password=***"},
      // libpq's key=value form.
      {"host=127.0.0.1 dbname=dunmaris user=clerk password=S3cret",
       "host=127.0.0.1 dbname=dunmaris user=clerk password=***"},
      {"password = 'a b\\' c' host=x", "password = '***' host=x"},
      {"host=x password='unclosed", "host=x password='***"},
      {"host=x password=abc def port=5", "host=x password=*** port=5"},
      {"host=x password=a\\ b", "host=x password=***"},
      {"host=x sslpassword=k3y", "host=x sslpassword=***"},
      {"host=x oauth_client_secret=k3y port=5", "host=x oauth_client_secret=*** port=5"},
      {"host=x password=ab cd=1 port=5", "host=x password=*** port=5"},
      {"host=x PASSWORD=S3cret", "host=x PASSWORD=***"},
      {"host=x:y@z dbname=d", "host=x:y@z dbname=d"},
      // Mistyped URIs, taken for file names, all the same.
      {"postgresql:/clerk:s3cret@host/db", "postgresql:/clerk:***@host/db"},
      {"postgresq://clerk:s3cret@host/db", "postgresq://clerk:***@host/db"},
      {"sqlite:/var/lib/dunmaris.db", "sqlite:/var/lib/dunmaris.db"},
      {"dunmaris.db", "dunmaris.db"},
  };
  for (const auto& [url, masked] : cases) EXPECT_EQ(mask_url(url), masked) << url;
}

// libpq quotes pieces of a string it reads otherwise than it was meant:
// each piece is masked where it stands alone, never inside another word.
TEST(Conninfo, PiecesOfAPasswordAreScrubbedWhereTheyStandAlone) {
  const struct {
    const char* url;
    const char* message;
    const char* scrubbed;
  } cases[] = {
      {"postgresql://clerk:S3cret/x9@host/db",
       "invalid integer value \"S3cret\" for connection option \"port\"",
       "invalid integer value \"***\" for connection option \"port\""},
      {"postgresql://clerk:S3cret/x9@host/db", "database \"x9@host/db\" does not exist",
       "database \"***@host/db\" does not exist"},
      {"postgresql://clerk:S3cret/x9@host/db", "clerk:S3cret/x9@host", "clerk:***@host"},
      {"postgresql://u:ab/cd@h", "abc cd cdx (cd)", "abc *** cdx (***)"},
      {"host=h password=abc def9", "missing \"=\" after \"def9\" in connection info string",
       "missing \"=\" after \"***\" in connection info string"},
      {"postgresql://u:s3cr%65t@h", "s3cret and s3cr%65t", "*** and ***"},
      {"dunmaris.db", "database not found: dunmaris.db", "database not found: dunmaris.db"},
      // A password of two ("e" alone is one of them) and a piece of
      // asterisks: the masks put in are not taken for the piece, and each
      // stretch of masked text is one "***".
      {"postgresql://h/d?password=x *? password=e", "value \"*\"", "valu*** \"***\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scrub(c.message, secrets_in(c.url)), c.scrubbed) << c.url << ": " << c.message;
}

// Connections that fail, in every form: the message begins with the string
// masked and never holds the password nor a piece of it. A key=value string
// is a server's, never a file to create (dbinit creates with `create`).
TEST(Conninfo, FailedConnectionsShowNoPasswordInAnyForm) {
  const struct {
    const char* url;
    const char* begins;
    std::vector<const char*> secret;
    const char* begins_created = nullptr;  // when it differs
  } cases[] = {
      {"host=127.0.0.1 port=1 dbname=dunmaris user=clerk password=S3cret",
       "host=127.0.0.1 port=1 dbname=dunmaris user=clerk password=***: ",
       {"S3cret"}},
      {"host=127.0.0.1 port=1 password='S3 cret'",
       "host=127.0.0.1 port=1 password='***': ",
       {"S3 cret"}},
      {"postgresql://clerk:S3cret/x9@127.0.0.1:1/dunmaris",
       "postgresql://clerk:***@127.0.0.1:1/dunmaris: the password is not read as it is written",
       {"S3cret", "x9"}},
      {"postgresql://clerk:p@ss9@127.0.0.1:1/dunmaris",
       "postgresql://clerk:***@127.0.0.1:1/dunmaris: the password is not read as it is written",
       {"p@ss9", "ss9"}},
      {"postgresql://127.0.0.1:1/dunmaris?password=ab&cd9",
       "postgresql://127.0.0.1:1/dunmaris?"
       "password=***: ",
       {"cd9"}},
      {"host=127.0.0.1 port=1 password=abc def9", "host=127.0.0.1 port=1 password=***: ", {"def9"}},
      {"postgresql://clerk:a?b=c9@127.0.0.1:1/dunmaris",
       "postgresql://clerk:***@127.0.0.1:1/dunmaris: ",
       {"a?b=c9", "c9"}},
      {"postgresql:/clerk:S3cret@127.0.0.1:1/dunmaris",
       "database not found: postgresql:/clerk:***@127.0.0.1:1/dunmaris",
       {"S3cret"},
       "postgresql:/clerk:***@127.0.0.1:1/dunmaris: "},
  };
  std::string dir = (fs::temp_directory_path() / "conninfoXXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  for (const auto& c : cases) {
    for (bool create : {false, true}) {
      Status s = 0;
      std::string message;
      auto b = open_backend(c.url, "dunmaris", create, s, message);
      EXPECT_EQ(b, nullptr) << c.url;
      EXPECT_EQ(s, err::kConnect) << c.url;
      const char* begins = create && c.begins_created ? c.begins_created : c.begins;
      EXPECT_EQ(message.rfind(begins, 0), 0u) << message;
      for (const char* secret : c.secret)
        EXPECT_EQ(message.find(secret), std::string::npos) << secret << " in " << message;
    }
  }
  EXPECT_TRUE(fs::is_empty(dir)) << "a connection string made into a file";
  fs::current_path(cwd);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rt::sql
