// Editing the text of one field: the cursor keys, typing, and the text
// scrolled within the field when it may be longer than the field.
//
// The first printable key typed at the start of a field, before any cursor
// or editing key, replaces the old text: what form users expect when they
// enter a value again. A program that displays to the field while it is
// edited (a lookup list filling it) starts the editing afresh the same way.
//
// Characters are typed over in place. Numbers and dates are edited as the
// value they show: the first cursor or editing key takes the blanks that
// right-align a stored number away, typing inserts at the cursor (in a full
// field, where there is no room, it types over), End goes after the last
// character, and a blank never leads the text. The field shows the value
// right-aligned again once the cursor leaves it (align_right).
#pragma once

#include <string>

#include "screen/form.h"
#include "screen/keys.h"

namespace rt::detail {

enum class Editing { Characters, Number };

// How a field of `type` is edited: numbers and dates as numbers.
Editing editing_for(const TypeInfo& type);
// `text` without its outer blanks, right-aligned in `width` columns (text
// as wide as the field, or wider, stays as it is but for the blanks).
std::string align_right(const std::string& text, int width);

class FieldEditor {
 public:
  // `max_length` is the field's width for an input, more for criteria.
  FieldEditor(int width, int max_length, bool upshift, bool autonext,
              Editing editing = Editing::Characters)
      : width_(width),
        max_(max_length),
        upshift_(upshift),
        autonext_(autonext),
        number_(editing == Editing::Number) {}

  enum class Outcome { Edited, Filled, NotMine };
  // Applies an editing key to `text`. Filled: an autonext field's last
  // position was just typed. A key the field cannot take beeps.
  Outcome handle(Key k, std::string& text);
  // The cursor's position in the text and the first character shown, both
  // kept valid for `text` as it stands (a program may display to the field).
  int position(const std::string& text);
  int offset(const std::string& text);

 private:
  // Starts afresh when `text` is not what the editor last saw.
  void sync(const std::string& text);
  // position() without sync(), for the text being edited.
  int clamp(const std::string& text);
  Outcome type_char(char c, std::string& text);
  void drop_leading_blanks(std::string& text);

  int width_;
  int max_;
  bool upshift_;
  bool autonext_;
  bool number_;
  int pos_ = 0;
  int offset_ = 0;
  bool fresh_ = true;
  bool seen_any_ = false;
  std::string seen_;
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
