// The input's course through its fields: entering, editing, leaving, and the
// blocks that may send the cursor elsewhere at each step.
#include "screen/input.h"

#include <optional>

#include "error/check.h"
#include "screen/field_edit.h"
#include "screen/form.h"
#include "screen/help.h"
#include "screen/screen.h"

namespace rt {

void InputCtl::go_to(std::string_view field) {
  int p = in_.position_of(field);
  if (p < 0) fatal(err::kOther, "Field " + std::string(field) + " is not a field of this input");
  move_ = Move::GoTo;
  target_ = p;
}

void InputCtl::next_field() {
  move_ = Move::Next;
}
void InputCtl::exit_input() {
  move_ = Move::Exit;
}

bool InputCtl::infield(std::string_view field) const {
  int p = in_.position_of(field);
  return p >= 0 && p == in_.cur_;
}

const std::string& InputCtl::field() const {
  return in_.names_[size_t(in_.cur_)];
}

Input::Input(Targets vars, FieldList fields, FieldStart start)
    : vars_(std::move(vars)), list_(std::move(fields)), start_(start) {}

Input& Input::help(int number) {
  help_ = number;
  return *this;
}
Input& Input::before_input(Block b) {
  before_input_ = std::move(b);
  return *this;
}
Input& Input::before_field(std::string_view field, Block b) {
  before_field_[std::string(field)] = std::move(b);
  return *this;
}
Input& Input::after_field(std::string_view field, Block b) {
  after_field_[std::string(field)] = std::move(b);
  return *this;
}
Input& Input::on_key(std::initializer_list<Key> keys, Block b) {
  on_key_.emplace_back(std::vector<Key>(keys), std::move(b));
  return *this;
}
Input& Input::after_input(Block b) {
  after_input_ = std::move(b);
  return *this;
}

int Input::position_of(std::string_view field) const {
  if (size_t dot = field.find('.'); dot != std::string_view::npos) field = field.substr(dot + 1);
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == field) return int(i);
  return -1;
}

// One run of the input: the form, the cursor, and the steps of the course.
struct Input::Run {
  Input& in;
  detail::OpenForm& form;
  InputCtl ctl;
  std::optional<detail::FieldEditor> editor;

  Run(Input& input, detail::OpenForm& f) : in(input), form(f), ctl(input) {}
  ~Run() {
    set_active(-1);
    comment("");
  }

  int count() const { return int(in.fields_.size()); }
  const FormField& field(int i) const {
    return form.layout->fields()[size_t(in.fields_[size_t(i)])];
  }
  std::string& text(int i) { return form.texts[size_t(in.fields_[size_t(i)])]; }

  // The field that holds the cursor, highlighted. A number or a date the
  // cursor leaves stands right-aligned again, whatever way it was left.
  void set_active(int i) {
    int old = form.active;
    form.active = i < 0 ? -1 : in.fields_[size_t(i)];
    if (old >= 0 && old != form.active) {
      const FormField& f = form.layout->fields()[size_t(old)];
      if (detail::editing_for(f.type) == detail::Editing::Number) {
        form.texts[size_t(old)] = detail::align_right(form.texts[size_t(old)], f.width);
        form.offsets[size_t(old)] = 0;
      }
    }
    if (old >= 0) detail::paint_field(form, old);
    if (form.active >= 0) detail::paint_field(form, form.active);
  }

  // Runs a block; gives back what it asked for.
  InputCtl::Move call(const Block& b) {
    ctl.reset();
    if (b) b(ctl);
    return ctl.move_;
  }
  InputCtl::Move call_field(const std::map<std::string, Block, std::less<>>& blocks, int i) {
    auto it = blocks.find(in.names_[size_t(i)]);
    return call(it == blocks.end() ? Block() : it->second);
  }

  // The variable takes the field's value. When `report`, a refused value is
  // shown on the error line and the field shows the value as its type
  // writes it; otherwise a refused value leaves the variable as it was.
  bool take(int i, bool report) {
    const FormField& f = field(i);
    detail::FieldValue v(f.type);
    Status s = v.assign_text(text(i));
    TypeInfo refused = f.type;
    if (s >= 0) {
      s = in.vars_[size_t(i)]->assign(v);
      refused = in.vars_[size_t(i)]->type();
    }
    if (s < 0) {
      if (report) error(detail::refusal_text(s, refused));
      return false;
    }
    if (report) {
      text(i) = detail::format_for_field(v, f);
      form.offsets[size_t(in.fields_[size_t(i)])] = 0;
      detail::paint_field(form, in.fields_[size_t(i)]);
    }
    return true;
  }

  const Block* key_block(Key k) const {
    for (const auto& [keys, block] : in.on_key_)
      for (Key b : keys)
        if (b == k) return &block;
    return nullptr;
  }
};

void Input::run() {
  detail::OpenForm& form = detail::current_open_form();
  const FormLayout& layout = *form.layout;
  fields_.clear();
  if (list_.single()) fields_ = layout.record(list_.names().front());
  if (fields_.empty())
    for (const std::string& n : list_.names()) {
      int i = layout.index_of(n);
      if (i < 0) fatal(err::kOther, "Form " + form.name + " has no field or screen record " + n);
      fields_.push_back(i);
    }
  names_.clear();
  for (int i : fields_) names_.push_back(layout.fields()[size_t(i)].def.name);
  if (vars_.size() != fields_.size())
    fatal(err::kOther, "The input binds " + std::to_string(vars_.size()) + " variables to " +
                           std::to_string(fields_.size()) + " fields");
  for (const auto* blocks : {&before_field_, &after_field_})
    for (const auto& [name, b] : *blocks)
      if (position_of(name) < 0)
        fatal(err::kOther, "A block names field " + name + ", which is not a field of this input");

  Run r(*this, form);
  for (int i = 0; i < r.count(); ++i) {
    r.text(i) = start_ == WithoutDefaults ? detail::format_for_field(*vars_[size_t(i)], r.field(i))
                                          : std::string();
    form.offsets[size_t(fields_[size_t(i)])] = 0;
    detail::paint_field(form, fields_[size_t(i)]);
  }

  using Move = InputCtl::Move;
  const int n = r.count();
  cur_ = 0;
  int dir = 1;
  // Before-field blocks that keep skipping bring the cursor round at most
  // twice; after that the input ends as an accept would.
  int skips = 0;
  enum class Phase { Enter, Edit, AfterInput } phase = Phase::Enter;

  // Where moving on from the current field leads; nullopt: past the last
  // field with input wrap off, which ends the input.
  auto step = [&](int d) -> std::optional<int> {
    int t = cur_ + d;
    if (t >= n) {
      if (!options().input_wrap) return std::nullopt;
      t = 0;
    }
    if (t < 0) t = n - 1;
    return t;
  };

  // A block sent the cursor to a field: the input goes on by entering it
  // anew, moving on from there.
  auto go_to_target = [&] {
    cur_ = r.ctl.target_;
    dir = 1;
    phase = Phase::Enter;
  };

  Move m = r.call(before_input_);
  if (m == Move::Exit) return;
  if (m == Move::GoTo) go_to_target();

  for (;;) {
    if (phase == Phase::AfterInput) {
      r.set_active(-1);
      comment("");
      m = r.call(after_input_);
      if (m != Move::GoTo) return;
      go_to_target();
      skips = 0;
      continue;
    }

    if (phase == Phase::Enter) {
      r.set_active(cur_);
      m = r.call_field(before_field_, cur_);
      if (m == Move::Exit) return;
      if (m == Move::GoTo || m == Move::Next) {
        if (++skips > 2 * n) {
          phase = Phase::AfterInput;
          continue;
        }
        if (m == Move::GoTo) {
          go_to_target();
          continue;
        }
        // Skip the field in the direction of travel; backwards from the first
        // field without wrap the cursor turns round.
        if (dir < 0 && cur_ == 0 && !options().input_wrap) dir = 1;
        auto t = step(dir);
        if (!t) {
          phase = Phase::AfterInput;
          continue;
        }
        cur_ = *t;
        continue;
      }
      const FormField& f = r.field(cur_);
      comment(f.def.comment);
      r.editor.emplace(f.width, f.width, f.def.upshift, f.def.autonext,
                       detail::editing_for(f.type));
      skips = 0;
      phase = Phase::Edit;
    }

    detail::EditEnd e = detail::edit_field(form, fields_[size_t(cur_)], *r.editor);
    Key k = e.key;
    int go = 0;  // +1 moving on, -1 moving back
    if (e.filled || is_next_field_key(k)) {
      go = 1;
    } else if (is_previous_field_key(k)) {
      go = -1;
    } else if (const Block* b = r.key_block(k)) {
      r.take(cur_, false);
      m = r.call(*b);
      if (m == Move::Exit) return;
      if (m == Move::GoTo) {
        go_to_target();
      } else if (m == Move::Next) {
        auto t = step(1);
        dir = 1;
        if (t) cur_ = *t;
        phase = t ? Phase::Enter : Phase::AfterInput;
      } else {
        // The block may have run a lookup list of its own: the cursor is
        // back in this field, and so is its comment.
        comment(r.field(cur_).def.comment);
      }
      continue;
    } else if (k == key::Interrupt) {
      r.take(cur_, false);
      int_flag = 1;
      phase = Phase::AfterInput;
      continue;
    } else if (k == key::Accept) {
      if (!r.take(cur_, true)) continue;
      m = r.call_field(after_field_, cur_);
      if (m == Move::Exit) return;
      if (m == Move::GoTo)
        go_to_target();
      else
        phase = Phase::AfterInput;
      continue;
    } else if (k == key::Help) {
      if (help_ > 0)
        show_help(help_);
      else
        note("There is no help for this entry.");
      comment(r.field(cur_).def.comment);
      continue;
    } else {
      beep();
      continue;
    }

    if (go < 0 && cur_ == 0 && !options().input_wrap) {
      beep();
      continue;
    }
    if (!r.take(cur_, true)) continue;
    m = r.call_field(after_field_, cur_);
    if (m == Move::Exit) return;
    if (m == Move::GoTo) {
      go_to_target();
      continue;
    }
    dir = go;
    auto t = step(go);
    if (!t) {
      phase = Phase::AfterInput;
      continue;
    }
    cur_ = *t;
    phase = Phase::Enter;
  }
}

}  // namespace rt
