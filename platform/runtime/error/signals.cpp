// The files a signal removes, and the handlers of a run without the screen.
#include "error/signals.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace rt {
namespace {

// Plain data, read by signal handlers: a slot's path is complete before the
// slot is marked used, and unmarked before it is reused.
char g_signal_paths[kSignalFiles][4096];
volatile std::sig_atomic_t g_signal_used[kSignalFiles];

void on_ending_signal(int sig) {
  remove_signal_files();
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // delivered, with its default action, once the handler returns
}

}  // namespace

int remove_at_signal(const std::string& path) {
  if (path.size() >= sizeof g_signal_paths[0]) return -1;
  for (int i = 0; i < kSignalFiles; ++i) {
    if (g_signal_used[i]) continue;
    std::memcpy(g_signal_paths[i], path.c_str(), path.size() + 1);
    g_signal_used[i] = 1;
    return i;
  }
  return -1;
}

void forget_at_signal(int slot) {
  if (slot >= 0 && slot < kSignalFiles) g_signal_used[slot] = 0;
}

void remove_signal_files() noexcept {
  for (int i = 0; i < kSignalFiles; ++i)
    if (g_signal_used[i]) ::unlink(g_signal_paths[i]);
}

void end_on_signals_removing_files() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace rt
