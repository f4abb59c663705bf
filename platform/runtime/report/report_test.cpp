// The report writer, driven through small reports written to a temporary
// directory and read back: pages, headers, sections, print statements and
// the faults of a file that cannot be made or written.
#include "report/report.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "report/tap_thread.h"
#include "support/file_text.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

class ReportTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "reportXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static std::string contents(const std::string& p) { return testfiles::file_text(p); }

  // The file's lines; every line, the last one too, must end with "\n".
  static std::vector<std::string> lines(const std::string& p) {
    std::string s = contents(p);
    EXPECT_TRUE(s.empty() || s.back() == '\n') << "last line not ended";
    EXPECT_EQ(s.find_first_of("\r\f"), std::string::npos) << "lines end with \\n only";
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1)
      out.push_back(s.substr(from, nl - from));
    return out;
  }

  fs::path dir_;
};

constexpr OutputSettings kNoMargins(int page_length) {
  return {.top_margin = 0,
          .bottom_margin = 0,
          .left_margin = 0,
          .right_margin = 132,
          .page_length = page_length};
}

// A listing: a title with the page number, one line a row, and a count of
// rows after an empty line.
class Listing : public Report {
 public:
  Listing(OutputSettings s, Headers h) : Report(s, h) {}
  void every_row(std::string_view name) {
    begin_row();
    print().clipped(Char<10>(name)).end();
  }
  bool last_row_always = false;

 protected:
  void first_page_header() override { print().text("First page").end(); }
  void page_header() override { print().text("Head").col(8).value(pageno(), "Page <<<<").end(); }
  void last_row() override {
    skip(1);
    print().text("Rows: " + std::to_string(rows_sent())).end();
  }
  bool runs_last_row() const override { return last_row_always || Report::runs_last_row(); }
};

void send_rows(Listing& r, int n) {
  for (int i = 1; i <= n; ++i) r.every_row(std::string("r").append(std::to_string(i)));
}

TEST_F(ReportTest, PagesHoldTheirLengthWithHeaderMarginsAndFill) {
  // 7 lines: top margin, header, 4 body lines, bottom margin.
  Listing r({.top_margin = 1,
             .bottom_margin = 1,
             .left_margin = 0,
             .right_margin = 132,
             .page_length = 7},
            {.page_header = true});
  r.start(path("list.txt"));
  send_rows(r, 7);
  r.finish();
  std::vector<std::string> expected = {
      "", "Head   Page 1", "r1",      "r2", "r3", "r4", "",  //
      "", "Head   Page 2", "r5",      "r6", "r7", "",   "",  // the skipped line fills the page
      "", "Head   Page 3", "Rows: 7", "",   "",   "",   "",  // and the next line begins page 3
  };
  EXPECT_EQ(lines(path("list.txt")), expected);
  EXPECT_EQ(r.pageno(), 3);
  EXPECT_EQ(r.lines_written(), long(expected.size())) << "the fill counted too";
}

// A report to a device is written in place and cannot be read back: the
// count of the lines written is all there is to say what it holds. A new
// start counts afresh.
TEST_F(ReportTest, LinesWrittenAreCountedWhereTheyCannotBeReadBack) {
  Listing r(kNoMargins(100), {});
  EXPECT_EQ(r.lines_written(), 0);
  r.start("/dev/null");
  send_rows(r, 17);
  EXPECT_EQ(r.lines_written(), 17);
  r.finish();
  EXPECT_EQ(r.lines_written(), 100) << "the page filled out";
  r.start(path("again.txt"));
  EXPECT_EQ(r.lines_written(), 0);
  send_rows(r, 2);
  r.finish();
  EXPECT_EQ(r.lines_written(), long(lines(path("again.txt")).size()));
}

TEST_F(ReportTest, DefaultSettingsAndLeftMargin) {
  // Defaults: margins 3 top, 3 bottom, 5 left; 66 lines a page, so a page
  // with a one-line header holds 59 rows.
  Listing r({}, {.page_header = true});
  r.start(path("list.txt"));
  send_rows(r, 60);
  r.finish();
  std::vector<std::string> got = lines(path("list.txt"));
  ASSERT_EQ(got.size(), 132u);
  for (int page = 0; page < 2; ++page) {
    int top = page * 66;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[top + i], "") << "top margin, page " << page + 1;
    EXPECT_EQ(got[top + 3], "     Head   Page " + std::to_string(page + 1));
  }
  EXPECT_EQ(got[4], "     r1");
  EXPECT_EQ(got[62], "     r59");
  for (int i = 63; i < 66; ++i) EXPECT_EQ(got[i], "") << "bottom margin, line " << i;
  EXPECT_EQ(got[70], "     r60");
  EXPECT_EQ(got[71], "") << "an empty line takes no margin";
  EXPECT_EQ(got[72], "     Rows: 60");
  for (size_t i = 73; i < got.size(); ++i) EXPECT_EQ(got[i], "") << "fill, line " << i;
}

// The printed schedule's shape: 49 lines, no margins, a 14-line header whose
// first line is the printer command on page 1 only; body lines 15 to 49.
class Schedule : public Report {
 public:
  Schedule()
      : Report({.top_margin = 0,
                .bottom_margin = 0,
                .left_margin = 0,
                .right_margin = 170,
                .page_length = 49},
               {.page_header = true}) {}
  void every_row(int n) {
    begin_row();
    print().col(1).text("row ").value(Integer(n), "<<<<").end();
  }

 protected:
  void page_header() override {
    if (pageno() == 1)
      print().col(1).text("\x1b&l1O").end();
    else
      print().end();
    print().col(1).text("Blender Schedule").col(170).value(pageno(), "Page <<<<").end();
    skip(12);
  }
};

TEST_F(ReportTest, ScheduleHasThirtyFiveBodyLinesFromLineFifteen) {
  Schedule r;
  r.start(path("sched.txt"));
  for (int i = 1; i <= 36; ++i) r.every_row(i);
  r.finish();
  std::vector<std::string> got = lines(path("sched.txt"));
  ASSERT_EQ(got.size(), 98u);
  EXPECT_EQ(got[0], "\x1b&l1O");
  EXPECT_EQ(got[1].size(), 175u) << "not cut at the right margin";
  EXPECT_EQ(got[1].substr(169), "Page 1");
  for (int i = 2; i < 14; ++i) EXPECT_EQ(got[i], "");
  EXPECT_EQ(got[14], "row 1");   // line 15
  EXPECT_EQ(got[48], "row 35");  // line 49
  EXPECT_EQ(got[49], "") << "page 2 line 1 has no printer command";
  EXPECT_EQ(got[50].substr(169), "Page 2");
  EXPECT_EQ(got[63], "row 36");
  for (size_t i = 64; i < got.size(); ++i) EXPECT_EQ(got[i], "");
}

TEST_F(ReportTest, LastRowRunsOnlyAfterARowUnlessTheReportAsks) {
  std::string p = path("list.txt");
  std::ofstream(p) << "left over from an earlier run\n";
  {
    Listing r(kNoMargins(4), {.page_header = true});
    r.start(p);
    r.finish();
    EXPECT_EQ(contents(p), "") << "no row: no header, no last row, an emptied file";
  }
  {
    Listing r(kNoMargins(4), {.page_header = true});
    r.last_row_always = true;
    r.start(p);
    r.finish();
    EXPECT_EQ(lines(p), (std::vector<std::string>{"Head   Page 1", "", "Rows: 0", ""}));
  }
}

TEST_F(ReportTest, FirstPageHeaderTakesThePlaceOfThePageHeaderOnPageOne) {
  struct Case {
    Headers headers;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{.first_page_header = true, .page_header = true},
       {"First page", "r1", "r2",   //
        "Head   Page 2", "r3", "",  //
        "Head   Page 3", "Rows: 3", ""}},
      {{.first_page_header = true},  //
       {"First page", "r1", "r2",    //
        "r3", "", "Rows: 3"}},
      {{.page_header = true},
       {"Head   Page 1", "r1", "r2",  //
        "Head   Page 2", "r3", "",    //
        "Head   Page 3", "Rows: 3", ""}},
      {{},                 //
       {"r1", "r2", "r3",  //
        "", "Rows: 3", ""}},
  };
  for (const Case& c : cases) {
    Listing r(kNoMargins(3), c.headers);
    r.start(path("list.txt"));
    send_rows(r, 3);
    r.finish();
    EXPECT_EQ(lines(path("list.txt")), c.expected)
        << "first-page header " << c.headers.first_page_header << ", page header "
        << c.headers.page_header;
  }
}

// The state file's shape: one line a page, a first-page header that prints
// nothing but sets up a value the first row may clear.
class StateFile : public Report {
 public:
  StateFile() : Report(kNoMargins(1), {.first_page_header = true}) {}
  // The header runs in begin_row(), before the row clears what it set up.
  void every_row(std::string_view name, long long gallons) {
    begin_row();
    if (gallons == 0) mode_.set_null();  // a zero-activity record carries no mode
    print().clipped(Char<10>(name)).text("*").clipped(mode_).text("*");
    print().value(Integer(gallons), "<<<<<<<<<").end();
  }

 protected:
  void first_page_header() override { mode_ = "J_"; }
  void last_row() override { print().text("END").end(); }

 private:
  Char<2> mode_;
};

TEST_F(ReportTest, PageLengthOneWithoutHeaderLinesHoldsOnlyTheLines) {
  StateFile r;
  r.start(path("state.txt"));
  r.every_row("A", 0);
  r.every_row("B", 250);
  r.finish();
  // The header ran before the first row, so the row's clearing stands.
  EXPECT_EQ(contents(path("state.txt")), "A**\nB**250\nEND\n");
  EXPECT_EQ(r.pageno(), 3);
}

// Runs one print statement as the only line of a report.
class Probe : public Report {
 public:
  explicit Probe(std::function<void(Probe&)> fn) : Report(kNoMargins(1), {}), fn_(std::move(fn)) {}
  using Report::print;
  void every_row() {
    begin_row();
    fn_(*this);
    print().text("|").end();
  }

 private:
  std::function<void(Probe&)> fn_;
};

Date nov5() {
  return Date(*CalendarDate::from_ymd(2026, 11, 5));
}
Decimal<13, 2> gallons(const char* v) {
  return Decimal<13, 2>(*Number::parse(v));
}
Integer null_integer() {
  Integer i;
  i.set_null();
  return i;
}

TEST_F(ReportTest, PrintStatements) {
  struct Case {
    const char* what;
    std::function<void(Probe&)> print;
    std::string expected;  // the line, with "|" where the statement ended
  };
  const Char<15> fein("38-1234567");
  const Case cases[] = {
      {"CHAR at full width", [](Probe& p) { p.print().value(Char<5>("ab")); }, "ab   |"},
      {"NULL CHAR", [](Probe& p) { p.print().value(Char<5>()); }, "     |"},
      {"part", [](Probe& p) { p.print().part(Char<6>("abcdef"), 2, 4); }, "bcd|"},
      {"part past the end", [](Probe& p) { p.print().part(Char<3>("abc"), 2, 5); }, "bc  |"},
      {"NULL part", [](Probe& p) { p.print().part(Char<10>(), 1, 3); }, "   |"},
      {"FEIN without its third character",
       [&](Probe& p) { p.print().part(fein, 1, 2).clipped(fein, 4, 11); }, "381234567|"},
      {"clipped", [](Probe& p) { p.print().clipped(Char<10>("ab")); }, "ab|"},
      {"clipped NULL", [](Probe& p) { p.print().clipped(Char<10>()); }, "|"},
      {"clipped part", [](Probe& p) { p.print().clipped(Char<30>("Lansing"), 1, 15); }, "Lansing|"},
      {"INTEGER", [](Probe& p) { p.print().value(Integer(42)); }, "         42|"},
      {"INTEGER at its widest", [](Probe& p) { p.print().value(Integer(-2147483647)); },
       "-2147483647|"},
      {"NULL INTEGER", [](Probe& p) { p.print().value(null_integer()); },
       std::string(11, ' ') + "|"},
      {"clipped INTEGER keeps its alignment", [](Probe& p) { p.print().clipped(Integer(42)); },
       "         42|"},
      {"SMALLINT", [](Probe& p) { p.print().value(SmallInt(-7)); }, "    -7|"},
      {"DATE", [](Probe& p) { p.print().value(nov5()); }, "11/05/2026|"},
      {"NULL DATE", [](Probe& p) { p.print().value(Date()); }, std::string(10, ' ') + "|"},
      {"DECIMAL in precision+2", [](Probe& p) { p.print().value(gallons("1234.5")); },
       "        1234.50|"},
      {"NULL DECIMAL", [](Probe& p) { p.print().value(Decimal<13, 2>()); },
       std::string(15, ' ') + "|"},
      {"gallons mask", [](Probe& p) { p.print().value(gallons("-12345"), "---,--#"); }, "-12,345|"},
      {"NULL under a mask", [](Probe& p) { p.print().value(Decimal<13, 2>(), "###,###"); },
       "       |"},
      {"date mask", [](Probe& p) { p.print().value(nov5(), "MM/YYYY"); }, "11/2026|"},
      {"sum under a mask",
       [](Probe& p) { p.print().value(gallons("7") + gallons("5"), "Page <<<<"); }, "Page 12|"},
      {"column", [](Probe& p) { p.print().col(5).text("x"); }, "    x|"},
      {"columns", [](Probe& p) { p.print().text("ab").col(4).text("cd").col(10).text("e"); },
       "ab cd    e|"},
      {"column already passed", [](Probe& p) { p.print().text("abcdef").col(3).text("x"); },
       "abcdefx|"},
      {"line left open across statements",
       [](Probe& p) {
         p.print().text("a");
         p.print().col(5).text("b");
       },
       "a   b|"},
      {"beyond the right margin", [](Probe& p) { p.print().col(140).text("x"); },
       std::string(139, ' ') + "x|"},
  };
  for (const Case& c : cases) {
    Probe r(c.print);
    r.start(path("probe.txt"));
    r.every_row();
    r.finish();
    EXPECT_EQ(contents(path("probe.txt")), c.expected + "\n") << c.what;
  }
}

TEST_F(ReportTest, StartOnABadPathEndsThroughTheCheck) {
  FaultTrap trap;
  Listing r(kNoMargins(1), {});
  std::string bad = path("no-such-dir/list.txt");
  int line = __LINE__ + 2;
  try {
    r.start(bad);
    FAIL() << "start on a missing directory went on";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kFile);
    EXPECT_EQ(e.fault.module, "report_test");
    EXPECT_EQ(e.fault.line, line);
    EXPECT_NE(e.fault.message.find(bad), std::string::npos) << e.fault.message;
    EXPECT_NE(e.fault.message.find(std::strerror(ENOENT)), std::string::npos) << e.fault.message;
  }
  EXPECT_EQ(status, err::kFile);
  status = 0;
}

TEST_F(ReportTest, FullDiskEndsThroughTheCheck) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  FaultTrap trap;
  Listing r(kNoMargins(5), {.page_header = true});
  r.start("/dev/full");
  send_rows(r, 3);
  try {
    r.finish();
    FAIL() << "lines lost without a fault";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kFile);
    EXPECT_NE(e.fault.message.find(std::string("/dev/full: ") + std::strerror(ENOSPC)),
              std::string::npos)
        << e.fault.message;
  }
  status = 0;
}

// The file takes the path's place only when the report is finished: a run
// that stops before, or cannot write the whole file, leaves what the path
// held (last month's filing) and no other file.
TEST_F(ReportTest, ThePathKeepsWhatItHeldUntilTheReportIsFinished) {
  const std::string p = path("blender");
  { std::ofstream(p) << "last month\n"; }
  auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  };
  {
    Listing r(kNoMargins(1), {});
    r.start(p);
    send_rows(r, 3);
    EXPECT_EQ(contents(p), "last month\n") << "emptied or written at start";
  }  // a run that stops here never finishes its report
  EXPECT_EQ(contents(p), "last month\n");
  EXPECT_EQ(folder(), std::vector<std::string>{"blender"});

  // The disk fills up (here: a limit on file sizes) while the file is written.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit, small;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  small = old_limit;
  small.rlim_cur = 4096;
  std::string message;
  {
    FaultTrap trap;
    Listing r(kNoMargins(1), {});
    r.start(p);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
      send_rows(r, 2000);
      r.finish();
    } catch (const FaultException& e) {
      message = e.fault.message;
    }
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
  }
  std::signal(SIGXFSZ, old_handler);
  status = 0;
  EXPECT_NE(message.find("cannot write report file " + p + ": " + std::strerror(EFBIG)),
            std::string::npos)
      << message;
  EXPECT_EQ(contents(p), "last month\n");
  EXPECT_EQ(folder(), std::vector<std::string>{"blender"});

  Listing r(kNoMargins(1), {});
  r.start(p);
  send_rows(r, 2);
  r.finish();
  EXPECT_EQ(contents(p), "r1\nr2\n\nRows: 2\n");
  EXPECT_EQ(folder(), std::vector<std::string>{"blender"});
}

// Every byte of the file passes the taps, in order and in blocks, as it is
// written: what they are given joined is the file. A report without a file
// gives the same bytes to its taps alone and makes no file.
TEST_F(ReportTest, TapsTakeTheFilesBytesAsTheyAreWritten) {
  for (int rows : {0, 3, 20000}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    const std::string p = path("listing");
    std::string tapped, again;
    std::vector<size_t> blocks;
    Listing r(kNoMargins(7), {.page_header = true});
    r.add_tap([&](std::string_view b) {
      tapped.append(b);
      blocks.push_back(b.size());
    });
    r.add_tap([&](std::string_view b) { again.append(b); });
    r.start(p);
    send_rows(r, rows);
    if (rows == 20000) {
      EXPECT_FALSE(tapped.empty()) << "held back until the end";
    }
    r.finish();
    EXPECT_EQ(tapped, contents(p));
    EXPECT_EQ(again, tapped);
    if (rows == 20000) {
      EXPECT_GT(blocks.size(), 1u);
    }
    for (size_t b : blocks) EXPECT_GT(b, 0u);

    std::string alone;
    Listing w(kNoMargins(7), {.page_header = true});
    w.add_tap([&](std::string_view b) { alone.append(b); });
    w.start_without_file();
    send_rows(w, rows);
    w.finish();
    EXPECT_EQ(alone, tapped);
    fs::remove(p);
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  EXPECT_TRUE(names.empty()) << names.front();
}

// A tap on a thread of its own takes every byte in order, however far it
// falls behind; one that gives up early holds the report back no longer,
// and one that is never ended stops when it goes.
TEST_F(ReportTest, ATapThreadTakesTheBytesBesideTheReport) {
  const std::string p = path("listing");
  std::string taken;
  {
    TapThread slow([&](const TapThread::Blocks& next) {
      for (std::string_view b = next(); !b.empty(); b = next()) {
        taken.append(b);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    long blocks_given_up = 0;
    TapThread quitter([&](const TapThread::Blocks& next) {
      next();
      ++blocks_given_up;  // one block, then no more
    });
    TapThread never_ended([&](const TapThread::Blocks& next) {
      while (!next().empty()) {
      }
    });
    Listing r(kNoMargins(7), {.page_header = true});
    r.add_tap(slow.tap());
    r.add_tap(quitter.tap());
    r.add_tap(never_ended.tap());
    r.start(p);
    send_rows(r, 200000);
    r.finish();
    slow.end();
    quitter.end();
    EXPECT_EQ(blocks_given_up, 1);
  }
  EXPECT_EQ(taken, contents(p));
  EXPECT_GT(taken.size(), size_t(64 * 1024 * 16)) << "more blocks than the queue holds";
}

}  // namespace
}  // namespace rt
