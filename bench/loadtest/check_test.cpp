// The check of a load run, on histories written out by hand: a run that
// went right passes, and each way of losing or spoiling a write is found
// and counted as what it is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "load.h"
#include "value/record.h"

namespace load {
namespace {

// A pump of the station with last entered price `price`; `pos` stands for
// any other column a write might spoil.
std::string row(int pump, const std::string& price, const std::string& pos = "001") {
  // The same pump and price give the same text each time, so check() sees a half row only where a
  // case passes another pos. Columns not set below stay null.
  dispmnt::RsPump r;
  rt::set_null(r);
  r.rspf_prft_ctr = kStation;
  r.rspf_pumpnum = pump;
  r.rspf_pumpseq = 1;
  r.rspf_pos_xref = pos;
  r.rspf_class = "GAS";
  r.rspf_prodlnk = 121;
  r.rspf_tank_nbr = "T1";
  r.rspf_use_g = "RETAIL";
  r.rspf_blend = "N";
  // check() finds the write behind a row by the tag in this column, so any status but 0 fails the
  // test and shows the price.
  EXPECT_EQ(r.rspf_last_price.assign_text(price), 0) << price;
  return row_text(r);
}

// Builds one ledger entry as a clerk would leave it. An empty before means the write was made on
// no row (an add); an empty after means it makes no version (a delete), and then no row text is
// built either.
Op write(Kind kind, int clerk, int pump, std::string before, std::string after, Outcome outcome,
         std::string message = "") {
  // The count runs on across the cases. check() uses the number only to name an operation in its
  // messages, so no case depends on its value.
  static long seq = 0;
  Op op;
  op.clerk = clerk;
  op.seq = ++seq;
  op.kind = kind;
  op.pump = pump;
  op.outcome = outcome;
  // A clerk records a refusal with the text that told of it, and check() quotes that text when a
  // refused write turns out to be stored.
  op.message = outcome == Outcome::Refused && message.empty() ? "refused" : message;
  op.before = std::move(before);
  // Copied, not moved, because the row below is still built from after.
  op.after = after;
  if (!after.empty()) op.row = row(pump, after);
  return op;
}
Op change(int clerk, int pump, std::string before, std::string after, Outcome o = Outcome::Ok) {
  return write(Kind::Change, clerk, pump, std::move(before), std::move(after), o);
}
Op add(int clerk, int pump, std::string after, Outcome o = Outcome::Ok) {
  return write(Kind::Add, clerk, pump, "", std::move(after), o);
}
Op remove(int clerk, int pump, std::string before, Outcome o = Outcome::Ok) {
  return write(Kind::Delete, clerk, pump, std::move(before), "", o);
}

AuditRow changed(int pump, std::string old_value, std::string new_value,
                 std::string column = "rspf_last_price") {
  return {pump,    "change", std::move(column), std::move(old_value), std::move(new_value), "\\N",
          "clerk", true};
}
AuditRow added(int pump) {
  return {pump, "add", "\\N", "\\N", "\\N", "\\N", "clerk", true};
}
AuditRow deleted(int pump) {
  return {pump, "delete", "\\N", "\\N", "\\N", "\\N", "clerk", true};
}

// Seeded pumps 1 and 2 with tags 0.0001 and 0.0002.
const std::string s1 = "0.0001", s2 = "0.0002";
// The table starts out equal to the seed, so a case that leaves final_rows alone describes a run
// in which nothing was stored.
History seeded() {
  History h;
  h.seeded = {{1, row(1, s1)}, {2, row(2, s2)}};
  h.final_rows = h.seeded;
  // Has to equal the system user in the rows of changed(), added() and deleted(); check() reports
  // each history row that names another.
  h.os_user = "clerk";
  return h;
}

// Counters left out of a case are expected to be zero, so each case also proves that its fault is
// not counted under another heading.
struct Expected {
  long lost = 0, stale = 0, half = 0, phantom = 0, double_adds = 0, audit_mismatch = 0;
};

struct Case {
  const char* what;
  std::function<History()> history;
  Expected expected;
};

TEST(LoadCheck, CountsEachWayOfLosingOrSpoilingAWrite) {
  const Case cases[] = {
      {"changes, a delete, an add and a refusal, one after another",
       [] {
         // Pump 1 goes 0.0001, 10.0001, 20.0001, deleted, 20.0002. The refused change still names
         // the deleted row, and neither its tag nor a history row of it may appear.
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001"), change(1, 1, "10.0001", "20.0001"),
                  remove(0, 1, "20.0001"), add(1, 1, "20.0002"),
                  change(0, 1, "20.0001", "10.0003", Outcome::Refused)};
         h.final_rows[1] = row(1, "20.0002");
         h.audit = {changed(1, s1, "10.0001"), changed(1, "10.0001", "20.0001"), deleted(1),
                    added(1)};
         return h;
       },
       {}},
      {"a lost update: two changes of the row both acknowledged",
       [] {
         // 0.0001 has two acknowledged followers (stale), and 10.0001 has none and is not in the
         // table (lost). The history says 10.0001 -> 20.0001 where the ledger says 0.0001 ->
         // 20.0001: one row too many and one missing, hence two mismatches.
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001"), change(1, 1, s1, "20.0001")};
         h.final_rows[1] = row(1, "20.0001");
         // The history saw the row the second change overwrote.
         h.audit = {changed(1, s1, "10.0001"), changed(1, "10.0001", "20.0001")};
         return h;
       },
       {.lost = 1, .stale = 1, .audit_mismatch = 2}},
      {"an acknowledged change that was never stored",
       [] {
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001")};
         return h;
       },
       {.lost = 1, .audit_mismatch = 1}},
      {"a half row: the price stored, another column spoilt",
       [] {
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001")};
         h.final_rows[1] = row(1, "10.0001", "099");
         h.audit = {changed(1, s1, "10.0001")};
         return h;
       },
       {.half = 1}},
      {"a refused change stored all the same",
       [] {
         // The loss is the seeded row: it is gone, and a refused change does not count as its
         // follower.
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001", Outcome::Refused)};
         h.final_rows[1] = row(1, "10.0001");
         h.audit = {changed(1, s1, "10.0001")};
         return h;
       },
       {.lost = 1, .phantom = 1, .audit_mismatch = 1}},
      {"a refused change another clerk then saw and changed",
       [] {
         // The refused row is no longer in the table; it is found through the before tag of the
         // second change.
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001", Outcome::Refused),
                  change(1, 1, "10.0001", "20.0001")};
         h.final_rows[1] = row(1, "20.0001");
         h.audit = {changed(1, "10.0001", "20.0001")};
         return h;
       },
       {.lost = 1, .phantom = 1}},
      {"two adds both believed they created the pump",
       [] {
         // Two adds and no delete, while the table grew by one pump, leave one add too many. The
         // overwritten 10.0001 is also lost.
         History h = seeded();
         h.ops = {add(0, 3, "10.0001"), add(1, 3, "20.0001")};
         h.final_rows[3] = row(3, "20.0001");
         h.audit = {added(3), added(3)};
         return h;
       },
       {.lost = 1, .double_adds = 1}},
      {"a duplicate add refused, the other stored",
       [] {
         History h = seeded();
         h.ops = {add(0, 3, "10.0001"), add(1, 3, "20.0001", Outcome::Refused)};
         h.final_rows[3] = row(3, "10.0001");
         h.audit = {added(3)};
         return h;
       },
       {}},
      {"a delete acknowledged on a pump already deleted",
       [] {
         // Both deletes name the seeded row, so the second is stale. Nothing is lost, since the
         // row does have an acknowledged follower.
         History h = seeded();
         h.ops = {remove(0, 1, s1), remove(1, 1, s1)};
         h.final_rows.erase(1);
         h.audit = {deleted(1), deleted(1)};
         return h;
       },
       {.stale = 1}},
      {"a delete acknowledged but the pump still there",
       [] {
         // The history agrees with the delete, so only the row still held in final_rows gives it
         // away.
         History h = seeded();
         h.ops = {remove(0, 2, s2)};
         h.audit = {deleted(2)};
         return h;
       },
       {.lost = 1}},
      {"a row no write made",
       [] {
         History h = seeded();
         h.final_rows[2] = row(2, "55.5555");
         return h;
       },
       {.lost = 1, .phantom = 1}},
      {"writes whose clerks were never told, one stored and one not",
       [] {
         // 0.0001 is gone but not lost, because the change of unknown outcome may have replaced
         // it. Its history row is accepted since the table holds 10.0001.
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001", Outcome::Unknown),
                  change(1, 2, s2, "20.0001", Outcome::Unknown)};
         h.final_rows[1] = row(1, "10.0001");
         h.audit = {changed(1, s1, "10.0001")};
         return h;
       },
       {}},
      {"history rows of the wrong column, without a user, and of a refused add",
       [] {
         // One mismatch each: a column other than the price, a row without its system user, and an
         // add of pump 3 where none was acknowledged. The anonymous row still accounts for the
         // change, so no fourth is counted.
         History h = seeded();
         h.ops = {change(0, 1, s1, "10.0001"), add(1, 3, "20.0001", Outcome::Refused)};
         h.final_rows[1] = row(1, "10.0001");
         AuditRow anonymous = changed(1, s1, "10.0001");
         anonymous.os_user = "\\N";
         h.audit = {changed(1, "900.00", "1000.25", "rspf_last_gal"), anonymous, added(3)};
         return h;
       },
       {.audit_mismatch = 3}},
  };
  for (const Case& c : cases) {
    Findings f = check(c.history());
    std::string found = c.what;
    // The full list of problems goes with each failed count, so a wrong number can be traced to
    // its text.
    for (const std::string& p : f.problems) found += "\n  " + p;
    EXPECT_EQ(f.lost, c.expected.lost) << found;
    EXPECT_EQ(f.stale, c.expected.stale) << found;
    EXPECT_EQ(f.half, c.expected.half) << found;
    EXPECT_EQ(f.phantom, c.expected.phantom) << found;
    EXPECT_EQ(f.double_adds, c.expected.double_adds) << found;
    EXPECT_EQ(f.audit_mismatch, c.expected.audit_mismatch) << found;
    // The verdict and the list must agree: sound() holds exactly when no problem was recorded.
    EXPECT_EQ(f.sound(), f.problems.empty()) << found;
  }
}

TEST(LoadCheck, LedgerLinesReadBackAsWritten) {
  Op op = write(Kind::Change, 7, 3, s1, "10.0001", Outcome::Refused, "Changed by another user");
  op.save_us = 1234;
  op.start_us = 5;
  op.end_us = 99;
  // Nearly all of this operation is left at its defaults, so empty texts have to survive the round
  // trip too.
  Op find;
  find.kind = Kind::Find;
  find.pump = 0;
  std::string path = ::testing::TempDir() + "/ledger-test.txt";
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        (ledger_line(op) + ledger_line(find) + fault_line({7, "stopped\tat line 3"})).c_str(), f);
    // Closed before read_ledger() opens the path, so that the buffered lines are in the file.
    std::fclose(f);
  }
  std::vector<Op> ops;
  std::vector<Fault> faults;
  std::string error;
  ASSERT_TRUE(read_ledger(path, ops, faults, error)) << error;
  ASSERT_EQ(ops.size(), 2u);
  // Comparing the written lines covers every field the ledger carries at once.
  EXPECT_EQ(ledger_line(ops[0]), ledger_line(op));
  EXPECT_EQ(ledger_line(ops[1]), ledger_line(find));
  EXPECT_EQ(ops[0].message, "Changed by another user");
  ASSERT_EQ(faults.size(), 1u);
  // The tab written in the fault text comes back as a blank.
  EXPECT_EQ(faults[0].text, "stopped at line 3");
  std::remove(path.c_str());
}

TEST(LoadCheck, TagsAreThePricesTheColumnGivesBack) {
  EXPECT_EQ(tag_price(1), "0.0001");
  // A tag counts ten-thousandths. Clerks compute it as (id + 1) * 100000 + operation, so this is
  // operation 12345 of clerk 48.
  EXPECT_EQ(tag_price(4912345), "491.2345");
  // Operation 99999 of clerk 998, the largest tag with four digits before the point.
  EXPECT_EQ(tag_price(99999999), "9999.9999");
}

}  // namespace
}  // namespace load
