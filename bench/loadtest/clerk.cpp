// One simulated clerk: the pump maintenance's own ring menu, entry and
// saving, run on a terminal that types what a clerk would and reads the
// screen as a clerk does.
//
// The terminal plans one operation at a time while the program waits at
// the menu "Codes": the keys of a Find, a Next or Previous, a Change of the
// price of the pump on the screen, an Add, or a Delete with its "Yes". When
// the program asks for a key after the plan has run out, the operation is
// over; what the error line said then is what the clerk was told. An error
// that shows while keys of an entry are still planned (a code already in the
// system, a row changed by another user) ends the entry with the interrupt
// key, as a clerk would, and the write counts as refused.
//
// A save is timed from the moment the program takes the accept key to the
// moment it asks for the next key: the checks after the input, the write
// and its history, as long as the clerk waits.
#include "clerk.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <random>
#include <thread>

#include "error/check.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "sql/sql.h"
#include "value/record.h"

namespace load {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMenuLine = 2;
constexpr int kErrorLine = 24;
// Field moves from the first field a change enters (the pump class) to the
// last entered price.
constexpr int kClassToPrice = 6;

long long micros(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

class Clerk : public rt::Terminal {
 public:
  Clerk(const ClerkPlan& plan, FILE* ledger)
      : plan_(plan), ledger_(ledger), rng_(plan.seed * 7919 + plan.id), screen_(24, 80) {}

  int lines() const override { return 24; }
  int columns() const override { return 80; }
  void draw(const rt::Grid& screen, rt::CursorPos cursor) override {
    screen_ = screen;
    cursor_ = cursor;
  }
  void beep() override {}
  void pause(std::chrono::milliseconds) override {}

  rt::Key read_key() override {
    Clock::time_point now = Clock::now();
    if (saving_) {
      op_.save_us = micros(now - accepted_at_);
      saving_ = false;
      told_saved_ = line(rt::options().message_line) == "Pump saved";
    }
    std::string error = line(kErrorLine);
    if (!error.empty() && active_ && op_.message.empty()) op_.message = error;
    if (!keys_.empty()) {
      // A check sent the entry back: the clerk gives up this write.
      if (!error.empty() && active_ && in_entry_) cancel();
    } else if (!at_menu()) {
      // The plan is typed but the program still waits in an input (the
      // entry went back to a field after the accept key).
      if (++stuck_ > 5)
        throw std::runtime_error("clerk " + std::to_string(plan_.id) +
                                 " cannot get back to the menu:\n" + dump());
      cancel();
    } else {
      stuck_ = 0;
      if (active_) finish(now);
      if (now >= plan_.deadline || seq_ >= kMaxOperations)
        press('e');
      else
        plan_next();
    }
    Step s = keys_.front();
    keys_.pop_front();
    if (s.accept) {
      accepted_at_ = Clock::now();
      saving_ = true;
      in_entry_ = false;
    }
    return s.key;
  }

  // The program ended during the operation in flight: its outcome is
  // unknown to the clerk.
  void fault(const std::string& text) {
    if (active_) {
      if (op_.kind == Kind::Change || op_.kind == Kind::Add || op_.kind == Kind::Delete)
        op_.outcome = Outcome::Unknown;
      op_.message = "program ended";
      op_.end_us = micros(Clock::now() - plan_.start);
      write(ledger_line(op_));
      active_ = false;
    }
    write(fault_line({plan_.id, text}));
  }

 private:
  struct Step {
    rt::Key key;
    bool accept = false;
  };
  static constexpr long kMaxOperations = 99999;  // keeps every tag within the price column

  std::string line(int n) const { return rt::rtrim_blanks(screen_.text(n)); }
  std::string dump() const {
    std::string out;
    for (int l = 1; l <= screen_.lines(); ++l) out += line(l) + "\n";
    return out;
  }
  // What a field of the main form shows, trailing blanks cut.
  std::string field(std::string_view name) const {
    const rt::FormField& f = rt::form_layout("dispmnt").field(name);
    return rt::rtrim_blanks(screen_.text(rt::options().form_line + f.line - 1)
                                .substr(size_t(f.col - 1), size_t(f.width)));
  }
  bool at_menu() const {
    return cursor_.line == kMenuLine && line(kMenuLine).rfind("Codes:", 0) == 0;
  }
  bool offered(const std::string& option) const {
    std::string menu = line(kMenuLine) + "  ";
    return menu.find("  " + option + "  ") != std::string::npos ||
           menu.find(": " + option + "  ") != std::string::npos;
  }

  void press(rt::Key k, bool accept = false) { keys_.push_back({k, accept}); }
  void press(char c) { press(rt::key::of(c)); }
  void type(const std::string& text) {
    for (char c : text) press(c);
  }
  void cancel() {
    keys_.clear();
    press(rt::key::Interrupt);
    in_entry_ = false;
  }
  void write(const std::string& text) {
    std::fputs(text.c_str(), ledger_);
    std::fflush(ledger_);
  }

  void begin(Kind kind, int pump) {
    op_ = Op{};
    op_.clerk = plan_.id;
    op_.seq = ++seq_;
    op_.kind = kind;
    op_.pump = pump;
    op_.start_us = micros(Clock::now() - plan_.start);
    active_ = true;
    told_saved_ = false;
  }

  int any_pump() { return std::uniform_int_distribution<int>(1, plan_.pumps)(rng_); }
  // A price no other write of the run gives: the clerk's number and the
  // operation's.
  std::string new_tag() const { return tag_price((plan_.id + 1) * 100000LL + op_.seq); }

  // The shared pump on the screen, as the program last read it, when the
  // clerk may write on it.
  bool have_pump() const { return current_ && offered("Change"); }

  void plan_next() {
    if (plan_.think_ms > 0)
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, plan_.think_ms)(rng_)));
    int r = std::uniform_int_distribution<int>(0, 99)(rng_);
    if (r < 20)
      find(any_pump());
    else if (r < 40)
      browse();
    else if (r < 75)
      have_pump() ? change() : find(any_pump());
    else if (r < 87)
      add(any_pump());
    else
      have_pump() ? remove() : find(any_pump());
  }

  // Find by example: the station and, for one pump, its number.
  void find(int pump) {
    begin(Kind::Find, pump);
    press('f');
    type(std::to_string(kStation));
    if (pump) {
      press(rt::key::Tab);
      type(std::to_string(pump));
    }
    press(rt::key::Accept);
  }

  void browse() {
    if (!offered("Next")) return find(0);
    begin(Kind::Browse, 0);
    bool back = offered("Previous") && std::uniform_int_distribution<int>(0, 3)(rng_) == 0;
    press(back ? 'p' : 'n');
  }

  void change() {
    begin(Kind::Change, shown_.rspf_pumpnum.get());
    op_.before = tag_of(shown_);
    op_.after = new_tag();
    dispmnt::RsPump expected = shown_;
    if (expected.rspf_last_price.assign_text(op_.after) < 0)
      throw std::runtime_error("price " + op_.after + " does not fit the column");
    op_.row = row_text(expected);
    press('c');
    in_entry_ = true;
    for (int i = 0; i < kClassToPrice; ++i) press(rt::key::Tab);
    type(op_.after);
    press(rt::key::Accept, true);
  }

  void add(int pump) {
    begin(Kind::Add, pump);
    op_.after = new_tag();
    const std::string gallons = "1000.25", amount = "3000.50";
    dispmnt::RsPump expected;
    rt::set_null(expected);
    expected.rspf_prft_ctr = kStation;
    expected.rspf_pumpnum = pump;
    expected.rspf_pumpseq = 1;
    expected.rspf_pos_xref = "001";
    expected.rspf_class = "GAS";
    expected.rspf_prodlnk = kProduct;
    expected.rspf_tank_nbr = "T1";
    expected.rspf_use_g = "RETAIL";
    expected.rspf_blend = "N";
    if (expected.rspf_last_gal.assign_text(gallons) < 0 ||
        expected.rspf_last_dol.assign_text(amount) < 0 ||
        expected.rspf_last_price.assign_text(op_.after) < 0)
      throw std::runtime_error("a value of the add does not fit its column");
    op_.row = row_text(expected);
    press('a');
    in_entry_ = true;
    for (const std::string& v : {std::to_string(kStation), std::to_string(pump), std::string("GAS"),
                                 std::string(kProductCode), std::string("N"), std::string("001"),
                                 std::string("T1"), std::string("RETAIL"), op_.after, gallons}) {
      type(v);
      press(rt::key::Tab);
    }
    type(amount);
    press(rt::key::Accept, true);
  }

  void remove() {
    begin(Kind::Delete, shown_.rspf_pumpnum.get());
    op_.before = tag_of(shown_);
    press('d');
    press('y', true);
  }
  void press(char c, bool accept) { press(rt::key::of(c), accept); }

  // The program is back at the menu: what the clerk was told, and what is
  // on the screen now.
  void finish(Clock::time_point now) {
    op_.end_us = micros(now - plan_.start);
    bool write_op = op_.kind == Kind::Change || op_.kind == Kind::Add || op_.kind == Kind::Delete;
    if (write_op) op_.outcome = op_.message.empty() ? Outcome::Ok : Outcome::Refused;
    // No message confirms a delete: the clerk sees it done when the form is
    // cleared. With no query active the program does nothing at all, and
    // the pump stays on the screen.
    if (op_.kind == Kind::Delete && op_.outcome == Outcome::Ok && !field("rspf_pumpnum").empty()) {
      op_.outcome = Outcome::Refused;
      op_.message = kStillShown;
    }
    // An add or a change is saved when the program says so.
    if ((op_.kind == Kind::Add || op_.kind == Kind::Change) && op_.outcome == Outcome::Ok &&
        !told_saved_) {
      op_.outcome = Outcome::Refused;
      op_.message = kNotSaidSaved;
    }
    write(ledger_line(op_));
    active_ = false;

    switch (op_.kind) {
      case Kind::Find:
        // A row shown is one the program has just read; "No rows found"
        // leaves none to write on.
        current_ = op_.message.empty() && take_shown();
        break;
      case Kind::Browse:
        // "No more rows in that direction" leaves the screen as it was.
        if (op_.message.empty()) current_ = take_shown();
        break;
      case Kind::Change:
        // A saved change stays on the screen, and the clerk may change it
        // again; a refused one is found again first.
        current_ = op_.outcome == Outcome::Ok && shown_.rspf_last_price.assign_text(op_.after) == 0;
        break;
      case Kind::Add:
      case Kind::Delete:
        current_ = false;
        break;
    }
  }

  bool take_shown() {
    shown_ = dispmnt::mv_rs_pump;
    return shown_.rspf_prft_ctr.get() == kStation;
  }

  const ClerkPlan& plan_;
  FILE* ledger_;
  std::mt19937_64 rng_;
  rt::Grid screen_;
  rt::CursorPos cursor_;
  std::deque<Step> keys_;
  Op op_;
  bool active_ = false;      // op_ is in flight
  bool in_entry_ = false;    // keys of an entry are still to come
  bool saving_ = false;      // the accept key of a write was taken
  bool told_saved_ = false;  // "Pump saved" was on the screen after it
  Clock::time_point accepted_at_;
  long seq_ = 0;
  int stuck_ = 0;
  bool current_ = false;  // shown_ is a shared pump as last read or saved by this clerk
  dispmnt::RsPump shown_;
};

}  // namespace

int run_clerk(const ClerkPlan& plan) {
  FILE* ledger = std::fopen(plan.ledger.c_str(), "w");
  if (!ledger) {
    std::perror(plan.ledger.c_str());
    return 2;
  }
  int rc = 0;
  {
    Clerk clerk(plan, ledger);
    rt::FaultTrap trap;
    try {
      rt::connect("dunmaris");
      rt::ScreenSession session(clerk);
      dispmnt::prepare_run(dispmnt::help_file_path());
      dispmnt::pump_maint();
    } catch (const rt::FaultException& e) {
      clerk.fault(e.fault.report());
      rc = 3;
    } catch (const std::exception& e) {
      clerk.fault(e.what());
      rc = 4;
    }
    rt::disconnect();
  }
  std::fclose(ledger);
  return rc;
}

}  // namespace load
