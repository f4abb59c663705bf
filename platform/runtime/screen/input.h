// Input: program variables bound to the fields of the current form, with
// one block per event.
//
//   rt::Input in(rt::into(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum), "sr",
//                rt::WithoutDefaults);
//   in.on_key({rt::key::F4, rt::key::ctrl('f')}, [&](rt::InputCtl& ctl) { ... });
//   in.before_input([&](rt::InputCtl&) { ... });
//   in.before_field("rspf_prft_ctr", [&](rt::InputCtl& ctl) {
//     if (lv_upd) return ctl.next_field();
//     ...
//   });
//   in.after_field("rspf_prft_ctr", [&](rt::InputCtl& ctl) { ...; ctl.go_to("rspf_prft_ctr"); });
//   in.after_input([&](rt::InputCtl& ctl) { if (rt::int_flag) return ctl.exit_input(); ... });
//   in.run();
//
// The variables are bound to the fields in order: the fields of a screen
// record ("sr"), one field, or a list (rt::fields("path", "begdate")).
// Without defaults the fields start with the variables' values; with
// defaults they start empty (the forms give no default values).
//
// How the input goes:
// - A variable takes its field's value when the cursor leaves the field, so
//   the after-field block sees it. The text is checked against the field's
//   type first; a value the type refuses is shown on the error line and the
//   cursor stays.
// - Return, Tab and Down move on; Up and Back-tab move back. With input wrap
//   on, moving on from the last field returns to the first; with it off, it
//   ends the input as the accept key would.
// - A before-field block that calls next_field() skips its field, in the
//   direction the cursor was going, without the field's after-field block.
// - The accept key (Escape) takes the current field's value, runs its
//   after-field block (which may send the cursor elsewhere and so go on with
//   the input), then the after-input block.
// - The interrupt key (Control-C, once deferred) takes the current field's
//   value if its type admits it, sets int_flag to 1, skips the after-field
//   block and runs the after-input block.
// - go_to() from the after-input block resumes the input in that field.
// - From an on-key block, go_to() and next_field() leave the field without
//   its after-field block; without either the cursor stays where it was.
// - exit_input() ends the input at once: no after-field or after-input block
//   runs after it.
// - The help key (Control-W) shows the input's help message.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/keys.h"
#include "value/record.h"

namespace rt {

enum FieldStart { WithDefaults, WithoutDefaults };

// The fields an input or a display names: a screen record or one field by a
// single name, or a list made with fields().
class FieldList {
 public:
  FieldList(const char* name) : names_{name}, single_(true) {}                    // NOLINT
  FieldList(std::string_view name) : names_{std::string(name)}, single_(true) {}  // NOLINT
  explicit FieldList(std::vector<std::string> names) : names_(std::move(names)) {}

  const std::vector<std::string>& names() const { return names_; }
  bool single() const { return single_; }

 private:
  std::vector<std::string> names_;
  bool single_ = false;
};

template <class... S>
FieldList fields(const S&... names) {
  return FieldList(std::vector<std::string>{std::string(names)...});
}

class Input;

// What a block can do with the cursor. The rest of a block is skipped by the
// program returning right after the call.
class InputCtl {
 public:
  void go_to(std::string_view field);
  void next_field();
  void exit_input();
  bool infield(std::string_view field) const;
  const std::string& field() const;  // the field that holds the cursor

 private:
  friend class Input;
  enum class Move { None, Next, GoTo, Exit };
  explicit InputCtl(Input& in) : in_(in) {}
  void reset() { move_ = Move::None; }

  Input& in_;
  Move move_ = Move::None;
  int target_ = -1;
};

class Input {
 public:
  using Block = std::function<void(InputCtl&)>;

  Input(Targets vars, FieldList fields, FieldStart start = WithDefaults);

  Input& help(int number);
  Input& before_input(Block b);
  Input& before_field(std::string_view field, Block b);
  Input& after_field(std::string_view field, Block b);
  Input& on_key(std::initializer_list<Key> keys, Block b);
  Input& after_input(Block b);

  // Runs the input on the current form until it ends.
  void run();

 private:
  friend class InputCtl;
  struct Run;

  int position_of(std::string_view field) const;  // in the input's fields; -1 when not one

  Targets vars_;
  FieldList list_;
  FieldStart start_;
  int help_ = 0;
  Block before_input_, after_input_;
  std::map<std::string, Block, std::less<>> before_field_, after_field_;
  std::vector<std::pair<std::vector<Key>, Block>> on_key_;

  // Set while running.
  std::vector<int> fields_;  // form field of each variable
  std::vector<std::string> names_;
  int cur_ = 0;
};

}  // namespace rt
