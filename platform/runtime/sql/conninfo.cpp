// Connection strings: which backend a DATABASE_URL names, where its
// passwords stand, and the masking of them in what is shown.
#include "sql/conninfo.h"

#include <algorithm>
#include <cctype>

namespace rt::sql {
namespace {

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

bool is_uri(std::string_view s) {
  return starts_with(s, "postgresql://") || starts_with(s, "postgres://");
}

bool is_keyword_char(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// libpq's connection keywords (and "ssl", which a URI takes too): only one
// of them, followed by "=", begins a parameter; any other text is part of a
// value (an "&" or a blank left unencoded or unquoted in a password).
constexpr std::string_view kKeywords[] = {
    "application_name",
    "channel_binding",
    "client_encoding",
    "connect_timeout",
    "dbname",
    "fallback_application_name",
    "gssdelegation",
    "gssencmode",
    "gsslib",
    "host",
    "hostaddr",
    "keepalives",
    "keepalives_count",
    "keepalives_idle",
    "keepalives_interval",
    "krbsrvname",
    "load_balance_hosts",
    "max_protocol_version",
    "min_protocol_version",
    "oauth_client_id",
    "oauth_client_secret",
    "oauth_issuer",
    "oauth_scope",
    "options",
    "passfile",
    "password",
    "port",
    "replication",
    "require_auth",
    "requirepeer",
    "requiressl",
    "scram_client_key",
    "scram_server_key",
    "service",
    "ssl",
    "ssl_max_protocol_version",
    "ssl_min_protocol_version",
    "sslcert",
    "sslcertmode",
    "sslcompression",
    "sslcrl",
    "sslcrldir",
    "sslkey",
    "sslkeylogfile",
    "sslmode",
    "sslnegotiation",
    "sslpassword",
    "sslrootcert",
    "sslsni",
    "target_session_attrs",
    "tcp_user_timeout",
    "user",
};

// Whether a parameter (one of libpq's keywords in any case, then "=",
// blanks allowed before the "=" unless `in_uri`) begins at `at`.
bool parameter_at(std::string_view s, size_t at, bool in_uri) {
  size_t i = at;
  while (i < s.size() && is_keyword_char(s[i])) ++i;
  if (i == at) return false;
  const std::string keyword = lowered(s.substr(at, i - at));
  if (std::find(std::begin(kKeywords), std::end(kKeywords), keyword) == std::end(kKeywords))
    return false;
  if (!in_uri)
    while (i < s.size() && is_blank(s[i])) ++i;
  return i < s.size() && s[i] == '=';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += char(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Where the part after a URI's scheme begins: after "scheme:" and its
// slashes when the text begins with a scheme, else after the first "://";
// npos for a text with neither.
size_t after_scheme(std::string_view s) {
  size_t i = 0;
  if (!s.empty() && std::isalpha(static_cast<unsigned char>(s[0]))) {
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '+' ||
                            s[i] == '-' || s[i] == '.'))
      ++i;
    if (i < s.size() && s[i] == ':') {
      ++i;
      while (i < s.size() && s[i] == '/') ++i;
      return i;
    }
  }
  size_t k = s.find("://");
  return k == std::string_view::npos ? k : k + 3;
}

// The password of a URI's user part: from the first ":" after the scheme
// to the "@" that ends the user part. libpq takes the first "@" before the
// first "/" for it; a writer who left an "@" or a "/" unencoded in the
// password meant the last "@" before the query (the first "?" that a
// parameter follows). Whichever ends later is taken: the span then holds
// libpq's reading and the writer's meaning both.
void user_part_password(std::string_view s, std::vector<PasswordSpan>& out) {
  size_t start = after_scheme(s);
  if (start == std::string_view::npos) return;
  std::string_view rest = s.substr(start);
  size_t query = 0;
  while ((query = rest.find('?', query)) != std::string_view::npos &&
         !parameter_at(rest, query + 1, true))
    ++query;
  size_t at = rest.substr(0, query).rfind('@');
  size_t before_slash = rest.substr(0, rest.find('/')).rfind('@');
  if (at == std::string_view::npos || (before_slash != std::string_view::npos && before_slash > at))
    at = before_slash;
  if (at == std::string_view::npos) return;
  size_t colon = rest.substr(0, at).find(':');
  if (colon == std::string_view::npos || colon + 1 == at) return;
  std::string_view raw = rest.substr(colon + 1, at - colon - 1);
  out.push_back({start + colon + 1, raw.size(), "password", percent_decoded(raw)});
}

// The values of the parameters that hold secrets (is_secret_keyword), in
// any case: a URI's query parameter runs to the next "&" and parameter, a
// key=value parameter to the next blank and parameter (or to its closing
// quote).
void parameter_passwords(std::string_view s, std::vector<PasswordSpan>& out) {
  for (size_t key = 0; key < s.size(); ++key) {
    if (!is_keyword_char(s[key]) || (key > 0 && is_keyword_char(s[key - 1]))) continue;
    size_t v = key;
    while (v < s.size() && is_keyword_char(s[v])) ++v;
    const std::string keyword = lowered(s.substr(key, v - key));
    if (!is_secret_keyword(keyword)) continue;
    while (v < s.size() && is_blank(s[v])) ++v;
    if (v >= s.size() || s[v] != '=') continue;
    ++v;
    const bool in_uri = key > 0 && (s[key - 1] == '?' || s[key - 1] == '&');
    if (!in_uri)
      while (v < s.size() && is_blank(s[v])) ++v;
    size_t end = v;
    std::string value;
    if (!in_uri && v < s.size() && s[v] == '\'') {
      // Quoted: backslash escapes, up to the closing quote (or the end).
      size_t i = v + 1;
      for (; i < s.size() && s[i] != '\''; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        value += s[i];
      }
      out.push_back({v + 1, i - v - 1, keyword, value});
      continue;
    }
    if (in_uri) {
      while ((end = s.find('&', end)) != std::string_view::npos && !parameter_at(s, end + 1, true))
        ++end;
      if (end == std::string_view::npos) end = s.size();
      value = percent_decoded(s.substr(v, end - v));
    } else {
      // Unquoted: a backslash escapes the character after it, a blank too.
      for (; end < s.size(); ++end) {
        if (s[end] == '\\' && end + 1 < s.size()) {
          value += s[++end];
          continue;
        }
        if (is_blank(s[end])) {
          size_t next = end;
          while (next < s.size() && is_blank(s[next])) ++next;
          if (next == s.size() || parameter_at(s, next, false)) break;
        }
        value += s[end];
      }
    }
    if (end > v) out.push_back({v, end - v, keyword, value});
  }
}

}  // namespace

bool is_secret_keyword(std::string_view keyword) {
  return keyword.ends_with("password") || keyword == "oauth_client_secret" ||
         keyword == "scram_client_key" || keyword == "scram_server_key";
}

bool is_postgres_conninfo(std::string_view url) {
  if (is_uri(url)) return true;
  size_t i = 0;
  while (i < url.size() && is_blank(url[i])) ++i;
  return parameter_at(url, i, false);
}

std::vector<PasswordSpan> password_spans(std::string_view url) {
  std::vector<PasswordSpan> out;
  // A key=value string has no user part; any other text may be a URI, or
  // one mistyped into something taken for a file name.
  const bool key_value = is_postgres_conninfo(url) && !is_uri(url);
  if (!key_value) user_part_password(url, out);
  parameter_passwords(url, out);
  std::sort(out.begin(), out.end(),
            [](const PasswordSpan& a, const PasswordSpan& b) { return a.at < b.at; });
  return out;
}

void Secrets::add(std::string_view password) {
  if (password.empty()) return;
  if (std::find(whole.begin(), whole.end(), password) == whole.end()) whole.emplace_back(password);
  add_piece(password);
}

void Secrets::add_piece(std::string_view text) {
  // The characters at which libpq cuts a URI or a key=value string, and
  // those of its quoting in messages.
  static constexpr std::string_view kCuts = " \t\r\n\f\v'\"\\/?#@:&=%[],;";
  size_t from = 0;
  while (from < text.size()) {
    size_t cut = text.find_first_of(kCuts, from);
    std::string_view piece = text.substr(from, cut == std::string_view::npos ? cut : cut - from);
    if (!piece.empty() && std::find(whole.begin(), whole.end(), piece) == whole.end() &&
        std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
      pieces.emplace_back(piece);
    if (cut == std::string_view::npos) break;
    from = cut + 1;
  }
}

Secrets secrets_in(std::string_view url) {
  Secrets s;
  for (const PasswordSpan& p : password_spans(url)) {
    s.add(url.substr(p.at, p.size));
    s.add(p.value);
  }
  return s;
}

std::string scrub(std::string text, const Secrets& secrets) {
  // Longer first, so that no password leaves a tail of itself behind a
  // shorter one it holds. Every secret is looked for in the text as it
  // came, and what they cover is marked first: a mask put in never becomes
  // text that a later secret (a piece of asterisks) is found in, and each
  // run of covered text becomes one "***".
  auto by_length = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return v;
  };
  std::vector<bool> covered(text.size(), false);
  auto cover = [&](size_t at, size_t size) {
    std::fill(covered.begin() + std::ptrdiff_t(at), covered.begin() + std::ptrdiff_t(at + size),
              true);
  };
  for (const std::string& w : by_length(secrets.whole))
    for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1))
      cover(at, w.size());
  // A piece counts where it stands alone: next to the text's ends, a
  // character that is no word's, or text already masked.
  auto apart = [&](size_t i) { return covered[i] || !is_word_char(text[i]); };
  for (const std::string& p : by_length(secrets.pieces))
    for (size_t at = text.find(p); at != std::string::npos; at = text.find(p, at + 1)) {
      size_t end = at + p.size();
      if ((at == 0 || apart(at - 1)) && (end == text.size() || apart(end))) cover(at, p.size());
    }
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (!covered[i]) {
      out += text[i];
      continue;
    }
    out += "***";
    while (i + 1 < text.size() && covered[i + 1]) ++i;
  }
  return out;
}

std::string mask_url(const std::string& url) {
  // The spans come by where they begin; spans that overlap are masked as one.
  std::string out;
  size_t copied = 0;  // the url before this is in `out`
  size_t end = 0;     // the end of the span being masked
  bool masking = false;
  for (const PasswordSpan& p : password_spans(url)) {
    if (masking && p.at <= end) {
      end = std::max(end, p.at + p.size);
      continue;
    }
    if (masking) {
      out += "***";
      copied = end;
    }
    out.append(url, copied, p.at - copied);
    end = p.at + p.size;
    masking = true;
  }
  if (masking) {
    out += "***";
    copied = end;
  }
  out.append(url, copied, std::string::npos);
  return out;
}

}  // namespace rt::sql
