// dbinit: creates the tables of database "dunmaris" where the setting
// DATABASE_URL points, and on request loads the demo data set. A database
// that holds any of the suite's tables already is left alone unless the user
// asks for the tables to be replaced, so a slip of the fingers cannot wipe a
// site's pumps and deliveries, or for the missing ones to be added: a
// database made before the pump history or the register of filings joined
// the suite gets them that way, with every row it holds kept.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/command_line.h"
#include "error/check.h"
#include "schema/schema.h"
#include "sql/sql.h"

namespace {

struct Options {
  bool replace = false;
  bool upgrade = false;
  bool demo = false;
};

rt::CommandLine command_line(Options& opt) {
  auto set = [](bool& flag) {
    return [&flag](std::string_view) {
      flag = true;
      return std::string();
    };
  };
  return {
      .program = "dbinit",
      .usage = {"[--replace | --upgrade] [--demo]"},
      .about =
          "Creates the tables of database dunmaris where DATABASE_URL points: an SQLite\n"
          "file path or sqlite: URI, a postgresql:// URI or libpq's key=value form\n"
          "(default: dunmaris.db in the current directory, created when missing).",
      .options = {{.name = "--replace",
                   .help = "drop the suite's tables when they exist, with all their rows,\n"
                           "and create them anew",
                   .take = set(opt.replace)},
                  {.name = "--upgrade",
                   .help = "create those of the suite's tables that are missing (such as\n"
                           "the pump history, rs_pump_audit, or the register of filings,\n"
                           "bd_filing, in a database made before them) and leave the\n"
                           "others as they are, with all their rows",
                   .take = set(opt.upgrade)},
                  {.name = "--demo",
                   .help = "load the demo data set (a Michigan distributor, November 2026)\n"
                           "into the new tables",
                   .take = set(opt.demo)}},
      .more =
          "Without --replace or --upgrade nothing is changed when any of the tables\n"
          "exists already.\n"
          "\n"
          "The manual page dbinit(1) tells more.",
  };
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  Options opt;
  if (std::optional<int> done = rt::read_command_line(command_line(opt), argc, argv)) return *done;
  // The demo data goes into new tables only, and an upgrade keeps the
  // tables that a replace would drop.
  if (opt.upgrade && (opt.replace || opt.demo)) {
    return rt::usage_error(command_line(opt), std::string("--upgrade cannot go with ") +
                                                  (opt.replace ? "--replace" : "--demo"));
  }

  // A database that cannot be reached or created ends here with the
  // runtime's report and exit status 1.
  rt::connect("dunmaris", {.create = true});
  const std::string where = rt::connection_description();

  std::vector<std::string> present = schema::existing_tables();
  if (opt.upgrade && !present.empty()) {
    std::vector<std::string> missing = schema::missing_tables();
    if (!missing.empty()) {
      if (schema::create_missing_tables() < 0) rt::error_check();
    }
    rt::disconnect();
    if (missing.empty())
      std::printf(
          "dbinit: database dunmaris at %s holds every table of the suite; nothing to "
          "add.\n",
          where.c_str());
    else
      std::printf("dbinit: added %s to database dunmaris at %s.\n", joined(missing).c_str(),
                  where.c_str());
    return 0;
  }
  if (!present.empty() && !opt.replace) {
    std::vector<std::string> missing = schema::missing_tables();
    std::string upgrade = missing.empty()
                              ? std::string()
                              : " Run dbinit --upgrade to add the missing " +
                                    std::string(missing.size() == 1 ? "table (" : "tables (") +
                                    joined(missing) + ") and keep these.";
    std::fprintf(stderr,
                 "dbinit: database dunmaris at %s already holds %s.\n"
                 "Nothing was changed.%s Run dbinit --replace to drop these tables with all "
                 "their rows and create them anew.\n",
                 where.c_str(), missing.empty() ? "the suite's tables" : joined(present).c_str(),
                 upgrade.c_str());
    rt::disconnect();
    return 1;
  }
  // Drops, definitions and demo data in one go: a failure changes nothing.
  if (schema::create_tables({.replace = !present.empty(), .demo = opt.demo}) < 0) rt::error_check();
  rt::disconnect();

  std::printf("dbinit: %s the tables of database dunmaris at %s%s.\n",
              present.empty() ? "created" : "replaced", where.c_str(),
              opt.demo ? " and loaded the demo data" : "");
  return 0;
} catch (...) {
  rt::stop_on_exception();
}
