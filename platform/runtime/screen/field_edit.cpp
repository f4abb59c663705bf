// The field editor and the loop that keeps a field painted while it is edited.
#include "screen/field_edit.h"

#include <algorithm>
#include <cctype>

#include "screen/screen.h"

namespace rt::detail {

// pos_ may stand one past the last position once the field is full; the
// cursor is then shown on the last position and more typing is refused.
int FieldEditor::position(const std::string& text) {
  pos_ = std::clamp(pos_, 0, std::min(int(text.size()), max_));
  return std::min(pos_, std::max(0, max_ - 1));
}

int FieldEditor::offset(const std::string& text) {
  int p = position(text);
  if (p < offset_) offset_ = p;
  if (p >= offset_ + width_) offset_ = p - width_ + 1;
  offset_ = std::max(0, offset_);
  return offset_;
}

FieldEditor::Outcome FieldEditor::handle(Key k, std::string& text) {
  if (k.is_printable()) {
    char c = k.ch();
    if (upshift_) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (fresh_ && pos_ == 0) text.clear();
    fresh_ = false;
    position(text);
    if (pos_ >= max_) {
      beep();
      return Outcome::Edited;
    }
    if (pos_ < int(text.size()))
      text[size_t(pos_)] = c;
    else
      text.push_back(c);
    ++pos_;
    return pos_ == max_ && autonext_ ? Outcome::Filled : Outcome::Edited;
  }
  int p = position(text);
  int len = int(text.size());
  int last = std::min(len, max_ - 1);
  if (k == key::Left) {
    pos_ = std::max(0, p - 1);
  } else if (k == key::Right) {
    pos_ = std::min(p + 1, last);
  } else if (k == key::Home) {
    pos_ = 0;
  } else if (k == key::End) {
    pos_ = last;
  } else if (k == key::Backspace) {
    if (pos_ > 0) {
      int at = std::min(pos_, len) - 1;
      text.erase(size_t(at), 1);
      pos_ = at;
    }
  } else if (k == key::Delete) {
    if (p < len) text.erase(size_t(p), 1);
  } else {
    return Outcome::NotMine;
  }
  fresh_ = false;
  return Outcome::Edited;
}

EditEnd edit_field(OpenForm& form, int index, FieldEditor& editor) {
  for (;;) {
    std::string& text = form.texts[size_t(index)];
    form.offsets[size_t(index)] = editor.offset(text);
    paint_field(form, index);
    CursorPos at = field_origin(form, index);
    set_cursor(at.line, at.col + editor.position(text) - form.offsets[size_t(index)]);
    Key k = read_key();
    std::string& now = form.texts[size_t(index)];
    switch (editor.handle(k, now)) {
      case FieldEditor::Outcome::Edited:
        break;
      case FieldEditor::Outcome::Filled:
        form.offsets[size_t(index)] = editor.offset(now);
        paint_field(form, index);
        return EditEnd{k, true};
      case FieldEditor::Outcome::NotMine:
        return EditEnd{k, false};
    }
  }
}

}  // namespace rt::detail
