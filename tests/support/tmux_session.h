// A private tmux server for the tests that run a built program on a real
// terminal: one 80x24 session, keys sent to it, its screen read back.
//
//   tmuxtest::TmuxSession t("bdsched", "env PS1='clerk$ ' sh");
//   t.keys("'build/bin/bdsched' Enter");
//   ASSERT_TRUE(t.wait_for("Michigan Blender Report")) << t.pane();
//
// Each session has a socket of its own (the name and the process id), so
// tests may run side by side; the server goes when the object does.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/shell.h"

namespace tmuxtest {

// The shell helpers, under the names the tests that drive tmux use.
using testshell::output_of;
using testshell::Ran;
using testshell::run_for_effect;
using testshell::run_in_shell;
using testshell::sh_quoted;

inline bool tmux_available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class TmuxSession {
 public:
  // Starts the server with one session running `shell_command`; started()
  // says whether it came up.
  TmuxSession(const std::string& name, const std::string& shell_command)
      : tmux_("tmux -L " + name + "_" + std::to_string(::getpid()) + " -f /dev/null ") {
    started_ =
        std::system(
            (tmux_ + "new-session -d -x 80 -y 24 -s t " + sh_quoted(shell_command)).c_str()) == 0;
  }
  ~TmuxSession() { run_for_effect(tmux_ + "kill-server 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }
  // Arguments of tmux send-keys: key names, or quoted text.
  void keys(const std::string& args) const { run_for_effect(tmux_ + "send-keys -t t " + args); }
  // Text typed as it stands.
  void text(const std::string& s) const { keys("-l " + sh_quoted(s)); }
  std::string pane() const { return output_of(tmux_ + "capture-pane -p -t t"); }
  bool alternate_screen() const {
    return output_of(tmux_ + "display -p -t t '#{alternate_on}'") == "1\n";
  }
  // Any other tmux command on this server, e.g. "resize-window -t t -x 70 -y 20".
  int command(const std::string& args) const { return std::system((tmux_ + args).c_str()); }
  // What another tmux command on this server prints.
  std::string output(const std::string& args) const { return output_of(tmux_ + args); }
  // Where the cursor stands in the pane: "line,column", counted from 1.
  std::string cursor() const {
    int y = 0, x = 0;
    if (std::sscanf(output("display -p -t t '#{cursor_y},#{cursor_x}'").c_str(), "%d,%d", &y, &x) !=
        2)
      return "?";
    return std::to_string(y + 1) + "," + std::to_string(x + 1);
  }

  // Waits for the screen to show `text`; the limit only keeps a broken run
  // from hanging the suite.
  bool wait_for(const std::string& text, int tries = 800) const {
    for (int i = 0; i < tries; ++i) {
      if (pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

 private:
  std::string tmux_;
  bool started_ = false;
};

}  // namespace tmuxtest
