// The command-line conventions: what runs, what prints help or the version,
// and every usage error as one line with exit status 2.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A program with a flag, a value option and a value option whose take()
// refuses some values, recording what it was given.
struct Fixture {
  bool flag = false;
  std::vector<std::string> dates;
  std::string code;
  std::vector<std::string> checks;
  std::vector<std::string> pair;
  rt::CommandLine cl;

  Fixture() {
    cl.program = "prog";
    cl.usage = {"[--flag] [--from DATE] [--code X]"};
    cl.about = "Does a thing.";
    cl.options = {
        {.name = "--flag",
         .help = "a flag",
         .take =
             [this](std::string_view v) {
               flag = true;
               return v.empty() ? std::string() : std::string("flag got a value");
             }},
        {.name = "--from",
         .value_name = "DATE",
         .help = "first day\nsecond line",
         .take =
             [this](std::string_view v) {
               dates.emplace_back(v);
               return std::string();
             },
         .repeatable = true},
        {.name = "--code",
         .value_name = "X",
         .help = "a code",
         .take =
             [this](std::string_view v) {
               code = v;
               return v == "bad" ? std::string("code \"bad\" is not a code") : std::string();
             }},
        {.name = "--check",
         .value_name = "FILE",
         .help = "a value that may be left out",
         .take =
             [this](std::string_view v) {
               checks.emplace_back(v);
               return std::string();
             },
         .repeatable = true,
         .value_optional = true},
        {.name = "--pair",
         .value_name = "OLD NEW",
         .help = "two values",
         .take =
             [this](std::string_view v) {
               pair.emplace_back(v);
               return v == "bad" ? std::string("\"bad\" is no file") : std::string();
             },
         .values = 2},
    };
  }
};

struct Outcome {
  std::optional<int> done;
  std::string out, err;
};

Outcome run(Fixture& f, std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  std::ostringstream out, err;
  Outcome r;
  r.done = rt::read_command_line(f.cl, int(args.size()), args.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

constexpr const char* kHint = "; \"prog --help\" shows the usage\n";

TEST(CommandLine, UsageErrorsAreOneLineAndExitTwo) {
  struct Case {
    std::vector<const char*> args;
    std::string line;  // before the hint
  } cases[] = {
      {{"--bogus"}, "prog: unknown option \"--bogus\""},
      {{"--bogus=1"}, "prog: unknown option \"--bogus\""},
      {{"-x"}, "prog: unexpected argument \"-x\""},
      {{"file"}, "prog: unexpected argument \"file\""},
      {{"--"}, "prog: unexpected argument \"--\""},
      {{"--from"}, "prog: --from needs a value (DATE)"},
      {{"--from", "--flag"}, "prog: --from needs a value (DATE)"},
      {{"--flag=yes"}, "prog: --flag takes no value"},
      {{"--help=me"}, "prog: --help takes no value"},
      {{"--version=2"}, "prog: --version takes no value"},
      {{"--code", "a", "--code", "b"}, "prog: --code is given more than once"},
      {{"--code", "bad"}, "prog: code \"bad\" is not a code"},
      {{"--flag", "extra"}, "prog: unexpected argument \"extra\""},
      {{"--pair"}, "prog: --pair needs 2 values (OLD NEW)"},
      {{"--pair", "a"}, "prog: --pair needs 2 values (OLD NEW)"},
      {{"--pair", "a", "--flag"}, "prog: --pair needs 2 values (OLD NEW)"},
      {{"--pair", "a", "bad"}, "prog: \"bad\" is no file"},
      {{"--pair", "a", "b", "c"}, "prog: unexpected argument \"c\""},
  };
  for (const Case& c : cases) {
    Fixture f;
    Outcome r = run(f, c.args);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(r.done, rt::kExitUsage);
    EXPECT_EQ(r.err, c.line + kHint);
    EXPECT_EQ(r.out, "");
  }
}

TEST(CommandLine, OptionsAreTakenInBothForms) {
  Fixture f;
  Outcome r = run(f, {"--from", "11/01/2026", "--flag", "--from=", "--code=B05", "--from=--x"});
  EXPECT_EQ(r.done, std::nullopt);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(f.flag);
  EXPECT_EQ(f.dates, (std::vector<std::string>{"11/01/2026", "", "--x"}));
  EXPECT_EQ(f.code, "B05");

  Fixture none;
  EXPECT_EQ(run(none, {}).done, std::nullopt);
  EXPECT_FALSE(none.flag);

  // A value that may be left out: taken as the next argument or after "=",
  // else "" (at the end, or before another option).
  Fixture optional;
  r = run(optional, {"--check", "a", "--check", "--flag", "--check=b", "--check"});
  EXPECT_EQ(r.done, std::nullopt) << r.err;
  EXPECT_EQ(optional.checks, (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_TRUE(optional.flag);

  // An option of two values takes the next two arguments, the first also
  // after "=".
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--pair", "old", "new", "--flag"},
        std::vector<const char*>{"--pair=old", "new"}}) {
    Fixture two;
    r = run(two, args);
    EXPECT_EQ(r.done, std::nullopt) << r.err;
    EXPECT_EQ(two.pair, (std::vector<std::string>{"old", "new"}));
  }
}

TEST(CommandLine, HelpAndVersionPrintAndExitZero) {
  for (const char* arg : {"--help", "-h"}) {
    Fixture f;
    Outcome r = run(f, {"--flag", arg, "--bogus"});
    EXPECT_EQ(r.done, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, rt::help_text(f.cl));
  }
  Fixture f;
  Outcome r = run(f, {"--version"});
  EXPECT_EQ(r.done, 0);
  EXPECT_EQ(r.out, "prog (dunmaris) " + rt::suite_version() + "\n");
  EXPECT_FALSE(rt::suite_version().empty());
  EXPECT_EQ(rt::suite_version().find_first_not_of("0123456789."), std::string::npos);
}

TEST(CommandLine, HelpListsEveryOptionInAColumn) {
  Fixture f;
  EXPECT_EQ(rt::help_text(f.cl),
            "usage: prog [--flag] [--from DATE] [--code X]\n"
            "       prog --help | --version\n"
            "\n"
            "Does a thing.\n"
            "\n"
            "Options:\n"
            "  --flag          a flag\n"
            "  --from DATE     first day\n"
            "                  second line\n"
            "  --code X        a code\n"
            "  --check [FILE]  a value that may be left out\n"
            "  --pair OLD NEW  two values\n"
            "  --help          show this text and exit\n"
            "  --version       show the version and exit\n");

  // A program with no options of its own still has the two.
  rt::CommandLine bare{.program = "bare", .about = "Interactive.", .more = "Settings:\n  X  y"};
  EXPECT_EQ(rt::help_text(bare),
            "usage: bare\n"
            "       bare --help | --version\n"
            "\n"
            "Interactive.\n"
            "\n"
            "Options:\n"
            "  --help     show this text and exit\n"
            "  --version  show the version and exit\n"
            "\n"
            "Settings:\n"
            "  X  y\n");
}

TEST(CommandLine, LaterUsageErrorsReadTheSame) {
  Fixture f;
  std::ostringstream err;
  EXPECT_EQ(rt::usage_error(f.cl, "--to is missing", err), rt::kExitUsage);
  EXPECT_EQ(err.str(), std::string("prog: --to is missing") + kHint);
}

}  // namespace
