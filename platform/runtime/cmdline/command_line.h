// The command line of the suite's programs, read the same way by each: the
// program's own options as a table (one entry an option), "--help" and
// "--version" for every program, and a usage error as one line on standard
// error with exit status 2. Nothing here touches the terminal or the
// database, so a program reads its command line before it opens either.
//
//   bool demo = false;
//   rt::CommandLine cl{.program = "dbinit", .usage = {"[--demo]"}, .about = "Creates ..."};
//   cl.options = {{.name = "--demo", .help = "load the demo data",
//                  .take = [&](std::string_view) { demo = true; return std::string(); }}};
//   if (std::optional<int> done = rt::read_command_line(cl, argc, argv)) return *done;
//
// An option is written "--name", and its value either as the next argument
// or after "=" ("--from 11/01/2026", "--from=11/01/2026"). Anything that is
// not one of the table's options, or a "--help" or "--version", is refused.
#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Exit status of a command line that the program cannot run with.
constexpr int kExitUsage = 2;

// Every member has an initializer, so that an entry names only what it sets.
struct CommandOption {
  std::string name{};        // "--from"
  std::string value_name{};  // "DATE" when the option takes a value, empty when it takes none
  std::string help{};        // its line in --help; "\n" starts another line of the same entry
  // Takes the option's value ("" for an option without one). Gives back ""
  // when taken, or what is wrong, in words that follow "<program>: ".
  std::function<std::string(std::string_view value)> take{};
  bool repeatable = false;  // a second use is a usage error unless set
  // The value may be left out ("--check" as well as "--check FILE"); take()
  // then gets "". Shown as "--check [FILE]".
  bool value_optional = false;
  // How many values the option takes, one argument each ("--compare OLD
  // NEW": 2, with value_name "OLD NEW"); take() gets each in turn.
  int values = 1;
};

struct CommandLine {
  std::string program{};             // "bdsched"
  std::vector<std::string> usage{};  // forms of the command after the program's name ("" for none)
  std::string about{};               // what the program does, for --help
  std::vector<CommandOption> options{};
  std::string more{};  // text after the options in --help (settings, files), may be empty
};

// The suite's version, one for all its programs ("0.1.0").
std::string suite_version();

// What --help and --version print.
std::string help_text(const CommandLine& cl);
std::string version_text(const CommandLine& cl);

// Reads the arguments after the program's name. Gives back nothing when the
// program is to run with what the options took; otherwise the exit status
// the program ends with: 0 after printing --help or --version on `out`,
// kExitUsage after printing a usage error on `err`.
std::optional<int> read_command_line(const CommandLine& cl, int argc, const char* const* argv,
                                     std::ostream& out = std::cout, std::ostream& err = std::cerr);

// Prints a usage error found after reading the options ("--to is missing")
// the same way, one line on `err`, and gives back kExitUsage.
int usage_error(const CommandLine& cl, std::string_view what, std::ostream& err = std::cerr);

}  // namespace rt
