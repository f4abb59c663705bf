// Editing the text of one field: typeover, the cursor keys, and the text
// scrolled within the field when it may be longer than the field.
//
// The first printable key typed at the start of a field, before any cursor
// or editing key, replaces the old text: what form users expect when they
// enter a value again.
#pragma once

#include <string>

#include "screen/form.h"
#include "screen/keys.h"

namespace rt::detail {

class FieldEditor {
 public:
  // `max_length` is the field's width for an input, more for criteria.
  FieldEditor(int width, int max_length, bool upshift, bool autonext)
      : width_(width), max_(max_length), upshift_(upshift), autonext_(autonext) {}

  enum class Outcome { Edited, Filled, NotMine };
  // Applies an editing key to `text`. Filled: an autonext field's last
  // position was just typed.
  Outcome handle(Key k, std::string& text);
  // The cursor's position in the text and the first character shown, both
  // kept valid for `text` as it stands (a program may display to the field).
  int position(const std::string& text);
  int offset(const std::string& text);

 private:
  int width_;
  int max_;
  bool upshift_;
  bool autonext_;
  int pos_ = 0;
  int offset_ = 0;
  bool fresh_ = true;
};

// How the editing of a field ended.
struct EditEnd {
  Key key;              // the key that is not an editing key
  bool filled = false;  // autonext: the field filled up, no key
};

// Edits field `index` of `form` until a key arrives that is not an editing
// key, keeping the field painted and the cursor in it.
EditEnd edit_field(OpenForm& form, int index, FieldEditor& editor);

}  // namespace rt::detail
