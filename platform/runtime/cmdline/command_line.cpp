// Reading a program's command line against its table of options, and the
// texts of --help, --version and a usage error.
#include "cmdline/command_line.h"

#include <algorithm>
#include <set>
#include <sstream>

#ifndef DUNMARIS_VERSION
#error "DUNMARIS_VERSION is set by the build from the project's version"
#endif

namespace rt {

namespace {

const CommandOption kHelp{.name = "--help", .help = "show this text and exit"};
const CommandOption kVersion{.name = "--version", .help = "show the version and exit"};

std::string left_column(const CommandOption& o) {
  if (o.value_name.empty()) return o.name;
  return o.name + (o.value_optional ? " [" + o.value_name + "]" : " " + o.value_name);
}

// " needs a value (DATE)", " needs 2 values (OLD NEW)".
std::string needs(const CommandOption& o) {
  return (o.values > 1 ? " needs " + std::to_string(o.values) + " values (" : " needs a value (") +
         o.value_name + ")";
}

const CommandOption* find_option(const CommandLine& cl, std::string_view name) {
  for (const CommandOption& o : cl.options)
    if (o.name == name) return &o;
  return nullptr;
}

}  // namespace

std::string suite_version() {
  return DUNMARIS_VERSION;
}

std::string version_text(const CommandLine& cl) {
  return cl.program + " (dunmaris) " + suite_version() + "\n";
}

std::string help_text(const CommandLine& cl) {
  std::ostringstream s;
  std::vector<std::string> forms = cl.usage;
  if (forms.empty()) forms.push_back("");
  forms.push_back("--help | --version");
  for (size_t i = 0; i < forms.size(); ++i) {
    s << (i == 0 ? "usage: " : "       ") << cl.program;
    if (!forms[i].empty()) s << ' ' << forms[i];
    s << '\n';
  }
  if (!cl.about.empty()) s << '\n' << cl.about << (cl.about.back() == '\n' ? "" : "\n");

  std::vector<const CommandOption*> all;
  for (const CommandOption& o : cl.options) all.push_back(&o);
  all.push_back(&kHelp);
  all.push_back(&kVersion);
  size_t width = 0;
  for (const CommandOption* o : all) width = std::max(width, left_column(*o).size());
  width += 2;
  s << "\nOptions:\n";
  for (const CommandOption* o : all) {
    std::string left = left_column(*o);
    std::istringstream lines(o->help);
    std::string line;
    bool first = true;
    while (std::getline(lines, line) || first) {
      s << "  " << (first ? left : "") << std::string(width - (first ? left.size() : 0), ' ')
        << line << '\n';
      first = false;
    }
  }
  if (!cl.more.empty()) s << '\n' << cl.more << (cl.more.back() == '\n' ? "" : "\n");
  return s.str();
}

int usage_error(const CommandLine& cl, std::string_view what, std::ostream& err) {
  err << cl.program << ": " << what << "; \"" << cl.program << " --help\" shows the usage"
      << std::endl;
  return kExitUsage;
}

std::optional<int> read_command_line(const CommandLine& cl, int argc, const char* const* argv,
                                     std::ostream& out, std::ostream& err) {
  std::set<std::string> seen;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      out << help_text(cl) << std::flush;
      return 0;
    }
    if (arg == "--version") {
      out << version_text(cl) << std::flush;
      return 0;
    }
    if (!arg.starts_with("--") || arg == "--")
      return usage_error(cl, "unexpected argument \"" + std::string(arg) + "\"", err);

    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    if (name == "--help" || name == "--version")
      return usage_error(cl, std::string(name) + " takes no value", err);
    const CommandOption* o = find_option(cl, name);
    if (o == nullptr) return usage_error(cl, "unknown option \"" + std::string(name) + "\"", err);
    if (!o->repeatable && !seen.insert(o->name).second)
      return usage_error(cl, o->name + " is given more than once", err);

    std::string_view value;
    if (o->value_name.empty()) {
      if (inline_value) return usage_error(cl, o->name + " takes no value", err);
    } else if (inline_value) {
      value = *inline_value;
    } else if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) {
      // A value that starts with "--" is taken only after "=": "--state
      // --schedule x" is a forgotten value, not a file named "--schedule".
      value = argv[++i];
    } else if (!o->value_optional) {
      return usage_error(cl, o->name + needs(*o), err);
    }
    if (o->take) {
      std::string fault = o->take(value);
      if (!fault.empty()) return usage_error(cl, fault, err);
    }
    // The further values, each the next argument.
    for (int k = 1; k < o->values; ++k) {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--"))
        return usage_error(cl, o->name + needs(*o), err);
      value = argv[++i];
      if (o->take) {
        std::string fault = o->take(value);
        if (!fault.empty()) return usage_error(cl, fault, err);
      }
    }
  }
  return std::nullopt;
}

}  // namespace rt
