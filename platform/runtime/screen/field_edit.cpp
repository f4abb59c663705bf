// The field editor and the loop that keeps a field painted while it is edited.
#include "screen/field_edit.h"

#include <algorithm>
#include <cctype>

#include "screen/screen.h"

namespace rt::detail {

Editing editing_for(const TypeInfo& type) {
  return type.is_numeric() || type.kind == Kind::Date ? Editing::Number : Editing::Characters;
}

std::string align_right(const std::string& text, int width) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return std::string(size_t(std::max(width, 0)), ' ');
  std::string t = text.substr(b, text.find_last_not_of(' ') - b + 1);
  if (int(t.size()) < width) t.insert(0, size_t(width) - t.size(), ' ');
  return t;
}

void FieldEditor::sync(const std::string& text) {
  if (seen_any_ && text == seen_) return;
  if (seen_any_) {
    pos_ = 0;
    offset_ = 0;
    fresh_ = true;
  }
  seen_any_ = true;
  seen_ = text;
}

// pos_ may stand one past the last character. When the text fills the
// field exactly (or the longest text it takes), the cursor is then shown on
// the last position: the text fits, so nothing scrolls for the cursor. An
// input refuses more typing there; criteria go on and scroll.
int FieldEditor::position(const std::string& text) {
  sync(text);
  return clamp(text);
}

int FieldEditor::clamp(const std::string& text) {
  int len = int(text.size());
  pos_ = std::clamp(pos_, 0, std::min(len, max_));
  if (pos_ == len && len == width_) return std::max(0, width_ - 1);
  return std::min(pos_, std::max(0, max_ - 1));
}

// The text scrolls only when it no longer fits: the first character shown
// is never further on than the text and the cursor need.
int FieldEditor::offset(const std::string& text) {
  int p = position(text);
  int len = int(text.size());
  offset_ = std::min(offset_, std::max(0, std::max(len, p + 1) - width_));
  if (p < offset_) offset_ = p;
  if (p >= offset_ + width_) offset_ = p - width_ + 1;
  offset_ = std::max(0, offset_);
  return offset_;
}

void FieldEditor::drop_leading_blanks(std::string& text) {
  size_t n = std::min(text.find_first_not_of(' '), text.size());
  text.erase(0, n);
  pos_ = std::max(0, pos_ - int(n));
}

FieldEditor::Outcome FieldEditor::type_char(char c, std::string& text) {
  if (upshift_) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (number_ && c == ' ' && pos_ == 0) {
    beep();  // a blank would lead the number
    return Outcome::Edited;
  }
  if (fresh_ && pos_ == 0) text.clear();
  fresh_ = false;
  clamp(text);
  int len = int(text.size());
  if (number_ && len < max_) {
    text.insert(size_t(pos_), 1, c);
  } else if (pos_ < len) {
    text[size_t(pos_)] = c;  // characters, or a full number field: typed over
  } else if (pos_ < max_) {
    text.push_back(c);
  } else {
    beep();  // past the end of a full field
    return Outcome::Edited;
  }
  ++pos_;
  return pos_ == max_ && autonext_ ? Outcome::Filled : Outcome::Edited;
}

FieldEditor::Outcome FieldEditor::handle(Key k, std::string& text) {
  sync(text);
  Outcome out = Outcome::Edited;
  if (k.is_printable()) {
    out = type_char(k.ch(), text);
    seen_ = text;
    return out;
  }
  static constexpr Key kEditing[] = {key::Left, key::Right,     key::Home,
                                     key::End,  key::Backspace, key::Delete};
  if (std::find(std::begin(kEditing), std::end(kEditing), k) == std::end(kEditing))
    return Outcome::NotMine;
  if (number_ && fresh_) {
    // The value as typed, without the blanks that right-align it.
    text = align_right(text, 0);
    pos_ = 0;
  }
  int p = clamp(text);
  int len = int(text.size());
  // Characters: the cursor stays on the field's last position. Numbers: it
  // may stand after the last character, where typing goes on.
  int last = number_ ? len : std::min(len, max_ - 1);
  if (k == key::Left) {
    pos_ = std::max(0, p - 1);
  } else if (k == key::Right) {
    pos_ = std::min(pos_ + 1, last);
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
  }
  if (number_) drop_leading_blanks(text);
  fresh_ = false;
  seen_ = text;
  return out;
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
