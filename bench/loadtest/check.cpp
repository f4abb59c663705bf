// The check of a load run: the clerks' ledgers against the pump table and
// its history.
//
// Every saved price is a tag no other write gives, so each row names the
// write that made it (its version) and each change or delete names the
// version it was made on. In a run without lost writes the versions of one
// pump form one line: each version but the last is followed by exactly one
// acknowledged change or delete, and the last is the row the table holds.
// What breaks the line is a fault:
// - a version of an acknowledged write that nothing followed and that the
//   table does not hold: the write is lost (overwritten by a clerk who never
//   saw it, or never stored although the clerk was told it was); and so is
//   an acknowledged delete of the row the table still holds;
// - a version followed by two acknowledged writes: the second was made on a
//   row that was no longer there (a lost update, or a delete of a pump
//   already deleted, that nobody refused);
// - a stored row that differs from the row its write gave: a half row;
// - a stored row, or a row a clerk saw, that a refused write made, or that
//   no write made: a phantom.
// A write whose clerk was never told the outcome (its program ended during
// the write) may or may not have been stored; the check accepts either.
#include <algorithm>
#include <set>

#include "load.h"

namespace load {
namespace {

// Column 19 of 29, the last entered price: the row's tag.
std::string tag_in(const std::string& row) {
  size_t at = 0;
  for (int i = 0; i < 18; ++i) {
    at = row.find('|', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  return row.substr(at, row.find('|', at) - at);
}

bool is_write(Kind k) {
  return k == Kind::Change || k == Kind::Add || k == Kind::Delete;
}

std::string who(const Op& op) {
  return std::string(kind_name(op.kind)) + " of pump " + std::to_string(op.pump) + " by clerk " +
         std::to_string(op.clerk) + " (operation " + std::to_string(op.seq) + ", " +
         outcome_name(op.outcome) + ")";
}

struct Version {
  int pump = 0;
  const Op* creator = nullptr;  // nullptr: seeded before the load
  std::string row;
};

}  // namespace

Findings check(const History& h) {
  Findings f;
  auto problem = [&](long& count, std::string text) {
    ++count;
    f.problems.push_back(std::move(text));
  };

  std::map<std::string, Version> versions;
  for (const auto& [pump, row] : h.seeded) versions[tag_in(row)] = {pump, nullptr, row};
  for (const Op& op : h.ops) {
    if (!is_write(op.kind)) continue;
    if (op.outcome == Outcome::Ok) ++f.acknowledged;
    if (op.outcome == Outcome::Refused) ++f.refused;
    if (op.outcome == Outcome::Unknown) ++f.unknown;
    if (op.after.empty()) continue;
    if (versions.count(op.after)) {
      problem(f.phantom, "tag " + op.after + " given by two writes: " + who(op));
      continue;
    }
    versions[op.after] = {op.pump, &op, op.row};
  }

  // What followed each version: acknowledged writes, and writes of unknown
  // outcome that may have been stored.
  std::map<std::string, std::vector<const Op*>> acked_after, maybe_after;
  std::set<const Op*> refused_stored;
  for (const Op& op : h.ops) {
    if (op.before.empty() || (op.kind != Kind::Change && op.kind != Kind::Delete)) continue;
    if (op.outcome == Outcome::Ok) acked_after[op.before].push_back(&op);
    if (op.outcome == Outcome::Unknown) maybe_after[op.before].push_back(&op);
    if (op.outcome != Outcome::Ok) continue;
    auto v = versions.find(op.before);
    if (v == versions.end() || v->second.pump != op.pump)
      problem(f.phantom,
              who(op) + " was made on a row no write of the load made (tag " + op.before + ")");
    else if (v->second.creator && v->second.creator->outcome == Outcome::Refused)
      refused_stored.insert(v->second.creator);
  }

  std::map<int, std::string> final_tag;
  for (const auto& [pump, row] : h.final_rows) {
    std::string tag = tag_in(row);
    final_tag[pump] = tag;
    auto v = versions.find(tag);
    if (v == versions.end() || v->second.pump != pump) {
      problem(f.phantom, "pump " + std::to_string(pump) + " holds a row no write made: " + row);
      continue;
    }
    if (v->second.creator && v->second.creator->outcome == Outcome::Refused)
      refused_stored.insert(v->second.creator);
    if (v->second.row != row)
      problem(f.half, "pump " + std::to_string(pump) + " holds\n    " + row + "\n  but " +
                          (v->second.creator ? who(*v->second.creator) : "the seed") +
                          " gave\n    " + v->second.row);
  }
  for (const Op* op : refused_stored)
    problem(f.phantom, who(*op) + " was refused (\"" + op->message + "\") but stored");

  for (const auto& [tag, v] : versions) {
    bool acked = !v.creator || v.creator->outcome == Outcome::Ok;
    auto next = acked_after.find(tag);
    size_t followers = next == acked_after.end() ? 0 : next->second.size();
    bool held = final_tag.count(v.pump) && final_tag[v.pump] == tag;
    if (acked && followers == 0 && !maybe_after.count(tag) && !held)
      problem(f.lost,
              (v.creator ? who(*v.creator) : "the seeded row of pump " + std::to_string(v.pump)) +
                  " is gone, and no write that followed it was acknowledged");
    // A delete acknowledged on the row the table still holds did not happen.
    if (held)
      for (size_t i = 0; i < followers; ++i)
        if (next->second[i]->kind == Kind::Delete)
          problem(f.lost, who(*next->second[i]) + " was acknowledged, but the pump is there");
    for (size_t i = 1; i < followers; ++i)
      problem(f.stale, who(*next->second[i]) + " was acknowledged on row " + tag + ", which " +
                           who(*next->second[0]) + " had already replaced");
  }

  // Adds and deletes of each pump: in one line of versions they alternate.
  struct Count {
    long adds = 0, deletes = 0, maybe_adds = 0, maybe_deletes = 0;
  };
  std::map<int, Count> per_pump;
  for (const Op& op : h.ops) {
    if (op.kind != Kind::Add && op.kind != Kind::Delete) continue;
    Count& c = per_pump[op.pump];
    bool add = op.kind == Kind::Add;
    if (op.outcome == Outcome::Ok) ++(add ? c.adds : c.deletes);
    if (op.outcome == Outcome::Unknown) ++(add ? c.maybe_adds : c.maybe_deletes);
  }
  for (const auto& [pump, c] : per_pump) {
    long growth = long(h.final_rows.count(pump)) - long(h.seeded.count(pump));
    long extra = c.adds - c.deletes - c.maybe_deletes - growth;
    for (long i = 0; i < extra; ++i)
      problem(f.double_adds, "pump " + std::to_string(pump) + ": " + std::to_string(c.adds) +
                                 " adds acknowledged, " + std::to_string(c.deletes) +
                                 " deletes: two adds believed they created it");
  }

  if (!h.audited) return f;

  // The history: one change row (the price) for each acknowledged change,
  // one add or delete row for each acknowledged add or delete, nothing for
  // a refused write, and the users who made them.
  std::multiset<std::string> wanted, allowed;
  auto key = [](int pump, const std::string& old_value, const std::string& new_value) {
    return std::to_string(pump) + " " + old_value + " -> " + new_value;
  };
  for (const Op& op : h.ops) {
    if (op.kind != Kind::Change) continue;
    bool stored = acked_after.count(op.after) || maybe_after.count(op.after) ||
                  (final_tag.count(op.pump) && final_tag[op.pump] == op.after);
    if (op.outcome == Outcome::Ok) wanted.insert(key(op.pump, op.before, op.after));
    if (op.outcome == Outcome::Unknown && stored) allowed.insert(key(op.pump, op.before, op.after));
  }
  std::map<int, long> audit_adds, audit_deletes;
  for (const AuditRow& a : h.audit) {
    std::string pump = "pump " + std::to_string(a.pump);
    if (a.os_user != h.os_user || a.db_user != h.db_user || !a.timed)
      problem(f.audit_mismatch, "history row of " + pump + " names database user " + a.db_user +
                                    " and system user " + a.os_user + (a.timed ? "" : ", no time"));
    if (a.action == "add" || a.action == "delete") {
      ++(a.action == "add" ? audit_adds : audit_deletes)[a.pump];
      if (a.column != "\\N" || a.old_value != "\\N" || a.new_value != "\\N")
        problem(f.audit_mismatch,
                "history row of the " + a.action + " of " + pump + " names a column: " + a.column);
      continue;
    }
    if (a.action != "change" || a.column != "rspf_last_price") {
      problem(f.audit_mismatch, "history row of " + pump + ": " + a.action + " of " + a.column +
                                    " " + a.old_value + " -> " + a.new_value +
                                    ", which no clerk changed");
      continue;
    }
    std::string k = key(a.pump, a.old_value, a.new_value);
    if (auto w = wanted.find(k); w != wanted.end())
      wanted.erase(w);
    else if (auto o = allowed.find(k); o != allowed.end())
      allowed.erase(o);
    else
      problem(f.audit_mismatch, "history row of a change of " + pump + " (" + k +
                                    ") that no acknowledged write made");
  }
  for (const std::string& k : wanted)
    problem(f.audit_mismatch, "acknowledged change without its history row: pump " + k);
  for (const auto& [pump, c] : per_pump) {
    auto in_range = [](long got, long least, long most) { return got >= least && got <= most; };
    if (!in_range(audit_adds[pump], c.adds, c.adds + c.maybe_adds))
      problem(f.audit_mismatch,
              "pump " + std::to_string(pump) + ": " + std::to_string(audit_adds[pump]) +
                  " add rows in the history, " + std::to_string(c.adds) + " adds acknowledged");
    if (!in_range(audit_deletes[pump], c.deletes, c.deletes + c.maybe_deletes))
      problem(f.audit_mismatch, "pump " + std::to_string(pump) + ": " +
                                    std::to_string(audit_deletes[pump]) +
                                    " delete rows in the history, " + std::to_string(c.deletes) +
                                    " deletes acknowledged");
  }
  for (const auto& [pump, n] : audit_adds)
    if (!per_pump.count(pump) && n)
      problem(f.audit_mismatch, "pump " + std::to_string(pump) + ": add rows without adds");
  for (const auto& [pump, n] : audit_deletes)
    if (!per_pump.count(pump) && n)
      problem(f.audit_mismatch, "pump " + std::to_string(pump) + ": delete rows without deletes");
  return f;
}

}  // namespace load
