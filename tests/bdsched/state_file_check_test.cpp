// The check of the state file: each rule of the record layout on a record
// broken in that one way, the records the layout writes for a month of the
// fixture (no errors, the exceptions named here), the totals per code and
// their reconciliation with the printed schedule, on the fixture and on a
// seeded month of generated deliveries, and the check through the output
// menu at the terminal.
#include "bdsched/state_file_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "bdsched/bdsched_fixture.h"
#include "screen/keys.h"

namespace bdsched::testing {
namespace {

using Fields = std::array<std::string, 36>;  // [1] to [35] as the state numbers them

Fields record_of(const std::string& line) {
  Fields f;
  size_t from = 0;
  for (int n = 1; n <= 35; ++n) {
    size_t at = line.find('*', from);
    f[size_t(n)] = line.substr(from, at == std::string::npos ? std::string::npos : at - from);
    from = at == std::string::npos ? line.size() : at + 1;
  }
  return f;
}

std::string line_of(const Fields& f) {
  std::string s = f[1];
  for (int n = 2; n <= 35; ++n) s += "*" + f[size_t(n)];
  return s;
}

// A clean month: a clear purchase, a dyed purchase and a clear sale.
const std::vector<std::string> kClean = {
    "MI*A*O*BL*11302026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
    "Wolverine Tank Lines Inc*381234567*410001*11032026*J_***Holland*MI*******Holland*MI****5600**"
    "20270105000000",
    "MI*A*O*BL*11302026*2B*D99**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
    "Ottawa Bulk Haulers LLC*382987654*410002*11052026*J_***Holland*MI*******Holland*MI****1400**"
    "20270105000000",
    "MI*A*O*BL*11302026*5*B05**382719034*BLN-004417*Lakeshore Fuel Co BULK STORAGE*382719034*"
    "Wolverine Tank Lines Inc*381234567*410001*11032026*J_***Holland*MI*******Holland*MI****7000**"
    "20270105000000",
};

std::string file_of(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

long long gallons_as_number(const std::string& field) {
  return field.empty() ? 0 : std::stoll(field);
}

std::string describe(const StateFileCheck& c) {
  std::string s;
  for (const Finding& f : c.findings.all())
    s += "  line " + std::to_string(f.line) + " field " + std::to_string(f.field) + " \"" +
         f.value + "\" " + (f.severity == Severity::Error ? "error" : "exception") + ": " +
         f.wrong + "\n";
  return s;
}

TEST(StateFileRules, TheCleanMonthHasNoFinding) {
  StateFileCheck c = check_state_text(file_of(kClean), "clean");
  EXPECT_EQ(c.records, 3);
  EXPECT_EQ(c.errors, 0);
  EXPECT_EQ(c.exceptions, 0);
  EXPECT_TRUE(c.findings.empty()) << describe(c);
  EXPECT_EQ(check_line(c), "State file clean: 3 records, 0 errors, 0 exceptions");
}

constexpr Severity E = Severity::Error;
constexpr Severity X = Severity::Exception;

// Each case breaks the clean month in one way, by its records (`edit`) or
// by the file's bytes (`bytes`), and names the one finding it must give.
struct Case {
  const char* what;
  std::function<void(std::vector<Fields>&)> edit;
  std::function<void(std::string&)> bytes;
  long line;
  int field;
  Severity severity;
  const char* says;             // part of what is wrong
  const char* value = nullptr;  // the value the finding shows, when it matters
};

std::function<void(std::vector<Fields>&)> set(int line, int field, std::string value) {
  return [=](std::vector<Fields>& r) { r[size_t(line - 1)][size_t(field)] = value; };
}
std::function<void(std::vector<Fields>&)> set2(int line, int f1, int f2, std::string value) {
  return [=](std::vector<Fields>& r) {
    r[size_t(line - 1)][size_t(f1)] = value;
    r[size_t(line - 1)][size_t(f2)] = value;
  };
}

TEST(StateFileRules, EachBrokenRuleGivesItsFinding) {
  const Case cases[] = {
      // clang-format off
      {"no line feed at the end", {}, [](std::string& t) { t.pop_back(); }, 3, 0, E, "does not end in a line feed"},
      {"lines ended as CR LF", {}, [](std::string& t) { t.insert(t.find('\n'), "\r"); }, 1, 0, E, "carriage return before the line feed"},
      {"a tab in the company name", set(1, 11, "Lakeshore\tFuel"), {}, 1, 0, E, "a tab at column 57"},
      {"a letter outside ASCII", set(1, 13, "Wolverine Tank Lin\xc3\xa9s"), {}, 1, 0, E, "character code 195 at column"},
      {"one \"*\" too few", {}, [](std::string& t) { t.erase(t.find("**"), 1); }, 1, 0, E, "it has 34 fields and 33 \"*\""},
      {"one field too many", set(2, 35, "20270105000000*"), {}, 2, 0, E, "it has 36 fields and 35 \"*\""},
      {"a line longer than any record", {}, [](std::string& t) { t.insert(t.find('\n') + 1, std::string(5000, '*')); }, 2, 0, E, "is longer than any record can be (more than 1024 characters)"},
      {"field 1", set(1, 1, "OH"), {}, 1, 1, E, "is not \"MI\"", "OH"},
      {"field 2", set(2, 2, "B"), {}, 2, 2, E, "is not \"A\"", "B"},
      {"field 3 no return type", set(3, 3, "X"), {}, 3, 3, E, "is not a return type: \"O\" (original) or \"A\" (amended)", "X"},
      {"field 3 another return type", set(3, 3, "A"), {}, 3, 3, E, "is not the return type of the first record (line 1: O)", "A"},
      {"field 3 empty", set(1, 3, ""), {}, 1, 3, E, "is not a return type", ""},
      {"field 4", set(1, 4, "BLX"), {}, 1, 4, E, "is not \"BL\"", "BLX"},
      {"period end no date", set(1, 5, "11312026"), {}, 1, 5, E, "is not a date as mmddyyyy", "11312026"},
      {"period end as typed", set(1, 5, "11/30/2026"), {}, 1, 5, E, "is not a date as mmddyyyy"},
      {"period end not the first's", set(2, 5, "11292026"), {}, 2, 5, E, "is not the period end date of the first record (line 1: 11302026)"},
      {"schedule code unknown", set(1, 6, "3"), {}, 1, 6, E, "is not a schedule code", "3"},
      {"schedule code empty", set(1, 6, ""), {}, 1, 6, E, "is not a schedule code", ""},
      {"product code unknown", set(2, 7, "D98"), {}, 2, 7, E, "is not a product code", "D98"},
      {"product code of blanks", set(3, 7, "   "), {}, 3, 7, E, "is not a product code", "   "},
      {"product of another schedule", set(1, 7, "B05"), {}, 1, 7, E, "is not a product of the record's schedule code"},
      {"zero-activity record", set(1, 7, "000"), {}, 1, 7, X, "marks the zero-activity record"},
      {"field 8 filled", set(1, 8, "X"), {}, 1, 8, E, "holds a value where the layout leaves the field empty"},
      {"field 27 filled", set(2, 27, " "), {}, 2, 27, E, "holds a value where the layout leaves the field empty"},
      {"field 34 filled", set(3, 34, "0"), {}, 3, 34, E, "holds a value where the layout leaves the field empty"},
      {"filer FEIN of eight digits", set(1, 9, "38271903"), {}, 1, 9, E, "is not nine digits"},
      {"filer FEIN with its separator", set(2, 9, "38-2719034"), {}, 2, 9, E, "is not nine digits"},
      {"filer FEIN empty", set(3, 9, ""), {}, 3, 9, E, "is not nine digits"},
      {"field 12 another FEIN", set(1, 12, "382719035"), {}, 1, 12, E, "is not the same as field 9"},
      {"field 12 not digits", set(1, 12, "38271903X"), {}, 1, 12, E, "is not nine digits"},
      {"no license", set(2, 10, ""), {}, 2, 10, X, "no license number"},
      {"no company name", set(1, 11, ""), {}, 1, 11, X, "has no company name"},
      {"no company name on a sale", set(3, 11, " BULK STORAGE"), {}, 3, 11, X, "has no company name"},
      {"a sale not of bulk storage", set(3, 11, "Lakeshore Fuel Co"), {}, 3, 11, E, "does not end in \" BULK STORAGE\""},
      {"no carrier name", set(1, 13, ""), {}, 1, 13, X, "no carrier name"},
      {"no carrier id", set(2, 14, ""), {}, 2, 14, X, "no carrier id"},
      {"carrier id of blanks", set(3, 14, "  "), {}, 3, 14, X, "no carrier id", "  "},
      {"carrier id of eight digits", set(1, 14, "38123456"), {}, 1, 14, X, "is not nine digits", "38123456"},
      {"carrier id of eleven", set(2, 14, "38298765412"), {}, 2, 14, X, "is not nine digits"},
      {"document number not digits", set(1, 15, "41000A"), {}, 1, 15, E, "is not a document number"},
      {"document number of blanks", set(1, 15, "         "), {}, 1, 15, E, "is not a document number"},
      {"no document number", set(2, 15, ""), {}, 2, 15, X, "no document number"},
      {"the same entry twice", [](std::vector<Fields>& r) { r[1] = r[0]; }, {}, 2, 15, X, "line 1 has the same document number, schedule, product and gallons"},
      {"document date no date", set(1, 16, "02302026"), {}, 1, 16, E, "is not a date as mmddyyyy"},
      {"document date of blanks", set(1, 16, "        "), {}, 1, 16, E, "is not a date as mmddyyyy"},
      {"document date before the month", set(2, 16, "10312026"), {}, 2, 16, X, "outside the period that field 5 closes (11/01/2026 to 11/30/2026)"},
      {"document date after its end", set(3, 16, "12012026"), {}, 3, 16, X, "outside the period"},
      {"transport mode", set(1, 17, "R_"), {}, 1, 17, E, "is not the transport mode \"J_\""},
      {"no city", set2(1, 20, 28, ""), {}, 1, 20, X, "no city"},
      {"no state", set2(3, 21, 29, "  "), {}, 3, 21, X, "no state"},
      {"field 28 another city", set(2, 28, "Zeeland"), {}, 2, 28, E, "is not the same as field 20"},
      {"field 29 another state", set(2, 29, "IN"), {}, 2, 29, E, "is not the same as field 21"},
      {"gallons with a fraction", set(1, 33, "5600.5"), {}, 1, 33, E, "is not a whole number of gallons"},
      {"gallons of blanks", set(2, 33, "         "), {}, 2, 33, E, "is not a whole number of gallons"},
      {"gallons with separators", set(3, 33, "7,000"), {}, 3, 33, E, "is not a whole number of gallons"},
      {"gallons wider than the field", set(1, 33, "1000000000"), {}, 1, 33, E, "(at most nine characters)"},
      {"gallons below zero too wide", set(2, 33, "-100000000"), {}, 2, 33, E, "is not a whole number of gallons"},
      {"zero gallons", set(1, 33, "0"), {}, 1, 33, X, "is zero gallons"},
      {"zero gallons left empty", set(3, 33, ""), {}, 3, 33, X, "is zero gallons"},
      {"gallons below zero", set(2, 33, "-101"), {}, 2, 33, X, "is below zero gallons"},
      {"date stamp short", set(1, 35, "2027010500000"), {}, 1, 35, E, "is not a date stamp"},
      {"date stamp with a time", set(2, 35, "20270105123000"), {}, 2, 35, E, "is not a date stamp"},
      {"date stamp no date", set(3, 35, "20271305000000"), {}, 3, 35, E, "is not a date stamp"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Fields> records;
    for (const std::string& l : kClean) records.push_back(record_of(l));
    if (c.edit) c.edit(records);
    std::vector<std::string> lines;
    for (const Fields& f : records) lines.push_back(line_of(f));
    std::string text = file_of(lines);
    if (c.bytes) c.bytes(text);

    StateFileCheck check = check_state_text(text, "broken");
    ASSERT_EQ(check.findings.size(), 1u) << describe(check);
    const Finding f = check.findings.all()[0];
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.field, c.field);
    EXPECT_EQ(f.severity, c.severity);
    EXPECT_NE(f.wrong.find(c.says), std::string::npos) << f.wrong;
    if (c.value) {
      EXPECT_EQ(f.value, c.value);
    }
    EXPECT_EQ(check.errors, c.severity == E ? 1 : 0);
    EXPECT_EQ(check.exceptions, c.severity == X ? 1 : 0);
  }
}

// An amended return is "A" on every record; the check says which return a
// file is, and a file of both is neither.
TEST(StateFileRules, TheReturnTypeOfEveryRecord) {
  struct ReturnCase {
    const char* what;
    std::vector<const char*> types;  // field 3 of the clean month's records
    const char* type;                // what the check says the file is
    long errors;
    const char* says;
  };
  const ReturnCase cases[] = {
      {"an original return",
       {"O", "O", "O"},
       "O",
       0,
       "An original return: field 3 is \"O\" on every record."},
      {"an amended return",
       {"A", "A", "A"},
       "A",
       0,
       "An amended return: field 3 is \"A\" on every record."},
      {"both",
       {"A", "O", "A"},
       "",
       1,
       "No one return type: field 3 is not \"O\" on every record, nor \"A\"."},
      {"one of no type", {"O", "O", "X"}, "", 1, "No one return type"},
  };
  for (const ReturnCase& c : cases) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < kClean.size(); ++i) {
      Fields f = record_of(kClean[i]);
      f[3] = c.types[i];
      lines.push_back(line_of(f));
    }
    StateFileCheck check = check_state_text(file_of(lines), "typed");
    EXPECT_EQ(check.return_type, c.type) << c.what;
    EXPECT_EQ(check.errors, c.errors) << c.what << describe(check);
    EXPECT_NE(check_report(check).find(c.says), std::string::npos) << c.what << check_report(check);
  }
}

// The zero-activity record as the layout writes it is noted, and nothing
// else: its empty company, place, carrier and document are its own.
TEST(StateFileRules, TheZeroActivityRecordIsOnlyNoted) {
  StateFileCheck c = check_state_text(
      "MI*A*O*BL*12312026*1*000**382719034*BLN-004417**382719034****12312026*"
      "****************0**20270105000000\n",
      "zero");
  ASSERT_EQ(c.findings.size(), 1u) << describe(c);
  EXPECT_EQ(c.findings.all()[0].field, 7);
  EXPECT_EQ(c.findings.all()[0].severity, Severity::Exception);
  EXPECT_EQ(c.errors, 0);
}

TEST(StateFileRules, AnEmptyFileHoldsNoRecord) {
  StateFileCheck c = check_state_text("", "empty");
  EXPECT_EQ(c.records, 0);
  ASSERT_EQ(c.findings.size(), 1u);
  EXPECT_EQ(c.errors, 1);
  EXPECT_NE(c.findings.all()[0].wrong.find("holds no record"), std::string::npos);
}

// A line that is not 35 fields is read no further, and is left out of the
// totals; the lines after it are read as usual.
TEST(StateFileRules, ABrokenLineDoesNotHideTheNext) {
  std::vector<std::string> lines = kClean;
  lines[0] = "MI*A*O";
  lines[2].replace(lines[2].find("*MI*******"), 3, "*OH");
  StateFileCheck c = check_state_text(file_of(lines), "two faults");
  ASSERT_EQ(c.findings.size(), 2u) << describe(c);
  EXPECT_EQ(c.findings.all()[0].line, 1);
  EXPECT_EQ(c.findings.all()[1].line, 3);
  EXPECT_EQ(c.findings.all()[1].field, 29);
  long records = 0;
  for (const CodeTotal& t : c.totals) records += t.records;
  EXPECT_EQ(records, 2);
}

// Twelve thousand records of the widest gallons the layout writes sum past
// what a DECIMAL(15,2) holds: the check sets them beside the schedule all the
// same, and does not end the program.
TEST(StateFileReport, WideSumsAreSetBesideTheSchedule) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12000; ++i) {
    Fields f = record_of(kClean[0]);
    f[15] = std::to_string(500000 + i);
    f[33] = "999999999";
    lines.push_back(line_of(f));
  }
  StateFileCheck c = check_state_text(file_of(lines), "wide",
                                      ScheduleTotals{rt::Decimal<13, 2>(0), rt::Decimal<13, 2>(0)});
  EXPECT_EQ(c.records, 12000);
  EXPECT_EQ(c.errors, 1) << "the difference alone";
  ASSERT_EQ(c.reconciliations.size(), 2u);
  EXPECT_EQ(c.reconciliations[0].file_gallons, 11999999988000LL);
  EXPECT_FALSE(c.reconciliations[0].explained);
  EXPECT_EQ(c.reconciliations[0].difference.number(), rt::Number(11999999988000LL));
}

TEST(StateFileReport, FindingsThenTotals) {
  std::vector<std::string> lines = kClean;
  lines[1].replace(lines[1].find("*1400*"), 6, "*-1400*");
  lines.push_back(kClean[0]);
  StateFileCheck c =
      check_state_text(file_of(lines), "/home/clerk/blender",
                       ScheduleTotals{rt::Decimal<13, 2>(rt::Number::from_parts(520125, 2)),
                                      rt::Decimal<13, 2>(7000)});
  EXPECT_EQ(
      check_report(c),
      "Check of the state file /home/clerk/blender\n"
      "4 records, 1 error, 2 exceptions\n"
      "An original return: field 3 is \"O\" on every record.\n"
      "\n"
      "Line 2, field 33 (gallons) \"-1400\": exception: is below zero gallons\n"
      "Line 4, field 15 (document number) \"410001\": exception: may be entered twice: "
      "line 1 has the same document number, schedule, product and gallons\n"
      "Total Purchases, field 33 (gallons): error: the state file's 9,800 gallons and the "
      "printed schedule's 5,201.25 differ by 4,598.75, more than the rounding of 3 records "
      "can explain (1.50 at most)\n"
      "\n"
      "Totals by schedule and product code\n"
      "Schedule  Product   Records          Gallons\n"
      "1         160             2           11,200\n"
      "2B        D99             1           -1,400\n"
      "5         B05             1            7,000\n"
      "\n"
      "The state file beside the printed schedule of the same run\n"
      "                    State file  Printed schedule      Difference    Rounding allows\n"
      "Total Purchases:         9,800          5,201.25        4,598.75               1.50"
      "   TOO LARGE\n"
      "Total Sales:             7,000          7,000.00            0.00               0.50\n");
  // The difference is an error of its own, after the records' findings.
  EXPECT_EQ(c.errors, 1);
}

// A document entered twice is found however far apart the two records
// stand and in whatever order the file has them, and said at the later
// record's line after the findings of its first fifteen fields and before
// those of the later ones; a record that repeats an earlier one twice
// names the first each time.
TEST(StateFileRules, EnteredTwiceAcrossALongFileInLineOrder) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) {
    Fields f = record_of(kClean[0]);
    f[15] = std::to_string(900000 - i);  // descending, as no run writes them
    lines.push_back(line_of(f));
  }
  // Line 5001 repeats line 1; line 5002 repeats line 3 and also has a bad
  // carrier id (field 14) and a bad date stamp (field 35); line 5003
  // repeats line 1 again; line 5004 has a document of letters entered at
  // line 2 already.
  Fields twice = record_of(lines[2]);
  twice[14] = "38123456";
  twice[35] = "2027010500000";
  lines.push_back(lines[0]);
  lines.push_back(line_of(twice));
  lines.push_back(lines[0]);
  Fields letters = record_of(lines[1]);
  letters[15] = "ABCDEFGHIJK";
  lines[1] = line_of(letters);
  lines.push_back(line_of(letters));
  StateFileCheck c = check_state_text(file_of(lines), "long");
  std::vector<std::string> said;
  for (const Finding& f : c.findings.all())
    said.push_back(std::to_string(f.line) + " " + std::to_string(f.field) + " " + f.value + " " +
                   f.wrong.substr(0, 40));
  EXPECT_EQ(said, (std::vector<std::string>{
                      "2 15 ABCDEFGHIJK is not a document number: digits only",
                      "5001 15 900000 may be entered twice: line 1 has the sam",
                      "5002 14 38123456 is not nine digits",
                      "5002 15 899998 may be entered twice: line 3 has the sam",
                      "5002 35 2027010500000 is not a date stamp: fourteen digits, yy",
                      "5003 15 900000 may be entered twice: line 1 has the sam",
                      "5004 15 ABCDEFGHIJK is not a document number: digits only",
                      "5004 15 ABCDEFG... may be entered twice: line 2 has the sam",
                  }))
      << describe(c);
  EXPECT_EQ(c.errors, 3);
  EXPECT_EQ(c.exceptions, 5);
}

// A file of made-up codes keeps its totals table short: the pairs past the
// first ones are summed in one line.
TEST(StateFileReport, CodesPastTheFirstAreSummedTogether) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < kCodesTotalled + 300; ++i) {
    Fields f = record_of(kClean[0]);
    f[6] = std::string("S").append(std::to_string(i));
    lines.push_back(line_of(f));
  }
  StateFileCheck c = check_state_text(file_of(lines), "codes");
  ASSERT_EQ(c.totals.size(), kCodesTotalled + 1);
  EXPECT_EQ(c.totals.back().others, kOtherCodesCounted);
  EXPECT_EQ(c.totals.back().records, 300);
  EXPECT_EQ(c.totals.back().gallons, 300 * 5600);
  EXPECT_NE(check_report(c).find("\n256+ other codes        300        1,680,000\n"),
            std::string::npos)
      << check_report(c).substr(check_report(c).find("Totals by"));
}

using CheckAfterRun = BdschedTest;

std::string totals_section(const std::string& report) {
  size_t at = report.find("\nTotals by schedule and product code\n");
  return at == std::string::npos ? report : report.substr(at + 1);
}

// The month of every kind of row: no errors; the carrier of 410002 is not
// on file, so its two records have neither carrier name nor carrier id,
// and its B100 line is below zero. The file's sums of rounded gallons sit
// within rounding of the printed schedule's totals.
TEST_P(CheckAfterRun, TheMonthOfEveryKindOfRow) {
  add(month_of_every_kind());
  Outputs out = run({"month.txt", "11/01/2026", "11/30/2026", "b05", "b20", "b05", "d20"});
  ASSERT_TRUE(out.handed_over);
  ASSERT_TRUE(mv_state_check.checked);
  const StateFileCheck& c = mv_state_check.check;
  EXPECT_EQ(c.path, "month.txt");
  EXPECT_EQ(c.records, 20);
  EXPECT_EQ(c.errors, 0) << describe(c);
  // The rows of one delivery come in the database's order: each finding is
  // named by the document, product code, field and value of its record.
  const std::vector<std::string> file = lines_of(db.dir() + "/month.txt");
  std::multiset<std::string> found;
  for (const Finding& f : c.findings.all()) {
    EXPECT_EQ(f.severity, Severity::Exception);
    ASSERT_GE(f.line, 1);
    const Fields r = record_of(file[size_t(f.line - 1)]);
    found.insert(r[15] + " " + r[7] + " " + std::to_string(f.field) + " \"" + f.value + "\"");
  }
  EXPECT_EQ(found, (std::multiset<std::string>{
                       "410002 228 13 \"\"",
                       "410002 228 14 \"\"",
                       "410002 D99 13 \"\"",
                       "410002 D99 14 \"\"",
                       "410002 D99 33 \"-101\"",
                   }))
      << describe(c);
  EXPECT_EQ(check_line(c), "State file month.txt: 20 records, 0 errors, 5 exceptions");
  EXPECT_EQ(
      totals_section(check_report(c)),
      "Totals by schedule and product code\n"
      "Schedule  Product   Records          Gallons\n"
      "1         160             3            9,800\n"
      "1         B99             3            2,450\n"
      "2B        228             7        1,102,550\n"
      "2B        D99             1             -101\n"
      "5         B05             3            7,150\n"
      "5         B20             2            5,250\n"
      "6F        D20             1          150,000\n"
      "\n"
      "The state file beside the printed schedule of the same run\n"
      "                    State file  Printed schedule      Difference    Rounding allows\n"
      "Total Purchases:     1,114,699      1,114,699.50           -0.50               7.00\n"
      "Total Sales:           162,400        162,400.00            0.00               3.00\n");
}

// A carrier that the lookup does not find is written blank: each record of
// its delivery is an exception twice (name and id), never an error.
TEST_P(CheckAfterRun, ACarrierNotFoundIsAnException) {
  add({{410002,
        "2026-11-05",
        1002,
        "C",
        6003,
        114,
        {{102, 5001, "2400"}, {104, 5002, "600"}},
        "3000"}});
  run({"c.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  const StateFileCheck& c = mv_state_check.check;
  EXPECT_EQ(c.records, 2);
  EXPECT_EQ(c.errors, 0) << describe(c);
  ASSERT_EQ(c.findings.size(), 4u) << describe(c);
  for (const Finding& f : c.findings.all()) {
    EXPECT_EQ(f.severity, Severity::Exception);
    EXPECT_TRUE(f.field == 13 || f.field == 14) << describe(c);
    EXPECT_EQ(f.value, "");
  }
}

// The zero-activity month: the record is noted; the schedule's totals are
// those of the retail purchases and the sale that follow it.
TEST_P(CheckAfterRun, AMonthWithoutWholesaleActivity) {
  add({
      {420001, "2026-12-02", 1001, "C", 6001, 111, {{111, 5001, "4000"}}, "4000"},
      {420002, "2026-12-03", 2, "I", 6001, 112, {{101, 5001, "3200"}, {103, 5002, "800"}}, "4000"},
  });
  run({"zero.txt", "12/01/2026", "12/31/2026", "B05", "B20", "D05", "D20"});
  const StateFileCheck& c = mv_state_check.check;
  EXPECT_EQ(c.records, 4);
  EXPECT_EQ(c.errors, 0) << describe(c);
  ASSERT_EQ(c.findings.size(), 1u) << describe(c);
  EXPECT_EQ(c.findings.all()[0].line, 1);
  EXPECT_EQ(c.findings.all()[0].field, 7);
  ASSERT_EQ(c.reconciliations.size(), 2u);
  EXPECT_TRUE(c.reconciliations[0].explained);
  EXPECT_EQ(c.reconciliations[0].file_gallons, 4000);
  EXPECT_EQ(c.reconciliations[1].file_gallons, 4000);
}

// Gallons just below zero round to no gallon at all: the mask of gallons
// below zero gives no digit and no sign, and field 33 is left empty, as for
// zero gallons, which the check notes as an exception (not a blank where a
// number must stand), the same on either backend, in every kind of record.
TEST_P(CheckAfterRun, GallonsJustBelowZeroAreZeroGallons) {
  add({{410001,
        "2026-11-03",
        1001,
        "C",
        6001,
        111,
        {{101, 5001, "5600"}, {103, 5002, "-0.25"}},
        "5599.75"},
       {410008,
        "2026-11-20",
        2,
        "I",
        6002,
        112,
        {{101, 5001, "3200"}, {103, 5002, "-0.4"}},
        "-0.4"}});
  run({"b.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  const StateFileCheck& c = mv_state_check.check;
  EXPECT_EQ(c.errors, 0) << describe(c);
  std::vector<std::string> zero;  // the kinds of record with zero gallons
  for (const Finding& f : c.findings.all()) {
    EXPECT_EQ(f.field, 33) << describe(c);
    EXPECT_EQ(f.value, "");
    EXPECT_EQ(f.severity, Severity::Exception);
    EXPECT_EQ(f.wrong, "is zero gallons");
    zero.push_back(record_of(lines_of(db.dir() + "/b.txt")[size_t(f.line - 1)])[6]);
  }
  // The wholesale purchase of B100, the retail purchase of B100 and the
  // sale of the store's delivery.
  EXPECT_EQ(zero, (std::vector<std::string>{"1", "1", "5"})) << describe(c);
  EXPECT_TRUE(c.reconciliations[0].explained);
  EXPECT_TRUE(c.reconciliations[1].explained);
}

// Gallons as text with two decimals, and rounded to the whole gallon as the
// state file writes them (halves away from zero).
struct Gallons {
  long long cents;
  std::string text() const {
    long long a = cents < 0 ? -cents : cents;
    std::string frac = std::to_string(a % 100);
    return (cents < 0 ? "-" : "") + std::to_string(a / 100) + "." + (frac.size() < 2 ? "0" : "") +
           frac;
  }
  long long whole() const { return cents < 0 ? -((-cents + 50) / 100) : (cents + 50) / 100; }
};

// A month of generated deliveries (seeded: the same month every run) to
// customers and into the store, clear and dyed, with fractions of a gallon,
// halves among them, and now and then a line below zero. The file carries no
// error (lines just below zero are zero gallons, see the test before), its totals
// are the sums of the rounded gallons, and they reconcile with the printed
// schedule's; a record changed by more than rounding after the run does not.
TEST_P(CheckAfterRun, GeneratedMonthsReconcile) {
  std::mt19937 random(20261130);
  auto pick = [&](long long lo, long long hi) {
    return std::uniform_int_distribution<long long>(lo, hi)(random);
  };
  std::vector<Delivery> month;
  long long purchases_cents = 0, sales_cents = 0, purchases_whole = 0, sales_whole = 0;
  long expected_exceptions = 0;
  auto note = [&](const Gallons& g, long long& cents, long long& whole) {
    cents += g.cents;
    whole += g.whole();
    if (g.whole() <= 0) ++expected_exceptions;  // zero (just below zero too) or below
  };
  for (int i = 0; i < 80; ++i) {
    const bool store = pick(0, 3) == 0;
    const int delivered = int(pick(111, 114));
    const bool dyed = delivered >= 113;
    auto amount = [&](long long hi) {
      long long cents = pick(0, 9) == 0 ? pick(0, 3) * 25 : pick(100, hi * 100);
      if (pick(0, 19) == 0) cents = -cents;
      return Gallons{cents};
    };
    Gallons diesel = amount(9000), bio = amount(2000), gross = amount(11000);
    note(diesel, purchases_cents, purchases_whole);
    note(bio, purchases_cents, purchases_whole);
    note(gross, sales_cents, sales_whole);
    month.push_back(
        {450000 + i,
         "2026-11-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1),
         store ? 2 : int(pick(1001, 1002)),
         store ? "I" : "C",
         int(pick(6001, 6002)),
         delivered,
         {{dyed ? 102 : 101, 5001, diesel.text()}, {dyed ? 104 : 103, 5002, bio.text()}},
         gross.text()});
  }
  add(month);
  run({"gen.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  const StateFileCheck& c = mv_state_check.check;
  EXPECT_EQ(c.records, 80 * 3);
  EXPECT_EQ(c.errors, 0) << describe(c);
  EXPECT_EQ(c.exceptions, expected_exceptions) << describe(c);
  ASSERT_EQ(c.reconciliations.size(), 2u);
  const Reconciliation &p = c.reconciliations[0], &s = c.reconciliations[1];
  EXPECT_EQ(p.file_gallons, purchases_whole);
  EXPECT_EQ(s.file_gallons, sales_whole);
  EXPECT_EQ(p.printed.get(), rt::Number::from_parts(purchases_cents, 2));
  EXPECT_EQ(s.printed.get(), rt::Number::from_parts(sales_cents, 2));
  EXPECT_EQ(p.records, 160);
  EXPECT_EQ(s.records, 80);
  EXPECT_TRUE(p.explained);
  EXPECT_TRUE(s.explained);

  // A record changed after the run, by more than its rounding.
  const ScheduleTotals schedule{p.printed, s.printed};
  std::vector<std::string> lines = lines_of(db.dir() + "/gen.txt");
  Fields f = record_of(lines.back());
  ASSERT_EQ(f[6].substr(0, 1) == "5" || f[6] == "6F", true) << lines.back();
  f[33] = std::to_string(gallons_as_number(f[33]) + 41);  // 80 records explain 40 at most
  lines.back() = line_of(f);
  StateFileCheck changed = check_state_text(file_of(lines), "gen.txt", schedule);
  ASSERT_EQ(changed.errors, c.errors + 1) << describe(changed);
  EXPECT_EQ(changed.findings.all().back().value, "Total Sales");
  EXPECT_TRUE(changed.reconciliations[0].explained);
  EXPECT_FALSE(changed.reconciliations[1].explained);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary files that hold `text`: named ones in the temporary
// folders, and this process's unnamed ones, open on its descriptors. Other
// tests make and remove such files meanwhile: one gone between the listing
// and its look-up is none.
std::vector<std::string> temporary_files_holding(const std::string& text) {
  std::vector<std::string> found;
  const char* t = std::getenv("TMPDIR");
  std::set<std::string> dirs = {"/tmp"};
  if (t && *t) dirs.insert(std::filesystem::path(t).lexically_normal().string());
  std::error_code gone;
  for (const std::string& dir : dirs)
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind("bds", 0) == 0 && e.is_regular_file(gone) &&
          slurp(e.path().string()) == text)
        found.push_back(e.path().string());
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    const std::string to = std::filesystem::read_symlink(e.path(), gone).string();
    if (!gone && to.ends_with(" (deleted)") && e.is_regular_file(gone) &&
        slurp(e.path().string()) == text)
      found.push_back(e.path().string());
  }
  return found;
}

// At the terminal: the check's line stands on the message line over the
// Output menu; "Check" opens the same menu over the check's report, which
// the clerk views, prints and saves; Exit comes back to the schedule's menu.
// The check's temporary file goes when the menu is left. The state file's
// name, which the check's report starts with, is this process's own: the
// same test on the other backend, or in another build at the same time,
// writes another report, so that its temporary file is never taken for
// this one's.
TEST_P(CheckAfterRun, ThroughTheOutputMenu) {
  add({{410002,
        "2026-11-05",
        1002,
        "C",
        6003,
        114,
        {{102, 5001, "2400"}, {104, 5002, "600"}},
        "3000"}});
  hand_over_report = output_reports;
  const std::string printed = db.dir() + "/printed.txt";
  ::setenv("PRINT_COMMAND", ("cat > " + printed).c_str(), 1);
  const std::string state = std::string("m").append(std::to_string(::getpid())).append(".txt");
  const std::string line = "State file " + state + ": 2 records, 0 errors, 4 exceptions";
  std::string report_text, during;

  type_parameters({state, "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  vt.check([&] {
    EXPECT_EQ(vt.line(2), "Output: View  Print  Save  Check  Exit") << vt.dump();
    EXPECT_EQ(vt.line(22), line);
    // Above it, where the filing's copy is kept (its path cut from the left
    // to fit the line).
    const std::string kept = vt.line(21);
    EXPECT_EQ(kept.rfind("An original return; its copy is kept as ", 0), 0u) << vt.dump();
    EXPECT_EQ(kept.substr(kept.size() - 20), "/filings/2026-11-O-1") << kept;
    EXPECT_LE(kept.size(), 79u);
    report_text = check_report(mv_state_check.check);
    EXPECT_EQ(temporary_files_holding(report_text).size(), 1u)
        << "the check's report, for the menu";
  });
  vt.type("C");
  vt.check([&] {
    EXPECT_EQ(vt.line(2), "Check: View  Print  Save  Exit") << vt.dump();
    EXPECT_EQ(vt.line(22), line);
  });
  vt.type("V");
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "Check of the state file " + state) << vt.dump();
    EXPECT_EQ(vt.line(2), "2 records, 0 errors, 4 exceptions");
    EXPECT_EQ(vt.line(3), "An original return: field 3 is \"O\" on every record.");
    EXPECT_EQ(vt.line(5),
              "Line 1, field 13 (carrier name) \"\": exception: is empty: a purchase or sale with");
  });
  vt.press(rt::key::Escape);
  vt.check([&] { EXPECT_EQ(vt.line(22), line) << "the message line again after the pager"; });
  vt.type("P");
  vt.type("S");
  vt.type("check.txt");
  vt.press(rt::key::Return);
  vt.type("E");
  vt.check([&] {
    EXPECT_EQ(vt.line(2), "Output: View  Print  Save  Check  Exit") << vt.dump();
    EXPECT_EQ(vt.line(22), line);
  });
  vt.type("E");
  blender_report();
  ::unsetenv("PRINT_COMMAND");
  EXPECT_EQ(vt.keys_left(), 0);

  ASSERT_FALSE(report_text.empty());
  EXPECT_EQ(slurp(db.dir() + "/check.txt"), report_text);
  EXPECT_EQ(slurp(printed), report_text);
  EXPECT_TRUE(temporary_files_holding(report_text).empty()) << "the check's temporary file is gone";
}

INSTANTIATE_TEST_SUITE_P(Backends, CheckAfterRun, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
