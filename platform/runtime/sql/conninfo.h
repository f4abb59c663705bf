// The connection strings that DATABASE_URL may hold, and the passwords in
// them, found so that no message, log or description ever shows one.
//
// A PostgreSQL server is named by a URI ("postgresql://clerk:secret@db/
// dunmaris?sslmode=require", or "postgres://") or by libpq's key=value form
// ("host=db dbname=dunmaris user=clerk password=secret"). Anything else is
// an SQLite file.
//
// Passwords are looked for as their writer meant them, not only as libpq
// reads them: a URI's user part runs to its last "@" (so a "/", "?" or "#"
// left unencoded in the password stays in it), a parameter's value runs to
// the next parameter (so a blank or an "&" left unquoted or unencoded stays
// in it). A string libpq reads otherwise than it was meant is where libpq's
// own messages quote pieces of a password ("invalid integer value "S3cret"
// for connection option "port""): scrub() masks those pieces too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::sql {

// Whether `url` names a PostgreSQL server: a postgresql:// or postgres://
// URI, or a string that begins (after blanks) with one of libpq's keywords
// (in any case) and "=".
bool is_postgres_conninfo(std::string_view url);

// Whether the values of libpq's `keyword` (in lower case) are secrets:
// password, sslpassword, and the client's own secrets of OAuth and SCRAM.
bool is_secret_keyword(std::string_view keyword);

// One password (or other secret) of a connection string: where it stands,
// the keyword that gave it in lower case ("password" for a URI's user
// part), and its value as meant (a URI's percent-encoding decoded, a quoted
// value unquoted).
struct PasswordSpan {
  size_t at = 0;
  size_t size = 0;
  std::string keyword;
  std::string value;
};
// Every password in `url`, in any of the forms, however broken; a text that
// is no connection string at all (an SQLite path) may hold one too.
std::vector<PasswordSpan> password_spans(std::string_view url);

// What to scrub() out of messages about a connection string: each password
// as written and as meant, and each piece of them between the characters at
// which libpq cuts a connection string.
struct Secrets {
  std::vector<std::string> whole;
  std::vector<std::string> pieces;
  // Adds `password` (as written or as read) and its pieces.
  void add(std::string_view password);
  // Adds a piece of a password (a misreading of one) and its own pieces.
  void add_piece(std::string_view piece);
};
Secrets secrets_in(std::string_view url);

// `text` with each secret replaced by "***": a whole password wherever it
// stands, a piece of one where it stands alone (not within a longer word).
std::string scrub(std::string text, const Secrets& secrets);

// `url` fit to show: every password in it (see password_spans) is "***".
std::string mask_url(const std::string& url);

}  // namespace rt::sql
