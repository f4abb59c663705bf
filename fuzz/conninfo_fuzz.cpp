// Fuzz target: the passwords of connection strings, masked in what is shown.
//
// Input: one byte that chooses the form, then the password. The target
// writes the password into a connection string of that form the way its
// writer would (the reference: where the password stands is known, since
// the target put it there), and checks:
//   - mask_url() shows the string's text before the password as it stands,
//     then "***", and never the password;
//   - scrub() of a message that quotes the password, and of one that quotes
//     the whole string, with the string's secrets_in(), shows neither the
//     password nor any piece of it between libpq's cutting characters that
//     stands alone in the message;
//   - for a password with nothing in it that could be taken for another
//     secret's keyword, the masked string is exactly the string with the
//     password replaced by "***".
// Only passwords whose end the form's rules leave in no doubt are checked:
// not, in a URI's user part, one with both a "/" and a "?" followed by a
// parameter left unencoded; not, in a URI's query, one with an "&" and a
// parameter; not, unquoted in the key=value form, one with a blank and a
// parameter, a blank at either end, or a quote first.
// Any text at all, the whole input as a string, must mask and scrub
// without a fault under the sanitizers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "sql/conninfo.h"

namespace {

[[noreturn]] void finding(const std::string& what, const std::string& url, const std::string& got) {
  std::fprintf(stderr, "MISMATCH %s\n  url: \"%s\"\n  got: \"%s\"\n", what.c_str(), url.c_str(),
               got.c_str());
  std::abort();
}

bool is_keyword_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Whether `s` holds `sep`, then a word and "=" (for a blank, with blanks
// allowed around the word): what a reader of the form may take for a new
// parameter.
bool starts_parameter(std::string_view s, char sep) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != sep) continue;
    size_t j = i + 1;
    while (sep == ' ' && j < s.size() && s[j] == ' ') ++j;
    size_t k = j;
    while (k < s.size() && is_keyword_char(s[k])) ++k;
    size_t eq = k;
    while (sep == ' ' && eq < s.size() && s[eq] == ' ') ++eq;
    if (k > j && eq < s.size() && s[eq] == '=') return true;
  }
  return false;
}

bool has_blank(std::string_view s) {
  for (char c : s)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return true;
  return false;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// A password holding a secret's keyword may start a second span of its own.
bool names_a_secret(std::string_view pw) {
  const std::string l = lower(pw);
  return l.find("password") != l.npos || l.find("secret") != l.npos || l.find("scram_") != l.npos;
}

struct Written {
  std::string url;
  size_t at = 0;       // where the password stands
  std::string as_put;  // the password as it stands there (quoted forms escape it)
  bool meant = true;   // the form's rules leave no doubt where it ends
  bool plain = false;  // and nothing else in it is taken for a secret
};

Written write(int form, const std::string& pw) {
  Written w;
  w.as_put = pw;
  switch (form) {
    case 0:    // a URI's user part
    case 1: {  // the same with one slash short: a mistyped URI, taken for a file
      std::string head = form == 0 ? "postgresql://clerk:" : "postgresql:/clerk:";
      w.url = head + pw + "@db.example:5432/dunmaris?sslmode=require";
      w.at = head.size();
      // Both a "/" and a "?" with a parameter unencoded: no reader can tell
      // where the user part ends.
      w.meant = !(pw.find('/') != pw.npos && starts_parameter(pw, '?'));
      w.plain = w.meant && !names_a_secret(pw);
      break;
    }
    case 2: {  // a URI's query parameter
      std::string head = "postgresql://db.example/dunmaris?user=clerk&password=";
      w.url = head + pw + "&sslmode=require";
      w.at = head.size();
      w.meant = !starts_parameter(pw, '&');
      w.plain = w.meant && !names_a_secret(pw) && pw.find('&') == pw.npos;
      break;
    }
    case 3: {  // key=value, unquoted
      std::string head = "host=db.example dbname=dunmaris password=";
      w.url = head + pw + " user=clerk";
      w.at = head.size();
      // A value that begins with a quote is quoted; a blank and a word
      // with "=" begin another parameter; blanks around it are none of it;
      // a backslash at its end escapes the blank after it.
      w.meant = pw.front() != '\'' && pw.back() != '\\' && !starts_parameter(pw, ' ') &&
                !has_blank(pw.substr(0, 1)) && !has_blank(pw.substr(pw.size() - 1));
      w.plain = w.meant && !names_a_secret(pw) && !has_blank(pw) && pw.find('\\') == pw.npos;
      break;
    }
    default: {  // key=value, quoted, with its escapes
      std::string head = "host=db.example password='";
      std::string quoted;
      for (char c : pw) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
      }
      w.url = head + quoted + "' user=clerk";
      w.at = head.size();
      w.as_put = quoted;
      w.plain = !names_a_secret(pw);
      break;
    }
  }
  return w;
}

bool word_char(char c) {
  return (c >= '0' && c <= '9') || is_keyword_char(c);
}

// Whether `piece` stands alone somewhere in `text`.
bool stands_alone(const std::string& text, const std::string& piece) {
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    size_t end = at + piece.size();
    if ((at == 0 || !word_char(text[at - 1])) && (end == text.size() || !word_char(text[end])))
      return true;
  }
  return false;
}

// `text` with each "***" the masking put in as one byte that no password
// holds, so that a password of asterisks is not found in the masks.
std::string unmasked(std::string text) {
  for (size_t at = text.find("***"); at != std::string::npos; at = text.find("***", at))
    text.replace(at, 3, "\x01");
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  const std::string any(reinterpret_cast<const char*>(data), size);
  (void)rt::sql::mask_url(any);
  (void)rt::sql::scrub(any, rt::sql::secrets_in(any));
  if (size < 2) return 0;

  // Printable ASCII only, as a password typed into a setting is.
  std::string pw;
  for (size_t i = 1; i < size; ++i)
    if (data[i] >= 0x20 && data[i] < 0x7f) pw += char(data[i]);
  if (pw.empty()) return 0;
  const Written w = write(data[0] % 5, pw);

  if (!w.meant) return 0;
  const std::string masked = rt::sql::mask_url(w.url);
  const std::string prefix = w.url.substr(0, w.at) + "***";
  if (masked.compare(0, prefix.size(), prefix) != 0)
    finding("the start is not kept", w.url, masked);
  // The password may also be a piece of the string's own text ("db",
  // "clerk"): only the text after the prefix must not show it.
  if (unmasked(masked.substr(prefix.size())).find(pw) != std::string::npos &&
      w.url.find(pw, w.at + w.as_put.size()) == std::string::npos)
    finding("the password shows", w.url, masked);
  if (w.plain) {
    std::string expected = w.url;
    expected.replace(w.at, w.as_put.size(), "***");
    if (masked != expected) finding("not masked exactly", w.url, masked);
  }

  const rt::sql::Secrets secrets = rt::sql::secrets_in(w.url);
  for (const std::string& message :
       {"invalid value \"" + pw + "\" for connection option \"port\"", "cannot read: " + w.url}) {
    const std::string scrubbed = rt::sql::scrub(message, secrets);
    if (unmasked(scrubbed).find(pw) != std::string::npos)
      finding("a message shows it", w.url, scrubbed);
  }
  // Each piece of the password between libpq's cutting characters, quoted
  // alone in a message, is masked there.
  static constexpr std::string_view kCuts = " \t\r\n\f\v'\"\\/?#@:&=%[],;";
  for (size_t from = 0; from < pw.size();) {
    size_t cut = pw.find_first_of(kCuts, from);
    std::string piece = pw.substr(from, cut == std::string::npos ? cut : cut - from);
    if (!piece.empty()) {
      const std::string scrubbed = rt::sql::scrub("value \"" + piece + "\"", secrets);
      if (stands_alone(unmasked(scrubbed), piece))
        finding("a piece shows: " + piece, w.url, scrubbed);
    }
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  return 0;
}
