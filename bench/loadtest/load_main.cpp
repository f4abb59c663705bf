// The driver of bench/load: many clerks saving pumps at once on one
// database while the blender schedule runs its report beside them, then
// the check of every write the clerks were told about against the tables.
//
//   load_driver --backend sqlite|postgresql --clerks N --seconds S [--seed K]
//
// It makes a database of its own (a file in a private directory, or a new
// database on the PostgreSQL server that DUNMARIS_TEST_PG_URL names), with
// the demo data, a station of shared pumps and a month of generated
// deliveries, and removes it at the end. The schedule runs three times
// before the clerks start, then over and over while they work; each run's
// state file must be the bytes of the first. Each clerk and the schedule
// run in processes of their own. The last line of the output sums it all
// up; the exit status is 0 only when nothing was lost or spoilt.
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clerk.h"
#include "error/check.h"
#include "load.h"
#include "report_run.h"
#include "sql/backend.h"
#include "sql/sql.h"
#include "support/test_database.h"
#include "value/record.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: bench/load --backend sqlite|postgresql --clerks N --seconds S [--seed K]\n"
    "                  [--pumps P] [--deliveries D] [--think-ms T]\n"
    "\n"
    "  --backend     sqlite: one database file; postgresql: a new database on the\n"
    "                server DUNMARIS_TEST_PG_URL names (bench/load starts a private\n"
    "                one unless DATABASE_URL names a server)\n"
    "  --clerks      clerks saving pumps at once, each in a process of its own\n"
    "  --seconds     how long they work\n"
    "  --seed        the seed of the clerks' choices and of the month (default 1)\n"
    "  --pumps       the shared pumps (default: half the clerks, at least 4)\n"
    "  --deliveries  deliveries in the month the schedule reads (default 3000)\n"
    "  --think-ms    the longest pause of a clerk before each operation (default\n"
    "                100: 50 ms on average, still many times as fast as a person;\n"
    "                0 runs the clerks flat out)\n";

struct Options {
  std::string backend;
  int clerks = 0;
  int seconds = 0;
  long long seed = 1;
  int pumps = 0;
  int deliveries = 3000;
  // A clerk reads the screen before each operation; without a pause the
  // clerks are a flood of statements no store sees, and the figures tell
  // how fast the machine is rather than how the programs share it.
  int think_ms = 100;
};

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  auto number = [&](int& i, long long lo, long long hi, long long& out) {
    std::string name = argv[i];
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return false;
    }
    std::string v = argv[++i];
    try {
      size_t used = 0;
      out = std::stoll(v, &used);
      if (used == v.size() && out >= lo && out <= hi) return true;
    } catch (...) {
    }
    error = name + " takes a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ", not \"" + v + "\"";
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    long long v = 0;
    if (a == "--backend" && i + 1 < argc) {
      o.backend = argv[++i];
      if (o.backend == "postgres") o.backend = "postgresql";
      if (o.backend != "sqlite" && o.backend != "postgresql") {
        error = "--backend is sqlite or postgresql, not \"" + o.backend + "\"";
        return false;
      }
    } else if (a == "--clerks") {
      if (!number(i, 1, 500, v)) return false;
      o.clerks = int(v);
    } else if (a == "--seconds") {
      if (!number(i, 1, 3600, v)) return false;
      o.seconds = int(v);
    } else if (a == "--seed") {
      if (!number(i, 0, 1LL << 40, v)) return false;
      o.seed = v;
    } else if (a == "--pumps") {
      if (!number(i, 1, 999, v)) return false;
      o.pumps = int(v);
    } else if (a == "--deliveries") {
      if (!number(i, 0, 200000, v)) return false;
      o.deliveries = int(v);
    } else if (a == "--think-ms") {
      if (!number(i, 0, 60000, v)) return false;
      o.think_ms = int(v);
    } else {
      error = "unknown argument \"" + a + "\"";
      return false;
    }
  }
  if (o.backend.empty() || !o.clerks || !o.seconds) {
    error = "--backend, --clerks and --seconds are needed";
    return false;
  }
  if (!o.pumps) o.pumps = std::max(4, o.clerks / 2);
  return true;
}

// Runs `body` in a child process; its result is the child's exit status.
pid_t spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    int rc = 4;
    try {
      rc = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "load: %s\n", e.what());
    }
    std::fflush(nullptr);
    _exit(rc);
  }
  return pid;
}

// Waits for every child until `limit`; those still running then are killed.
// Gives the children that did not end with status 0, by pid.
std::vector<std::string> wait_all(const std::vector<std::pair<pid_t, std::string>>& children,
                                  Clock::time_point limit) {
  std::vector<std::string> failed;
  std::vector<std::pair<pid_t, std::string>> running = children;
  while (!running.empty()) {
    for (auto it = running.begin(); it != running.end();) {
      int st = 0;
      pid_t r = waitpid(it->first, &st, WNOHANG);
      if (r == it->first) {
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
          failed.push_back(it->second +
                           (WIFEXITED(st)
                                ? " ended with status " + std::to_string(WEXITSTATUS(st))
                                : " was killed by signal " + std::to_string(WTERMSIG(st))));
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    if (running.empty()) break;
    if (Clock::now() > limit) {
      for (auto& [pid, name] : running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        failed.push_back(name + " did not end in time and was stopped");
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return failed;
}

void must(rt::Status s, const std::string& what) {
  if (s < 0) throw std::runtime_error(what + ": " + rt::sqlca.sqlerrm);
}

// The station of the shared pumps: a profit center with one tank of
// unleaded, its stock, and pumps 1 to `pumps`, each priced with a tag of its
// own below any tag a clerk gives.
std::string station(int pumps) {
  std::string s = "INSERT INTO sys_prft_ctr (prft_ctr, prft_name, prft_zip_code) VALUES (" +
                  std::to_string(load::kStation) +
                  ", 'Load Test Station', '49503');\n"
                  "INSERT INTO fm_tank (tk_prft_ctr, tk_num, tk_prodlnk) VALUES (" +
                  std::to_string(load::kStation) + ", 'T1', " + std::to_string(load::kProduct) +
                  ");\n"
                  "INSERT INTO inv_master (invt_prft_ctr, invt_prodlnk) VALUES (" +
                  std::to_string(load::kStation) + ", " + std::to_string(load::kProduct) + ");\n";
  for (int p = 1; p <= pumps; ++p)
    s += "INSERT INTO rs_pump VALUES (" + std::to_string(load::kStation) + ", " +
         std::to_string(p) + ", 1, 'Gilbarco', 'Encore 700', '001', 'GAL', 1.00, 'GAS', 3.1990, " +
         "'LT" + std::to_string(p) + "', " + std::to_string(load::kProduct) +
         ", 'T1', 'RETAIL', 1000.00, 3000.00, 900.00, 2900.00, " + load::tag_price(p) +
         ", 'N', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n";
  return s;
}

std::map<int, std::string> station_rows() {
  std::map<int, std::string> out;
  rt::Cursor c;
  c.declare("SELECT * FROM rs_pump WHERE rspf_prft_ctr = ? ORDER BY rspf_pumpnum");
  dispmnt::RsPump r;
  rt::SmallInt station = load::kStation;
  for ([[maybe_unused]] auto row : c.each(rt::args(station), rt::into(r)))
    out[r.rspf_pumpnum.get()] = load::row_text(r);
  return out;
}

std::vector<load::AuditRow> station_history() {
  std::vector<load::AuditRow> out;
  rt::Cursor c;
  c.declare(
      "SELECT rspa_pumpnum, rspa_action, rspa_column, rspa_old_value, rspa_new_value, "
      "rspa_db_user, rspa_os_user, rspa_when FROM rs_pump_audit WHERE rspa_prft_ctr = ?");
  rt::SmallInt pump, station = load::kStation;
  rt::Char<6> action;
  rt::Char<18> column;
  rt::Char<30> old_value, new_value;
  rt::Char<63> db_user;
  rt::Char<32> os_user;
  rt::Char<40> when;
  auto text = [](const rt::Value& v) {
    return v.is_null() ? std::string("\\N") : rt::rtrim_blanks(v.to_text());
  };
  for ([[maybe_unused]] auto row :
       c.each(rt::args(station),
              rt::into(pump, action, column, old_value, new_value, db_user, os_user, when)))
    out.push_back({int(pump.get()), text(action), text(column), text(old_value), text(new_value),
                   text(db_user), text(os_user), !when.is_null()});
  return out;
}

std::string os_user() {
  if (const passwd* pw = getpwuid(geteuid())) return pw->pw_name;
  return std::to_string(geteuid());
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The runs of the schedule one process made: "seconds rows start end file"
// a line, start and end in seconds since the load began.
struct ReportLine {
  double seconds = 0, start = 0, end = 0;
  long rows = 0;
  std::string file;
};

std::vector<ReportLine> read_report_lines(const std::string& path) {
  std::vector<ReportLine> out;
  std::ifstream in(path);
  ReportLine r;
  while (in >> r.seconds >> r.rows >> r.start >> r.end >> r.file) out.push_back(r);
  return out;
}

// Runs the schedule until `until` (at least `least` times), each run's
// state file named "<prefix>-<n>", one line of `results` per run.
int report_runs(const std::string& prefix, int least, Clock::time_point start,
                Clock::time_point until, const std::string& results) {
  rt::FaultTrap trap;
  FILE* out = std::fopen(results.c_str(), "w");
  if (!out) return 2;
  try {
    rt::connect("dunmaris");
    for (int i = 0; i < least || Clock::now() < until; ++i) {
      std::string file = prefix + "-" + std::to_string(i);
      double begun = std::chrono::duration<double>(Clock::now() - start).count();
      load::ReportRun r = load::run_report(file);
      double ended = std::chrono::duration<double>(Clock::now() - start).count();
      std::fprintf(out, "%.6f %ld %.6f %.6f %s\n", r.seconds, r.rows, begun, ended, file.c_str());
      std::fflush(out);
    }
  } catch (const rt::FaultException& e) {
    std::fprintf(stderr, "load: the schedule stopped: %s\n", e.fault.report().c_str());
    std::fclose(out);
    return 3;
  }
  rt::disconnect();
  std::fclose(out);
  return 0;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Nearest-rank percentile of sorted `v`, in milliseconds.
double percentile_ms(const std::vector<long long>& sorted_us, double p) {
  if (sorted_us.empty()) return 0;
  size_t rank = size_t(std::max(1.0, std::ceil(p / 100 * double(sorted_us.size()))));
  return double(sorted_us[std::min(rank, sorted_us.size()) - 1]) / 1000.0;
}

// What a refusal said, as a short name for the summary.
std::string refusal_kind(const std::string& message) {
  auto has = [&](const char* s) { return message.find(s) != std::string::npos; };
  if (message == "This code is already in the system and cannot be re-entered") return "duplicate";
  if (message == "Could not insert new record ...") return "insert-failed";
  if (message == "program ended") return "program-ended";
  if (message == "Nothing to update - search first") return "no-query";
  if (message == load::kStillShown || message == load::kNotSaidSaved) return "nothing-done";
  if (has("another user") && has("changed")) return "changed-by-another-user";
  if (has("another user") && has("deleted")) return "deleted-by-another-user";
  if (has("lock") || has("busy") || has("in use") || has("another user")) return "lock-timeout";
  return "\"" + message + "\"";
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

int run(const Options& o) {
  const bool pg = o.backend == "postgresql";
  const auto backend = pg ? testdb::Backend::Postgres : testdb::Backend::SQLite;
  std::unique_ptr<testdb::TestDatabase> db;
  try {
    db = std::make_unique<testdb::TestDatabase>(backend, testdb::Contents::Demo);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "load: no database: %s\n", e.what());
    return 1;
  }
  const std::string dir = db->dir();
  std::string script = station(o.pumps) + load::month_of_deliveries(o.deliveries, o.seed);
  rt::FaultTrap trap;
  try {
    must(rt::backend().exec_script(script), "the station and the month");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "load: %s\n", e.what());
    return 1;
  }
  load::History history;
  history.seeded = station_rows();
  history.os_user = os_user();
  if (pg) {
    rt::Char<63> user;
    rt::select_one("SELECT SESSION_USER", {}, rt::into(user));
    history.db_user = user.clipped();
  }
  const std::string where = rt::connection_description();
  rt::disconnect();
  std::fprintf(stderr,
               "load: %s at %s: %d shared pumps at station %d, %d deliveries in December 2026\n",
               o.backend.c_str(), where.c_str(), o.pumps, load::kStation, o.deliveries);

  // The report's state files are named relative to the private directory:
  // the parameter screen's path field is 31 characters wide. Their copies in
  // the archive of filings go there too.
  fs::current_path(dir);
  ::setenv("FILING_ARCHIVE", (dir + "/filings").c_str(), 1);

  // The schedule alone, three times.
  Clock::time_point t0 = Clock::now();
  std::vector<std::string> failed =
      wait_all({{spawn([&] { return report_runs("quiet", 3, t0, t0, dir + "/quiet.txt"); }),
                 "the schedule without load"}},
               t0 + std::chrono::minutes(30));
  std::vector<ReportLine> quiet = read_report_lines(dir + "/quiet.txt");
  if (!failed.empty() || quiet.empty()) {
    std::fprintf(stderr, "load: the schedule without load failed\n");
    return 1;
  }
  std::vector<double> quiet_s;
  for (const ReportLine& r : quiet) quiet_s.push_back(r.seconds);
  std::fprintf(stderr, "load: the schedule without load: %s s (%zu runs, %ld rows)\n",
               fixed(median(quiet_s), 3).c_str(), quiet.size(), quiet[0].rows);

  // The clerks and the schedule together.
  Clock::time_point start = Clock::now();
  Clock::time_point deadline = start + std::chrono::seconds(o.seconds);
  std::vector<std::pair<pid_t, std::string>> children;
  for (int id = 0; id < o.clerks; ++id) {
    load::ClerkPlan plan{.id = id,
                         .pumps = o.pumps,
                         .seed = o.seed,
                         .think_ms = o.think_ms,
                         .start = start,
                         .deadline = deadline,
                         .ledger = dir + "/ledger-" + std::to_string(id) + ".txt"};
    children.push_back(
        {spawn([plan] { return load::run_clerk(plan); }), "clerk " + std::to_string(id)});
  }
  children.push_back(
      {spawn([&] { return report_runs("busy", 1, start, deadline, dir + "/busy.txt"); }),
       "the schedule under load"});
  std::fprintf(stderr, "load: %d clerks for %d s ...\n", o.clerks, o.seconds);
  failed = wait_all(children, deadline + std::chrono::seconds(60 + 2 * o.seconds));
  double took = std::chrono::duration<double>(Clock::now() - start).count();

  // The check.
  std::vector<load::Fault> faults;
  for (int id = 0; id < o.clerks; ++id) {
    std::string error;
    if (!load::read_ledger(dir + "/ledger-" + std::to_string(id) + ".txt", history.ops, faults,
                           error))
      failed.push_back(error);
  }
  db->connect();
  history.final_rows = station_rows();
  history.audit = station_history();
  load::Findings found = load::check(history);
  rt::disconnect();

  std::vector<ReportLine> busy = read_report_lines(dir + "/busy.txt");
  const std::string reference = read_file(quiet[0].file);
  long differing = 0;
  std::vector<double> busy_s;
  for (const std::vector<ReportLine>* runs : {&quiet, &busy})
    for (const ReportLine& r : *runs) {
      if (read_file(r.file) != reference || r.rows != quiet[0].rows) {
        ++differing;
        found.problems.push_back("state file " + r.file + " differs from " + quiet[0].file);
      }
    }
  // Under load: the runs that ended while the clerks worked; the last one
  // runs on after them, mostly alone, and counts only when it is the one.
  for (const ReportLine& r : busy)
    if (r.end <= o.seconds) busy_s.push_back(r.seconds);
  if (busy_s.empty() && !busy.empty()) busy_s.push_back(busy[0].seconds);

  // The summary.
  std::map<std::string, long> ops, refusals;
  std::vector<long long> saves, deletes;
  for (const load::Op& op : history.ops) {
    ++ops[load::kind_name(op.kind)];
    if (op.outcome == load::Outcome::Refused || op.outcome == load::Outcome::Unknown)
      ++refusals[refusal_kind(op.message)];
    if (op.save_us < 0) continue;
    (op.kind == load::Kind::Delete ? deletes : saves).push_back(op.save_us);
  }
  std::sort(saves.begin(), saves.end());
  std::sort(deletes.begin(), deletes.end());
  for (const load::Fault& f : faults)
    found.problems.push_back("clerk " + std::to_string(f.clerk) + ": " + f.text);
  for (const std::string& f : failed) found.problems.push_back(f);

  size_t shown = 0;
  for (const std::string& p : found.problems)
    if (shown++ < 40) std::fprintf(stderr, "load: %s\n", p.c_str());
  if (found.problems.size() > 40)
    std::fprintf(stderr, "load: ... and %zu more\n", found.problems.size() - 40);

  std::ostringstream line;
  line << "bench/load " << o.backend << ": " << o.clerks << " clerks " << o.seconds << " s (seed "
       << o.seed << ", think " << o.think_ms << " ms, " << o.pumps << " pumps, " << o.deliveries
       << " deliveries, " << fixed(took, 1) << " s in all): ops";
  for (const char* k : {"find", "browse", "change", "add", "delete"})
    line << " " << k << " " << ops[k];
  line << "; refused";
  if (refusals.empty()) line << " none";
  for (const auto& [k, n] : refusals) line << " " << k << " " << n;
  line << "; save p50 " << fixed(percentile_ms(saves, 50), 1) << " ms p95 "
       << fixed(percentile_ms(saves, 95), 1) << " ms p99 " << fixed(percentile_ms(saves, 99), 1)
       << " ms (" << saves.size() << " saves), delete p99 " << fixed(percentile_ms(deletes, 99), 1)
       << " ms";
  double quiet_m = median(quiet_s), busy_m = median(busy_s);
  line << "; bdsched " << fixed(busy_m, 2) << " s under load vs " << fixed(quiet_m, 2)
       << " s without (" << fixed(quiet_m > 0 ? busy_m / quiet_m : 0, 2) << "x, " << busy_s.size()
       << " runs under load, state files " << (differing ? "DIFFER" : "identical") << ")";
  line << "; acknowledged " << found.acknowledged << ", stale " << found.stale << ", half "
       << found.half << ", phantom " << found.phantom << ", two-adds " << found.double_adds
       << ", history mismatch " << found.audit_mismatch << ", stopped "
       << faults.size() + failed.size() << "; lost " << found.lost;
  std::printf("%s\n", line.str().c_str());

  bool sound = found.sound() && !differing && faults.empty() && failed.empty() && !busy.empty();
  return sound ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  if (!parse_options(argc, argv, o, error)) {
    std::fprintf(stderr, "bench/load: %s\n\n%s", error.c_str(), kUsage);
    return 2;
  }
  return run(o);
}
