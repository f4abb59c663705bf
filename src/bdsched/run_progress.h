// How far a run has come, and how the clerk stops it. The run's loops tell
// it each row they take; a few times a second it says on the message line
// (or, for a run without the screen, on standard error when that is a
// terminal) "Processing report... 71,204 of 200,000 deliveries (35%)", and
// at the terminal it looks whether Control-C was pressed: the clerk is then
// asked whether to stop, and a yes throws RunStopped out of the run, which
// drops every file it had begun (the state file and the schedule keep what
// they held).
//
//   RunProgress progress(on_screen, deliveries_of_the_period);
//   for (...) { progress.wholesale(row.fmmb_dv_nbr); ... }
//   for (...) { progress.after_wholesale(k, of); ... }
//   progress.done();
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace bdsched {

// Thrown out of the run when the clerk chooses to stop it.
struct RunStopped {};

// The question the interrupt key asks during a run.
extern const char* const kStopTheRun;

class RunProgress {
 public:
  // `deliveries`: the period's deliveries, counted in the run's snapshot.
  RunProgress(bool on_screen, long long deliveries);
  ~RunProgress();
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  // A row of the wholesale purchases, which come in ascending delivery
  // number: a delivery not seen before counts one.
  void wholesale(long long delivery) {
    if (delivery != last_delivery_) {
      last_delivery_ = delivery;
      ++seen_;
    }
    tick();
  }
  // A row of the retail purchases or the sales, `part` of `whole` of the
  // way through them: the deliveries left after the wholesale purchases are
  // counted out as they go.
  void after_wholesale(double part) {
    tail_ = part;
    tick();
  }
  // The run has written its files: the line is cleared.
  void done();

  // Deliveries counted so far, as the line shows them.
  long long counted() const;
  long long deliveries() const { return deliveries_; }
  // What the line says now.
  std::string line() const;

 private:
  void tick() {
    if (++ticks_ % kTicksPerLook == 0) look();
  }
  // The clock is read once every kTicksPerLook rows, the line drawn at most
  // every kRedraw, the terminal asked for the interrupt key as often.
  void look();

  static constexpr unsigned kTicksPerLook = 256;
  static constexpr std::chrono::milliseconds kRedraw{250};

  bool on_screen_;
  bool to_stderr_;
  long long deliveries_;
  long long last_delivery_ = -1;
  long long seen_ = 0;  // deliveries of the wholesale purchases
  double tail_ = 0;     // how far through the retail purchases and sales
  unsigned ticks_ = 0;
  std::chrono::steady_clock::time_point last_shown_;
  bool shown_ = false;
};

}  // namespace bdsched
