// The files a signal removes, and the handlers of a run without the screen.
#include "error/signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "error/errorlog.h"

namespace rt {
namespace {

// Read by signal handlers, which run on the program's own thread. A slot's
// path is complete before its flag says used (the release store), and a
// handler that finds the flag set reads the path after it (the acquire
// load); a slot is free again before its path is written anew. The flags
// are lock-free atomics, which a handler may read.
char g_signal_paths[kSignalFiles][4096];
std::atomic<bool> g_signal_used[kSignalFiles];
static_assert(std::atomic<bool>::is_always_lock_free);

void on_ending_signal(int sig) {
  end_by_signal(sig);
}

// The line said at a signal, read by the handlers like the paths above.
char g_say_before[1024], g_say_after[1024];
std::atomic<bool> g_say_set{false};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void write_text(const char* s) noexcept {
  for (size_t n = std::strlen(s); n > 0;) {
    const ssize_t w = ::write(STDERR_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

}  // namespace

int remove_at_signal(const std::string& path) {
  if (path.size() >= sizeof g_signal_paths[0]) return -1;
  for (int i = 0; i < kSignalFiles; ++i) {
    if (g_signal_used[i].load(std::memory_order_acquire)) continue;
    std::memcpy(g_signal_paths[i], path.c_str(), path.size() + 1);
    g_signal_used[i].store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void forget_at_signal(int slot) {
  if (slot >= 0 && slot < kSignalFiles) g_signal_used[slot].store(false, std::memory_order_release);
}

void remove_signal_files() noexcept {
  for (int i = 0; i < kSignalFiles; ++i)
    if (g_signal_used[i].load(std::memory_order_acquire)) ::unlink(g_signal_paths[i]);
}

void say_at_signal(const std::string& before, const std::string& after) {
  g_say_set.store(false, std::memory_order_release);
  if (before.empty() && after.empty()) return;
  auto keep = [](char* into, const std::string& s) {
    const size_t n = std::min(s.size(), size_t(1000));
    std::memcpy(into, s.data(), n);
    into[n] = '\0';
  };
  keep(g_say_before, before);
  keep(g_say_after, after);
  g_say_set.store(true, std::memory_order_release);
}

void end_by_signal(int sig) noexcept {
  errorlog_signal(sig);
  remove_signal_files();
  if (g_say_set.load(std::memory_order_acquire)) {
    write_text(g_say_before);
    write_text(signal_name(sig));
    write_text(g_say_after);
    write_text("\n");
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // delivered, with its default action, once the handler returns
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
