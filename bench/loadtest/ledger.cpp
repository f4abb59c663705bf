// The clerks' ledger: rows as text, tags, and the ledger file's lines, one
// tab-separated line per operation, written as each operation ends so that
// a clerk whose program stops leaves everything it was told.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "load.h"
#include "value/record.h"

namespace load {
namespace {

// Written for an empty text, so that each text column of a ledger line holds something; unfield
// turns it back into the empty text.
constexpr const char* kNone = "-";

std::string field(const std::string& s) {
  return s.empty() ? kNone : s;
}
std::string unfield(const std::string& s) {
  return s == kNone ? std::string() : s;
}

// Begins with one empty piece and opens another at each separator, so n separators give n + 1
// pieces, empty ones included. Even a blank line gives one piece, which lets read_ledger look at
// f[0] before it checks the size.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// The whole text must be used up: "12x" stops after two characters and fails. stoll throws on a
// text without digits or a number out of range, and that too becomes false.
bool parse_long(const std::string& s, long long& v) {
  try {
    size_t used = 0;
    v = std::stoll(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Turns a name back into its value by trying 0 to count - 1, so the enumerators must run from 0
// without gaps and `count` must grow with the enum.
template <class E>
bool parse_enum(const std::string& s, E& out, const char* (*name)(E), int count) {
  for (int i = 0; i < count; ++i)
    if (s == name(E(i))) {
      out = E(i);
      return true;
    }
  return false;
}

}  // namespace

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Find:
      return "find";
    case Kind::Browse:
      return "browse";
    case Kind::Change:
      return "change";
    case Kind::Add:
      return "add";
    case Kind::Delete:
      return "delete";
  }
  return "?";
}

const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::None:
      return "none";
    case Outcome::Ok:
      return "ok";
    case Outcome::Refused:
      return "refused";
    case Outcome::Unknown:
      return "unknown";
  }
  return "?";
}

std::string row_text(const dispmnt::RsPump& r) {
  std::string out;
  for (const rt::Value* v : rt::args(r)) {
    if (!out.empty()) out += '|';
    out += v->is_null() ? "\\N" : rt::rtrim_blanks(v->to_text());
  }
  return out;
}

std::string tag_of(const dispmnt::RsPump& r) {
  return r.rspf_last_price.is_null() ? "\\N" : r.rspf_last_price.to_text();
}

std::string tag_price(long long n) {
  char buf[32];
  // The remainder is padded to four digits: tag 7 gives "0.0007" and tag 12345 gives "1.2345".
  std::snprintf(buf, sizeof buf, "%lld.%04lld", n / 10000, n % 10000);
  // As the column gives it back: through the column's own type.
  rt::Decimal<8, 4> price;
  if (price.assign_text(buf) < 0) return buf;
  return price.to_text();
}

// The order of the thirteen columns is a contract with read_ledger, which picks them by position;
// change both together.
std::string ledger_line(const Op& op) {
  std::ostringstream o;
  o << "op\t" << op.clerk << '\t' << op.seq << '\t' << kind_name(op.kind) << '\t' << op.pump << '\t'
    << outcome_name(op.outcome) << '\t' << op.save_us << '\t' << op.start_us << '\t' << op.end_us
    << '\t' << field(op.before) << '\t' << field(op.after) << '\t' << field(op.row) << '\t'
    << field(op.message) << '\n';
  return o.str();
}

std::string fault_line(const Fault& f) {
  std::string text = f.text;
  // A tab or newline inside the text would break the three columns that read_ledger expects of a
  // fault.
  for (char& c : text)
    if (c == '\t' || c == '\n') c = ' ';
  return "fault\t" + std::to_string(f.clerk) + '\t' + text + '\n';
}

// Adds to what the vectors already hold, so several ledgers can be gathered in one pair. After a
// bad line the entries read before it stay.
bool read_ledger(const std::string& path, std::vector<Op>& ops, std::vector<Fault>& faults,
                 std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> f = split(line, '\t');
    long long v[6];
    if (f[0] == "fault" && f.size() == 3 && parse_long(f[1], v[0])) {
      faults.push_back({int(v[0]), f[2]});
      continue;
    }
    Op op;
    // The size is tested before any column past the first is read, and the || chain stops at the
    // first failure. A fault line of the wrong shape ends here too and is refused.
    if (f[0] != "op" || f.size() != 13 || !parse_long(f[1], v[0]) || !parse_long(f[2], v[1]) ||
        !parse_enum(f[3], op.kind, kind_name, 5) || !parse_long(f[4], v[2]) ||
        !parse_enum(f[5], op.outcome, outcome_name, 4) || !parse_long(f[6], v[3]) ||
        !parse_long(f[7], v[4]) || !parse_long(f[8], v[5])) {
      error = path + ":" + std::to_string(n) + ": not a ledger line: " + line;
      return false;
    }
    op.clerk = int(v[0]);
    op.seq = long(v[1]);
    op.pump = int(v[2]);
    op.save_us = v[3];
    op.start_us = v[4];
    op.end_us = v[5];
    op.before = unfield(f[9]);
    op.after = unfield(f[10]);
    op.row = unfield(f[11]);
    op.message = unfield(f[12]);
    ops.push_back(std::move(op));
  }
  return true;
}

}  // namespace load
