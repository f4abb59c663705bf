// A report's bytes taken on a thread of their own: whatever reads a report
// as it is written (the check of the state file, the PDF of the printed
// schedule) does its work beside the report instead of after it.
//
//   rt::TapThread t([&](const rt::TapThread::Blocks& next) {
//     for (std::string_view b = next(); !b.empty(); b = next()) use(b);
//   });
//   report.add_tap(t.tap());  report.start(path);  ...  report.finish();
//   t.end();                  // waits until the body has returned
//
// The tap queues a copy of each block, a few at a time: a body that falls
// behind holds the report back rather than letting the queue grow, and one
// that returns early takes no more (the report goes on without it). A run
// that stops on an error (the standard error check) stops the thread
// before the program ends, and so does the object going away.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "report/report.h"

namespace rt {

class TapThread {
 public:
  // The next block, valid until the next call; empty once the report is
  // done (end()) or the thread is stopped.
  using Blocks = std::function<std::string_view()>;
  // Starts the thread, which runs `body` once.
  explicit TapThread(std::function<void(const Blocks& next)> body);
  ~TapThread();
  TapThread(const TapThread&) = delete;
  TapThread& operator=(const TapThread&) = delete;

  Report::Tap tap();
  // No more blocks: waits until the body has taken the last and returned.
  void end();

 private:
  struct Flow;
  std::unique_ptr<Flow> flow_;
};

}  // namespace rt
