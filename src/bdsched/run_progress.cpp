// The run's progress line and its stop: the clock looked at every few
// hundred rows, the line drawn when a quarter of a second has passed, the
// interrupt key looked for as often.
#include "bdsched/run_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "screen/question.h"
#include "screen/screen.h"
#include "site/site.h"

namespace bdsched {

const char* const kStopTheRun =
    "Stop the run? The state file and the schedule stay as they were (y/n)";

RunProgress::RunProgress(bool on_screen, long long deliveries)
    : on_screen_(on_screen),
      to_stderr_(!on_screen && ::isatty(STDERR_FILENO)),
      deliveries_(std::max(0LL, deliveries)),
      last_shown_(std::chrono::steady_clock::now()) {}

RunProgress::~RunProgress() {
  // A run that stops leaves no line half drawn on a terminal's error output.
  if (to_stderr_ && shown_) std::fputs("\r\x1b[K", stderr);
}

long long RunProgress::counted() const {
  const long long wholesale = std::min(seen_, deliveries_);
  if (tail_ <= 0) return wholesale;
  return wholesale + (long long)(double(deliveries_ - wholesale) * std::min(tail_, 1.0));
}

std::string RunProgress::line() const {
  const long long n = counted();
  const int percent = deliveries_ > 0 ? int(n * 100 / deliveries_) : 100;
  return "Processing report... " + site::with_commas(n) + " of " + site::with_commas(deliveries_) +
         " deliveries (" + std::to_string(percent) + "%)";
}

void RunProgress::look() {
  if (on_screen_ && rt::interrupt_pressed()) {
    if (rt::ask_yes_no(kStopTheRun) == rt::Answer::Yes) throw RunStopped{};
    shown_ = false;  // the question took the message line: drawn again at once
  }
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_shown_ < kRedraw) return;
  last_shown_ = now;
  shown_ = true;
  if (on_screen_) {
    rt::message(line());
    rt::refresh();
  } else if (to_stderr_) {
    std::fprintf(stderr, "\r%s\x1b[K", line().c_str());
    std::fflush(stderr);
  }
}

void RunProgress::done() {
  if (to_stderr_ && shown_) {
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }
  shown_ = false;
  to_stderr_ = false;
}

}  // namespace bdsched
