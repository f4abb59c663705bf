// The fixture of the bdsched tests: a database built from the real schema
// with a small company, its vendors, customers and blend products; a virtual
// terminal on which the parameters are typed; "today" stamped at 01/05/2027;
// HOME, the working directory and the archive of filings ($HOME/filings) in
// the database's private directory; and a recorder in place of the output
// menu that keeps the printed schedule.
//
//   Delivery{.invoice = 410001, .date = "2026-11-03", .dest = 1001, .carrier = 6001,
//            .delivered = 111, .lifts = {{101, 5001, "5600"}, {103, 5002, "1400"}},
//            .gross = "7000"}
//
// is one delivery of B05 to customer 1001, blended from a lift of clear diesel
// and one of B100, with its movement, ladings, balance lines and delivery line.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bdsched/bdsched.h"
#include "bdsched/listing.h"
#include "error/check.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "support/test_database.h"

namespace bdsched::testing {

// The company (in a town whose name is longer than the state file's sales
// city field), the filer's parameters, two terminals, suppliers 5001 and
// 5002, carriers 6001 to 6003 (6003 has no federal id on file), customers
// 1001 and 1002, profit center 2, and the products with their bills of
// material: B05 (111) and B20 (112) from clear diesel (101) and B100 (103),
// D05 (113) and D20 (114) from dyed diesel (102) and dyed B100 (104); B05
// also takes an additive of class ADD (105) and kerosene without a tax
// class (106).
extern const char* const kCompany;

// One lift of a delivery: a balance line of `bl_vol` gallons of product
// `lifted` from `supplier`. Lifts with the same `lading` number share one
// bill of lading (0: a lading of its own).
struct Lift {
  int lifted;
  int supplier;
  std::string bl_vol;  // "NULL" for none
  int lading = 0;
  std::string dv_vol = "";  // "" the same as bl_vol
  std::string terminal = "T1";
};

struct Delivery {
  int invoice;
  std::string date;  // yyyy-mm-dd, also the date of its ladings
  int dest;          // a customer, or a profit center with flag "I"
  std::string flag = "C";
  int carrier = 6001;
  int delivered = 111;
  std::vector<Lift> lifts = {};
  std::string gross = "NULL";  // the delivery line's gross gallons
};

// November 2026 with a delivery of every kind, for the codes entered as
// "b05 b20 b05 d20" (B05 stands twice):
//   409990  in October: outside the period
//   410001  B05 to Ottawa Farms: clear diesel and B100 from two suppliers
//   410002  D20 to VanderMolen, carrier 6003 not on file, B100 gallons negative
//   410003  B05 bought blended at the terminal: no blend of ours
//   410004  B20, its diesel line twice on one lading (one row), carrier FEIN of digits
//   410005  D20 of 600,000 and 500,000 gallons: too wide for the masks
//   410006  B05 lifted as an additive of class ADD: no code of its own
//   410007  B05 lifted as kerosene, which has no tax class
//   410008  B20 into the Holland store: a retail purchase, sold as "Retail Sale"
//   410009  B05 into the store, bought blended: no blend of ours
const std::vector<Delivery>& month_of_every_kind();

// The rows of one delivery, its movement numbered as the invoice.
std::string rows_of(const Delivery& d);

// What the user types on the parameter screen.
struct Parameters {
  std::string path;
  std::string begdate;
  std::string enddate;
  std::string prod1, prod2, prod3, prod4;
};

// What one run left behind.
struct Outputs {
  bool handed_over = false;          // the output menu was called
  long rows = -1;                    // the row count it was given
  std::string text;                  // and its text
  std::vector<std::string> printed;  // the printed schedule's lines
  std::string printed_text;          // and the whole file, byte for byte
  std::string line22, line23;        // the message line and line 23 at the hand-over
};

class BdschedTest : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  // `company_rows`: the fixture's company, filer, places, vendors, customers
  // and products; a test that brings its own reference rows goes without.
  explicit BdschedTest(bool company_rows = true);
  ~BdschedTest() override;

  // Adds rows to the database.
  void add(const std::string& sql) const { db.exec(sql); }
  void add(const std::vector<Delivery>& deliveries) const;

  // Queues the parameters on the virtual terminal, field by field, and the
  // accept key. Dates of ten characters move on by themselves.
  void type_parameters(const Parameters& p);
  // Types the parameters, runs the driver and gives back what it left.
  Outputs run(const Parameters& p);
  // Runs the driver on the keys queued so far.
  Outputs run_queued();

  testdb::TestDatabase db{GetParam()};
  rt::VirtualTerminal vt;
  rt::ScreenSession session{vt};
  rt::FaultTrap trap;

 private:
  Outputs out_;
  std::string old_home_, old_cwd_;
  std::optional<std::string> old_archive_;
  bool had_home_ = false;
  HandOver saved_hand_over_;
};

}  // namespace bdsched::testing
