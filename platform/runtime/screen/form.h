// Screen forms: a picture of the screen plus a table of fields.
//
//   const rt::FormDef kPumpForm{
//       .picture = R"(
//   Profit Center [f00  ]   [f01                ]
//   Pump Number   [f02  ]
//   )",
//       .fields = {
//           {"rspf_prft_ctr", "f00", rt::column("rs_pump.rspf_prft_ctr", rt::TypeInfo::smallint()),
//            "Enter a profit center number"},
//           {.name = "prft_name", .tag = "f01", .type = rt::formonly(), .reverse = true},
//           {"rspf_pumpnum", "f02", rt::column("rs_pump.rspf_pumpnum", rt::TypeInfo::smallint())},
//       },
//       .records = {{"sr", {"rspf_prft_ctr", "rspf_pumpnum"}}},
//   };
//
// The first line of the picture (after the newline that follows R"( ) is
// line 1 of the form; columns count from 1. A field is marked "[tag   ]": it
// starts in the column after "[", its width is the positions between "[" and
// "]", and its tag is the first word inside. Screen records: the declared
// ones, one per table named in the bindings ("rs_pump"), and "formonly", each
// listing its fields in the order of the field table.
//
// A form definition is registered once under a name, then opened under a
// form name (opening it again under the same name starts it afresh) and
// displayed in the current window from the form line on.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/grid.h"
#include "screen/terminal.h"
#include "value/value.h"

namespace rt {

// Members carry default initializers so that a field table may leave out
// what a field does not use.
struct FieldType {
  std::string binding = {};           // "table.column", or "" for a form-only field
  std::optional<TypeInfo> type = {};  // none: characters up to the field's width
};

// A field bound to a table column, with that column's type.
FieldType column(std::string table_column, TypeInfo type);
// A form-only field holding characters up to its width.
FieldType formonly();
// A form-only field of the given type.
FieldType formonly(TypeInfo type);

struct FieldDef {
  std::string name = {};
  std::string tag = {};
  FieldType type = {};
  std::string comment = {};  // shown on the comment line while the cursor is in the field
  bool upshift = false;      // letters are stored and shown in upper case
  bool autonext = false;     // filling the last position moves on to the next field
  bool reverse = false;      // shown in reverse video
};

struct ScreenRecord {
  std::string name = {};
  std::vector<std::string> fields = {};
};

struct FormDef {
  std::string picture = {};
  std::vector<FieldDef> fields = {};
  std::vector<ScreenRecord> records = {};
};

// A field as the picture places it.
struct FormField {
  FieldDef def;
  std::string table;  // the table of the binding, or "formonly"
  TypeInfo type;
  int line = 0;  // in the form's own lines and columns, from 1
  int col = 0;
  int width = 0;
};

class FormLayout {
 public:
  // Ends the program through the error check when the definition is wrong:
  // a tag missing from the picture or from the field table, a name used
  // twice, a record naming an unknown field, a tab in the picture.
  static FormLayout parse(std::string_view name, const FormDef& def);

  const std::string& name() const { return name_; }
  const std::vector<FormField>& fields() const { return fields_; }
  int index_of(std::string_view field) const;            // -1 when not in the form
  const FormField& field(std::string_view field) const;  // the error check when missing
  // The fields of a screen record, in order; empty when there is none.
  std::vector<int> record(std::string_view name) const;
  std::vector<std::string> record_names() const;

  int height() const { return int(lines_.size()); }
  int width() const;
  // A line of the picture as displayed with every field empty.
  const std::string& text(int line) const { return lines_[size_t(line - 1)]; }

 private:
  std::string name_;
  std::vector<std::string> lines_;
  std::vector<FormField> fields_;
  std::vector<ScreenRecord> records_;
};

void register_form(std::string_view name, const FormDef& def);
// The layout of a registered form definition (the error check when unknown).
const FormLayout& form_layout(std::string_view name);

void open_form(std::string_view form, std::string_view registered);
void close_form(std::string_view form);
// Shows the form in the current window, which makes it the current form.
void display_form(std::string_view form);
std::string current_form();  // "" when the current window shows none

// Blanks every field of the current form.
void clear_form();
// Shows a value in a field of the current form, formatted for the field's
// type (numbers and dates right-aligned, characters left-aligned) and cut to
// its width. A number that does not fit shows as asterisks; NULL as blanks.
void display_to(std::string_view field, const Value& value);
void display_to(std::string_view field, std::string_view text);
// The text a field of the current form holds, without trailing blanks.
std::string field_text(std::string_view field);

namespace detail {

// A form opened under a form name.
struct OpenForm {
  std::string name;
  std::shared_ptr<const FormLayout> layout;
  std::vector<std::string> texts;  // what each field holds
  std::vector<int> offsets;        // first character shown, for text wider than its field
  int active = -1;                 // the field holding the cursor, shown highlighted
  int window_id = 0;               // the window it is displayed in; 0 when not shown
  int top = 0;                     // the window line of form line 1
};

OpenForm& current_open_form();  // the error check when the current window shows no form
void paint_field(OpenForm& form, int index);
// The screen position of a field's first character in its window.
CursorPos field_origin(const OpenForm& form, int index);

// The text a field shows for `v`, converted to the field's type.
std::string format_for_field(const Value& v, const FormField& f);

// A variable of any type, made at run time (for a field's own type).
class FieldValue : public Value {
 public:
  explicit FieldValue(TypeInfo t) : Value(t, Datum()) {}
};

// The user's wording for a value that its field refuses.
std::string refusal_text(Status s, const TypeInfo& type);

}  // namespace detail
}  // namespace rt
