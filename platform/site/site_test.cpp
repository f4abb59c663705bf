// The site routines: on a test database and the virtual terminal.
#include "site/site.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "clock/clock.h"
#include "error/errorlog.h"
#include "error/signals.h"
#include "file/temporary.h"
#include "pattern/pattern.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "site/lookup_pattern.h"
#include "site/shell.h"
#include "sql/translate.h"
#include "support/test_database.h"
#include "support/tmux_session.h"

namespace site {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

class SiteTest : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  SiteTest() {
    rt::defer_interrupt();
    rt::options().input_wrap = true;
    rt::set_clock([] {
      return std::chrono::sys_days{std::chrono::year{2026} / 12 / 5} + std::chrono::hours{12};
    });
    db.exec(
        "INSERT INTO sys_param VALUES (9008, '38-1234567');"
        "INSERT INTO rs_pumpcls VALUES ('DSL', 'Diesel dispensers');"
        "INSERT INTO rs_pumpcls VALUES ('GAS', 'Gasoline dispensers');"
        "INSERT INTO rs_pumpcls VALUES ('MIX', 'Blender dispensers');");
  }
  ~SiteTest() override { rt::set_clock({}); }

  testdb::TestDatabase db{GetParam()};
  rt::VirtualTerminal vt;
  rt::ScreenSession session{vt};
  rt::FaultTrap trap;
};

TEST_P(SiteTest, ParametersAndNames) {
  EXPECT_EQ(get_param(9008).clipped(), "38-1234567");
  EXPECT_TRUE(get_param(10004).is_null()) << "a missing parameter is NULL";

  struct Case {
    const char *name, *first, *company, *expected;
  };
  const Case cases[] = {
      {"Smith", "Ann", "Smith Farms", "Smith Farms"},
      {"Smith", "Ann", "   ", "Ann Smith"},
      {"Smith", nullptr, nullptr, "Smith"},
      {"Retail Sale", nullptr, nullptr, "Retail Sale"},
      {nullptr, "Ann", nullptr, "Ann"},
  };
  for (const Case& c : cases) {
    rt::Char<30> n, f, co;
    if (c.name) n = c.name;
    if (c.first) f = c.first;
    if (c.company) co = c.company;
    EXPECT_EQ(set_cust_name(n, f, co).clipped(), c.expected);
  }
}

// The folder a file of get_mktemp's is in: for an unnamed one, as its
// descriptor's link says ("/var/tmp/#1234 (deleted)").
std::string folder_of(const std::string& name) {
  std::string p = name;
  if (name.rfind("/proc/self/fd/", 0) == 0) {
    char to[4096] = {};
    if (::readlink(name.c_str(), to, sizeof to - 1) < 0) return "";
    p = to;
  }
  return std::filesystem::absolute(p.substr(0, p.rfind('/'))).string();
}

// The names in `dir`.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// get_mktemp's files, unnamed (as the file systems here allow) and named
// (as on one that does not): private, empty, at most 20 characters, gone
// once done with, at an error stop, at SIGTERM; after a kill -9 an unnamed
// one is gone with the process, a named one goes at the next get_mktemp.
TEST_P(SiteTest, TemporaryFilesAndShell) {
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved = old_tmpdir ? old_tmpdir : "";
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(db.dir());
  std::filesystem::create_directory("t");  // a TMPDIR short enough for the names
  ::setenv("TMPDIR", "t", 1);
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    rt::allow_unnamed_files(unnamed);
    rt::Char<20> a = get_mktemp(), b = get_mktemp();
    std::string pa = a.clipped(), pb = b.clipped();
    EXPECT_NE(pa, pb);
    EXPECT_LE(pa.size(), 20u);
    EXPECT_EQ(pa.rfind(unnamed ? "/proc/self/fd/" : "t/bds", 0), 0u) << pa;
    EXPECT_EQ(folder_of(pa), db.dir() + "/t");
    EXPECT_EQ(listing("t").size(), unnamed ? 0u : 2u) << "named files in the folder";
    struct stat st;
    ASSERT_EQ(::stat(pa.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by this user only";
    EXPECT_EQ(st.st_size, 0);
    { std::ofstream(pa) << "the schedule\n"; }
    EXPECT_EQ(slurp(pa), "the schedule\n") << "written and read by its name";
    // Once done with, or when the program stops on an error, they go; a file
    // that get_mktemp did not make is left alone.
    drop_mktemp(a);
    EXPECT_FALSE(exists(pa));
    rt::run_cleanups();
    EXPECT_FALSE(exists(pb)) << "left behind by an error stop";
    EXPECT_EQ(listing("t"), std::vector<std::string>{});
    const std::string other = db.dir() + "/not-a-temporary";
    { std::ofstream(other) << "x"; }
    drop_mktemp(rt::Char<20>(other.substr(0, 20)));
    drop_mktemp(rt::Char<20>("/tmp/bdsnotours"));
    EXPECT_TRUE(exists(other));

    // A run ended by a signal takes them with it; one ended by kill -9
    // leaves a named one, which the next run removes, and no unnamed one.
    for (int sig : {SIGTERM, SIGKILL}) {
      SCOPED_TRACE(strsignal(sig));
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        rt::end_on_signals_removing_files();
        rt::Char<20> t = get_mktemp();
        std::ofstream(t.clipped()) << "the schedule\n";
        std::raise(sig);
        ::_exit(4);
      }
      int ended = 0;
      ASSERT_EQ(::waitpid(child, &ended, 0), child);
      EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == sig) << ended;
      EXPECT_EQ(listing("t").size(), !unnamed && sig == SIGKILL ? 1u : 0u);
    }
    // A live run's file is kept (here this process's own).
    rt::Char<20> live = get_mktemp();
    EXPECT_EQ(listing("t").size(), unnamed ? 0u : 1u) << "the killed run's file stays";
    rt::Char<20> next = get_mktemp();
    EXPECT_TRUE(exists(live.clipped()));
    drop_mktemp(live);
    drop_mktemp(next);
    EXPECT_EQ(listing("t"), std::vector<std::string>{});
  }
  rt::allow_unnamed_files(true);

  // TMPDIR is taken when the name fits in 20 characters there.
  struct Dir {
    const char* tmpdir;
    std::string made_in;
  };
  for (const Dir& d :
       {Dir{"/var/tmp", "/var/tmp"}, Dir{"/var/tmp/dunmaris", "/tmp"}, Dir{"", "/tmp"}}) {
    ::setenv("TMPDIR", d.tmpdir, 1);
    rt::Char<20> t = get_mktemp();
    EXPECT_EQ(folder_of(t.clipped()), d.made_in) << d.tmpdir << ": " << t.clipped();
    drop_mktemp(t);
  }
  if (old_tmpdir)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::filesystem::current_path(cwd);

  ::setenv("HOME", "/home/clerk", 1);
  EXPECT_EQ(rx_shell("echo $HOME/blender").clipped(), "/home/clerk/blender");
  EXPECT_EQ(rx_shell("printf 'a\\nb\\n'").clipped(), "a\nb") << "only the final line feed goes";
}

// A command run for the programs starts as from a shell prompt: none of our
// descriptors, the interrupt key and the other signals at their defaults, no
// signal blocked. Each case runs the command the way rx_shell and Print do.
TEST_P(SiteTest, ShellCommandsStartClean) {
  const std::string marker = db.dir() + "/held-open-by-the-program";
  { std::ofstream(marker) << "x"; }
  int held = ::open(marker.c_str(), O_RDONLY);  // no O_CLOEXEC: as a library might
  ASSERT_GE(held, 3);
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &term, &before), 0);
  // defer_interrupt() of the fixture has the interrupt signal ignored.

  struct Case {
    const char* what;
    std::string command;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {"only the standard descriptors", "ls -l /proc/$$/fd/ | grep -c held-open-by; true", "0\n",
       0},
      {"the interrupt signal ends it", "kill -INT $$; echo survived", "", 128 + SIGINT},
      {"a signal we block is not blocked there", "kill -TERM $$; echo survived", "", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    detail::ShellRun r = detail::run_shell(c.command, -1, true);
    EXPECT_TRUE(r.started && r.waited) << c.what;
    EXPECT_EQ(r.output, c.output) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::close(held);

  // With the end of children not reported to us, the run says it could not
  // learn how the command ended rather than claiming status 0.
  auto old = std::signal(SIGCHLD, SIG_IGN);
  detail::ShellRun r = detail::run_shell("exit 0", -1, true);
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.waited);
  EXPECT_EQ(r.error, ECHILD);
  EXPECT_THROW(rx_shell("echo $HOME"), rt::FaultException);
  std::signal(SIGCHLD, old);
}

TEST_P(SiteTest, LogIsRemovedOnlyWhenNothingWasRecorded) {
  rt::Char<80> name = startlog_filename();
  EXPECT_EQ(startlog_filename().clipped(), name.clipped()) << "the same name all run long";
  std::string path = name.clipped();
  ASSERT_EQ(rt::startlog(path), 0);
  removelog(name);
  EXPECT_FALSE(exists(path));

  ASSERT_EQ(rt::startlog(path), 0);
  rt::errorlog("Program stopped in module x at line 1: status -206.");
  removelog(name);
  EXPECT_TRUE(exists(path)) << "a log with an entry stays";
  EXPECT_NE(slurp(path).find("status -206"), std::string::npos);
  rt::stoplog();
  ::unlink(path.c_str());
}

TEST_P(SiteTest, BannerAndKeyLine) {
  banner("Pump Maintenance", 80);
  active_keys("acf");
  rt::refresh();
  std::string l1 = vt.line(1);
  EXPECT_EQ(l1.find("Pump Maintenance"), size_t(32)) << l1;
  EXPECT_EQ(l1.substr(70), "12/05/2026");
  EXPECT_EQ(vt.line(2), "ESC: Accept   CTRL-C: Cancel   F4 or CTRL-F: Lookup list");
  active_keys("acw");
  rt::refresh();
  EXPECT_EQ(vt.line(2), "ESC: Accept   CTRL-C: Cancel   CTRL-W: Help");
}

TEST_P(SiteTest, LookupListFiltersScrollsAndChooses) {
  const std::string sql =
      "select rspc_class, rspc_desc from rs_pumpcls\\n     where rspc_desc matches ? order by 1";
  // The default pattern lists all three; Down twice and Return chooses the third.
  vt.check([&] { EXPECT_NE(vt.dump().find("Name like [*"), std::string::npos) << vt.dump(); });
  vt.press(rt::key::Return);
  vt.check([&] {
    EXPECT_NE(vt.dump().find("DSL   Diesel dispensers"), std::string::npos) << vt.dump();
    EXPECT_NE(vt.dump().find("Row 1 of 3"), std::string::npos);
  });
  vt.press(rt::key::Down, 2);
  vt.press(rt::key::Return);
  rt::int_flag = 0;
  EXPECT_EQ(findit(sql).clipped(), "MIX");
  EXPECT_EQ(rt::current_window_name(), "screen") << "the window is gone";

  // A pattern narrows the list; the interrupt key leaves with NULL and leaves
  // the caller's int_flag alone.
  vt.type("G*");
  vt.press(rt::key::Return);
  vt.check([&] { EXPECT_NE(vt.dump().find("Row 1 of 1"), std::string::npos) << vt.dump(); });
  vt.press(rt::key::Interrupt);
  EXPECT_TRUE(findit(sql).is_null());
  EXPECT_EQ(rt::int_flag, 0);
}

// A finished report in a file of get_mktemp's, as the output menu is handed
// one; the menu removes it when it ends.
const char* const kReport = "\x1b&l1O\nBlender Schedule of Sales and Purchases\n";
rt::Char<20> finished_report(const std::string& text = kReport) {
  rt::Char<20> name = get_mktemp();  // report names are at most 20 characters
  std::ofstream(name.clipped(), std::ios::binary) << text;
  return name;
}

TEST_P(SiteTest, OutputMenuSavesAndPrints) {
  const std::string report = finished_report().clipped();
  std::string copy = db.dir() + "/copy.txt";
  std::string printed = db.dir() + "/printed.txt";
  ::setenv("PRINT_COMMAND", ("cat > " + printed).c_str(), 1);

  vt.check([&] {
    EXPECT_EQ(vt.line(22), "Report finished: 2 rows");
    EXPECT_NE(vt.line(2).find("Output:"), std::string::npos) << vt.dump();
  });
  vt.type("S");
  vt.type(copy);
  vt.press(rt::key::Return);
  vt.type("P");
  vt.type("V");
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "") << "the landscape command is not shown";
    EXPECT_EQ(vt.line(2), "Blender Schedule of Sales and Purchases");
    EXPECT_EQ(vt.line(22), "") << "no message over the report's lines";
  });
  vt.press(rt::key::Escape);
  vt.type("S");  // again, onto the existing copy: refused by default
  vt.type(copy);
  vt.press(rt::key::Return);
  vt.press(rt::key::Return);  // "No" is current
  vt.type("E");
  output_report(rt::Char<20>(report), 2, "");
  EXPECT_EQ(slurp(copy), kReport);
  EXPECT_EQ(slurp(printed), kReport);
  EXPECT_FALSE(exists(report)) << "the menu's temporary file outlived the menu";

  ::setenv("PRINT_COMMAND", "echo out of paper; exit 3", 1);
  vt.type("P");
  vt.check([&] { EXPECT_NE(vt.line(24).find("Printing failed"), std::string::npos) << vt.dump(); });
  vt.type("E");
  output_report(finished_report(), 2, "");

  // A print command whose end cannot be learnt is not said to have printed.
  ::setenv("PRINT_COMMAND", "cat >/dev/null", 1);
  auto old = std::signal(SIGCHLD, SIG_IGN);
  vt.type("P");
  vt.check([&] {
    EXPECT_NE(vt.line(24).find("Cannot learn whether"), std::string::npos) << vt.dump();
    EXPECT_EQ(vt.line(22).find("sent to the printer"), std::string::npos) << vt.dump();
  });
  vt.type("E");
  output_report(finished_report(), 2, "");
  std::signal(SIGCHLD, old);
  ::unsetenv("PRINT_COMMAND");
}

// Save writes a PDF for a name ending in .pdf (in any case), the text for
// any other; it says where the copy went, and a path that cannot be written
// is said so with the menu still there.
TEST_P(SiteTest, SaveWritesTextOrPdfAndSaysWhere) {
  std::string text = "\x1b&l1O\nBlender Schedule of Sales and Purchases\n\x1b(s0p16.67Hcondensed\n";
  for (int i = 4; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
  const rt::Char<20> report = finished_report(text);
  const std::string pdf = db.dir() + "/November.PDF";
  const std::string missing = db.dir() + "/no-such-folder/copy.txt";
  const std::string copy = db.dir() + "/copy.txt";
  { std::ofstream(copy) << "last month's copy\n"; }

  vt.type("S");
  vt.check([&] {
    EXPECT_EQ(vt.line(22), "A path ending in .pdf saves a PDF, any other the text; CTRL-C: cancel")
        << vt.dump();
  });
  vt.type(pdf);
  vt.press(rt::key::Return);
  vt.check([&] { EXPECT_EQ(vt.line(22), "The report was saved as PDF in " + pdf) << vt.dump(); });
  vt.type("S");
  vt.type(missing);
  vt.press(rt::key::Return);
  vt.check([&] {
    // Longer than the line: the reason above, the path on the error line.
    EXPECT_EQ(vt.line(23), "Cannot save the report: " + std::string(std::strerror(ENOENT)))
        << vt.dump();
    EXPECT_EQ(vt.line(24), "(" + missing + ")") << vt.dump();
    EXPECT_NE(vt.line(2).find("Output:"), std::string::npos) << "the menu stays";
  });
  vt.type("S");
  vt.type(copy);
  vt.press(rt::key::Return);
  vt.type("Y");  // replace it
  vt.check([&] { EXPECT_EQ(vt.line(22), "The report was saved as text in " + copy) << vt.dump(); });
  vt.type("E");
  output_report(report, 60, "");

  EXPECT_EQ(slurp(copy), text);
  EXPECT_FALSE(exists(db.dir() + "/no-such-folder"));
  EXPECT_FALSE(exists(report.clipped()));
  const std::string info = tmuxtest::output_of("pdfinfo '" + pdf + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       792 x 612 pts (letter)"), std::string::npos) << info;
  const std::string back = tmuxtest::output_of("pdftotext -layout '" + pdf + "' -");
  EXPECT_EQ(back.find("&l1O"), std::string::npos) << "the printer command drawn as text";
  EXPECT_EQ(back.find("(s0p"), std::string::npos) << "a printer command drawn as text";
  EXPECT_NE(back.find("\ncondensed\n"), std::string::npos) << back;
  EXPECT_NE(back.find("Blender Schedule of Sales and Purchases"), std::string::npos) << back;
  EXPECT_NE(back.find("\fline 50\n"), std::string::npos) << "line 50 begins page 2: " << back;
}

// The PDF made from a report's text in blocks of any size, as a run's tap
// gives them (a line split between two blocks, a last line without its
// line feed), is the PDF of the file, byte for byte.
TEST_P(SiteTest, APdfMadeFromBlocksIsThePdfOfTheFile) {
  std::string text = "\x1b&l1O\nBlender Schedule of Sales and Purchases\n";
  for (int i = 3; i <= 120; ++i)
    text += "line " + std::to_string(i) + std::string(size_t(i), '.') + "\n";
  text += "the last line, without its line feed";
  const rt::Char<20> report = finished_report(text);
  const std::string whole = db.dir() + "/whole.pdf";
  std::string why;
  ASSERT_TRUE(write_report_pdf(report.clipped(), whole, why)) << why;
  for (size_t block : {size_t(1), size_t(7), size_t(4096)}) {
    SCOPED_TRACE(std::to_string(block) + " bytes a block");
    const std::string pieces = db.dir() + "/pieces.pdf";
    ReportPdf pdf(pieces);
    ASSERT_TRUE(pdf.begin(why)) << why;
    for (size_t at = 0; at < text.size(); at += block)
      EXPECT_TRUE(pdf.take(std::string_view(text).substr(at, block)));
    ASSERT_TRUE(pdf.finish(why)) << why;
    EXPECT_EQ(slurp(pieces), slurp(whole));
  }
  const std::string back = tmuxtest::output_of("pdftotext -layout '" + whole + "' -");
  EXPECT_NE(back.find("the last line, without its line feed"), std::string::npos) << back;
  drop_mktemp(report);
}

// PRINT_FORMAT says what the print command is given: the text, or its PDF.
TEST_P(SiteTest, PrintFormatTextOrPdf) {
  const std::string printed = db.dir() + "/printed";
  ::setenv("PRINT_COMMAND", ("cat > " + printed).c_str(), 1);
  struct Case {
    const char* format;  // nullptr: not set
    const char* begins;  // what the printer gets; nullptr: nothing printed
    const char* said;    // on the message or the error line
  };
  const Case cases[] = {
      {nullptr, "\x1b&l1O\nBlender", "The report was sent to the printer"},
      {"text", "\x1b&l1O\nBlender", "The report was sent to the printer"},
      {"pdf", "%PDF-", "The report was sent to the printer"},
      {"PDF", "%PDF-", "The report was sent to the printer"},  // as ".PDF" is for Save
      {"Text", "\x1b&l1O\nBlender", "The report was sent to the printer"},
      {"postscript", nullptr,
       "PRINT_FORMAT is \"postscript\": it must be text or pdf. Nothing printed"},
  };
  for (const Case& c : cases) {
    if (c.format)
      ::setenv("PRINT_FORMAT", c.format, 1);
    else
      ::unsetenv("PRINT_FORMAT");
    ::unlink(printed.c_str());
    vt.type("P");
    vt.check([&] {
      EXPECT_TRUE(vt.line(22) == c.said || vt.line(24) == c.said)
          << (c.format ? c.format : "unset") << "\n"
          << vt.dump();
    });
    vt.type("E");
    output_report(finished_report(), 1, "");
    if (c.begins)
      EXPECT_EQ(slurp(printed).rfind(c.begins, 0), 0u) << (c.format ? c.format : "unset");
    else
      EXPECT_FALSE(exists(printed)) << c.format;
  }
  ::unsetenv("PRINT_FORMAT");
  ::unsetenv("PRINT_COMMAND");
}

// The print command reads the report, not the database: it is not given
// DATABASE_URL nor PGPASSWORD, which may hold a password. A shell command of
// rx_shell keeps the whole environment.
TEST_P(SiteTest, ThePrintCommandIsNotGivenTheDatabasesSettings) {
  ASSERT_NE(std::getenv("DATABASE_URL"), nullptr) << "the fixture's database is named there";
  ::setenv("PGPASSWORD", "S3cret", 1);
  const std::string seen = db.dir() + "/seen";
  ::setenv("PRINT_COMMAND",
           ("printf '%s|%s|%s' \"${DATABASE_URL-unset}\" \"${PGPASSWORD-unset}\" \"$HOME\" > " +
            seen + "; cat >/dev/null")
               .c_str(),
           1);
  vt.type("P");
  vt.type("E");
  output_report(finished_report(), 1, "");
  EXPECT_EQ(slurp(seen), "unset|unset|" + std::string(std::getenv("HOME")));
  EXPECT_EQ(rx_shell("echo ${DATABASE_URL:+set} $PGPASSWORD").clipped(), "set S3cret");
  ::unsetenv("PGPASSWORD");
  ::unsetenv("PRINT_COMMAND");
}

// The pager shows a report as it prints: printer commands are not shown,
// and the file keeps them.
TEST_P(SiteTest, ThePagerShowsThePageAsItPrints) {
  struct Line {
    const char* in_file;
    const char* shown;
  } const lines[] = {
      {"\x1b&l1O", ""},  // landscape, on a line of its own on page 1
      {"Blender Schedule of Sales and Purchases", "Blender Schedule of Sales and Purchases"},
      {"\x1b&l1O\x1b(s0p16.67H  condensed", "  condensed"},  // two commands, then text
      {"\x1b"
       "Ereset first",
       "reset first"},               // a two-character command
      {"tab\there\r", "tab.here."},  // other control characters show as dots
      {"\x1b", ""},                  // an escape cut off at the end of the line
  };
  std::string report = get_mktemp().clipped();
  std::string written;
  for (const Line& l : lines) written += std::string(l.in_file) + "\n";
  {
    std::ofstream out(report, std::ios::binary);
    out << written;
  }
  vt.type("V");
  vt.check([&] {
    for (size_t i = 0; i < std::size(lines); ++i)
      EXPECT_EQ(vt.line(int(i) + 1), lines[i].shown) << "line " << i + 1 << vt.dump();
    EXPECT_EQ(vt.line(24).substr(0, 12), "Lines 1-6 of") << "every line of the file is counted";
  });
  vt.press(rt::key::Escape);
  vt.check([&] { EXPECT_EQ(slurp(report), written) << "the file keeps its printer commands"; });
  vt.type("E");
  output_report(rt::Char<20>(report), 1, "");
  EXPECT_FALSE(exists(report)) << "the menu removes its temporary file";
}

// A report of many pages is read as the view moves: the lines on the
// screen are the file's lines at that place, wherever the view stands, the
// last one without its line feed too; the count is every line; a line wider
// than the screen scrolls across to its end.
TEST_P(SiteTest, ThePagerMovesThroughALongReport) {
  const int n = 1000;
  std::string report = get_mktemp().clipped();
  {
    std::ofstream out(report, std::ios::binary);
    for (int i = 1; i <= n; ++i) {
      out << "line " << i;
      if (i == 500) out << std::string(200, ' ') << "far right";
      if (i < n) out << "\n";
    }
  }
  vt.type("V");
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "line 1");
    EXPECT_EQ(vt.line(22), "line 22");
    EXPECT_EQ(vt.line(24).substr(0, 20), "Lines 1-22 of 1000  ") << vt.line(24);
  });
  vt.press(rt::key::PageDown, 22);  // 22 pages of 22 lines: from line 485
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "line 485");
    EXPECT_EQ(vt.line(16), "line 500");
    EXPECT_EQ(vt.line(22), "line 506");
  });
  vt.press(rt::key::Right, 20);  // as far as the widest line's end: columns 138-217
  vt.check([&] {
    EXPECT_EQ(vt.line(16), std::string(71, ' ') + "far right") << vt.dump();
    EXPECT_NE(vt.line(24).find("Columns 138-217"), std::string::npos) << vt.line(24);
  });
  vt.press(rt::key::End);
  vt.check([&] {
    EXPECT_EQ(vt.line(22).substr(0, 12), "");  // scrolled across: the short lines are gone
    EXPECT_NE(vt.line(24).find("Lines 979-1000 of 1000"), std::string::npos) << vt.line(24);
  });
  vt.press(rt::key::Home);
  vt.press(rt::key::End);
  vt.check([&] {
    EXPECT_EQ(vt.line(1), "line 979");
    EXPECT_EQ(vt.line(22), "line 1000");
  });
  vt.press(rt::key::Escape);
  vt.type("E");
  output_report(rt::Char<20>(report), 1, "");
}

// A failed print says why first, then the command and how it ended, so
// that a long command does not push the reason off the 80 columns.
TEST_P(SiteTest, AFailedPrintLeavesNoPrintingMessage) {
  struct Case {
    const char* command;
    const char* above;  // what a line too long for the error line puts above it
    const char* said;   // on the error line, cut at its 80 columns
  } cases[] = {
      {"echo out of paper; exit 3", "",
       "Printing failed: out of paper (\"echo out of paper; exit 3\" ended with status 3)"},
      {"echo 'lp: Error - no default destination available.'; : -d office -o landscape -o "
       "fit-to-page; exit 1",
       "Printing failed: lp: Error - no default destination available. (\"echo 'lp: Error",
       "- no default destination available.'; : -d office -o landscape -o fit-to-page; e"},
      {"exit 3", "", "Printing failed: \"exit 3\" ended with status 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string report = get_mktemp().clipped();
    ::setenv("PRINT_COMMAND", c.command, 1);
    vt.check([&] { EXPECT_EQ(vt.line(22), "Report finished: 0 rows"); });  // before
    vt.type("P");
    vt.check([&] {  // after
      EXPECT_EQ(vt.line(22), "") << "no \"Printing with\" beside the error";
      EXPECT_EQ(vt.line(23), c.above);
      EXPECT_EQ(vt.line(24), c.said);
    });
    vt.type("E");
    output_report(rt::Char<20>(report), 0, "");
    ::unlink(report.c_str());
  }
  ::unsetenv("PRINT_COMMAND");
}

// The lookup list's pattern matches a name whatever the case of its letters,
// and means what it meant otherwise.
TEST(LookupPattern, EveryLetterStandsForBothCases) {
  struct Case {
    const char* pattern;
    const char* bound;
  } const cases[] = {
      {"pet*", "[pP][eE][tT]*"},
      {"*Station", "*[Ss][tT][aA][tT][iI][oO][nN]"},
      {"?1-a", "?1-[aA]"},
      {"[a-c]x", "[a-cA-C][xX]"},
      {"[^A-Cz]*", "[^A-Cza-cZ]*"},
      {"[0-9]*", "[0-9]*"},
      {"[z-a]", "[a-zA-Z]"},      // a backwards range reads forwards
      {"[]a]", "[\\]aA]"},        // "]" first is a member
      {"[\\-x]", "[\\-xX]"},      // so is an escaped "-"
      {"[Y-b]", "[Y-bA-By-z]"},   // a range across the cases
      {"\\*x", "\\*[xX]"},        // an escaped "*" stays one
      {"\\a", "[aA]"},            // an escaped letter is the letter
      {"[ab", "\\[[aA][bB]"},     // no "]": the "[" stands for itself
      {"pet  ", "[pP][eE][tT]"},  // trailing blanks go, as in the pattern
      {"a\\", "[aA]\\"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(detail::any_case(c.pattern), c.bound);
  }
  struct Match {
    const char* pattern;
    const char* name;
    bool matches;
  } const matches[] = {
      {"pet*", "Petoskey Station", true},
      {"PET*", "petoskey", true},
      {"*station", "Petoskey Station", true},
      {"[p-r]et*", "Petoskey", true},
      {"[^p]et*", "Petoskey", false},
      {"p?t", "PAT", true},
      {"gas", "Gasoline", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[ab", "[AB", true},
      {"[0-9]*", "7 Eleven", true},
      {"[Y-b]", "z", true},
      {"[Y-b]", "c", false},
  };
  for (const Match& m : matches) {
    SCOPED_TRACE(std::string(m.pattern) + " " + m.name);
    EXPECT_EQ(rt::matches(m.name, detail::any_case(m.pattern)), m.matches);
  }
}

// The list as the clerk sees it: a closed window with its own key line and
// hint, the name matched whatever its case, and the count of a long list.
TEST_P(SiteTest, LookupListIsAClosedWindowWithItsOwnHints) {
  db.exec(
      "INSERT INTO rs_pumpcls VALUES ('C01', 'Card reader 1'), ('C02', 'Card reader 2'),"
      "('C03', 'Card reader 3'), ('C04', 'Card reader 4'), ('C05', 'Card reader 5'),"
      "('C06', 'Card reader 6'), ('C07', 'Card reader 7'), ('C08', 'Card reader 8'),"
      "('C09', 'Card reader 9'), ('C10', 'Card reader 10'), ('C11', 'Card reader 11')");
  const std::string sql =
      "select rspc_class, rspc_desc from rs_pumpcls where rspc_desc matches ? order by 1";
  // A line of the window on the screen: its borders in columns 6 and 75.
  auto framed = [](std::string inside) {
    inside.resize(68, ' ');
    return "     |" + inside + "|";
  };
  active_keys("acf");  // the caller's key line
  vt.check([&] {
    EXPECT_EQ(vt.line(2),
              "RETURN: Choose   ARROWS, PGUP, PGDN: Move   CTRL-W: New name   CTRL-C: Cancel");
    EXPECT_EQ(vt.line(4), "     +-- Lookup list " + std::string(53, '-') + "+");
    for (int l = 5; l <= 20; ++l) {
      if (l == 7) continue;
      EXPECT_EQ(vt.line(l), framed("")) << "line " << l << "\n" << vt.dump();
    }
    EXPECT_EQ(vt.line(7), framed("  Name like [*" + std::string(31, ' ') + "]"));
    EXPECT_EQ(vt.line(21), "     +" + std::string(68, '-') + "+");
    EXPECT_EQ(vt.line(23), "Type part of the name with * for any text, then press Return");
  });
  vt.type("DIESEL*");  // the name is "Diesel dispensers"
  vt.press(rt::key::Return);
  vt.check([&] {
    EXPECT_EQ(vt.line(9), framed("  Code  Name"));
    EXPECT_EQ(vt.line(10), framed("  DSL   Diesel dispensers"));
    EXPECT_TRUE(vt.reverse(10, 7)) << "the current row";
    EXPECT_FALSE(vt.reverse(10, 75)) << "not the border";
    EXPECT_EQ(vt.line(20), framed("  Row 1 of 1"));
    EXPECT_EQ(vt.line(23), "Move to the row with the arrow keys, then press Return to choose it");
  });
  vt.press(rt::key::Help);  // another name
  vt.type("card*");
  vt.press(rt::key::Return);
  vt.check([&] {
    EXPECT_EQ(vt.line(20), framed("  Row 1 of 11   (11 rows match: PgUp, PgDn for more)"));
  });
  vt.press(rt::key::PageDown);
  vt.check([&] {
    EXPECT_EQ(vt.line(20), framed("  Row 11 of 11   (11 rows match: PgUp, PgDn for more)"));
  });
  vt.press(rt::key::Return);
  EXPECT_EQ(findit(sql).clipped(), "C11");
  EXPECT_EQ(vt.keys_left(), 0);
  rt::refresh();
  EXPECT_EQ(vt.line(2), "ESC: Accept   CTRL-C: Cancel   F4 or CTRL-F: Lookup list")
      << "the caller's key line is back";
  EXPECT_EQ(vt.line(4), "") << "the window is gone";
}

INSTANTIATE_TEST_SUITE_P(Backends, SiteTest, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace site
