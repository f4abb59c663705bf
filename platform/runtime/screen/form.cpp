// Forms: reading the picture, the registry of definitions, the open forms
// and the painting of their fields into windows.
#include "screen/form.h"

#include <algorithm>
#include <map>

#include "error/check.h"
#include "screen/screen.h"

namespace rt {
namespace {

// The map is made on first use and never deleted, so no destructor empties it while the program
// ends. Entries are shared pointers: an open form keeps its layout even if the name is registered
// again with another definition.
std::map<std::string, std::shared_ptr<const FormLayout>, std::less<>>& registry() {
  static auto& m = *new std::map<std::string, std::shared_ptr<const FormLayout>, std::less<>>;
  return m;
}

// A map keeps its nodes in place, so a reference to an open form stays good while other forms are
// opened and closed; it ends when that form itself is closed.
std::map<std::string, detail::OpenForm, std::less<>>& open_forms() {
  static auto& m = *new std::map<std::string, detail::OpenForm, std::less<>>;
  return m;
}

[[noreturn]] void bad_form(std::string_view form, const std::string& why) {
  fatal(err::kOther, "Form " + std::string(form) + ": " + why);
}

// Drops one newline at each end, the ones a raw string literal brings, and keeps further blank
// lines as lines of the form: "\n\nA\n" gives "" and "A". An empty picture gives one empty line,
// so a form has a height of at least 1.
std::vector<std::string> split_lines(std::string_view picture) {
  if (!picture.empty() && picture.front() == '\n') picture.remove_prefix(1);
  if (!picture.empty() && picture.back() == '\n') picture.remove_suffix(1);
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = picture.find('\n', start);
    lines.emplace_back(picture.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// One "[...]" of the picture, with line and column already counted from 1. The tag is a copy, so
// it outlives the blanking of the picture text.
struct Marker {
  std::string tag;
  int line, col, width;
};

detail::OpenForm& open_form_named(std::string_view form) {
  auto it = open_forms().find(form);
  if (it == open_forms().end()) fatal(err::kOther, "Form " + std::string(form) + " is not open");
  return it->second;
}

}  // namespace

FieldType column(std::string table_column, TypeInfo type) {
  return FieldType{std::move(table_column), type};
}
// The empty binding is what makes a field form-only: parse files it under the table "formonly"
// and, as no type is given, makes it characters of the field's width.
FieldType formonly() {
  return FieldType{};
}
FieldType formonly(TypeInfo type) {
  return FieldType{"", type};
}

// Works in passes: collect and blank the markers, pair each field with its marker, refuse markers
// left over, then build the records. The fields keep the order of the field table, and the indexes
// given out here also index the texts and offsets of an open form.
FormLayout FormLayout::parse(std::string_view name, const FormDef& def) {
  FormLayout out;
  out.name_ = std::string(name);
  std::vector<std::string> lines = split_lines(def.picture);
  std::vector<Marker> markers;
  for (size_t l = 0; l < lines.size(); ++l) {
    std::string& text = lines[l];
    // Columns are counted as characters of the string, one column each, which a tab would upset.
    if (text.find('\t') != std::string::npos)
      bad_form(name, "line " + std::to_string(l + 1) + " of the picture holds a tab");
    size_t pos = 0;
    while ((pos = text.find('[', pos)) != std::string::npos) {
      size_t close = text.find(']', pos + 1);
      if (close == std::string::npos)
        bad_form(name, "line " + std::to_string(l + 1) + " has a \"[\" without its \"]\"");
      std::string inside = text.substr(pos + 1, close - pos - 1);
      size_t b = inside.find_first_not_of(' ');
      if (b == std::string::npos)
        bad_form(name, "the field at line " + std::to_string(l + 1) + ", column " +
                           std::to_string(pos + 2) + " has no tag");
      // The tag ends at the first blank after it. When it fills the brackets there is no blank,
      // and npos as the length takes the rest.
      size_t e = inside.find(' ', b);
      // The index of "[" counts from 0, so one is added to step past the bracket and one to count
      // from 1. In "Pump Number   [f02  ]" the bracket has index 14, which gives column 16 and
      // width 5.
      markers.push_back(Marker{inside.substr(b, e == std::string::npos ? e : e - b), int(l + 1),
                               int(pos + 2), int(close - pos - 1)});
      // Blanks replace the tag one for one, so the brackets and whatever follows on the line keep
      // their columns.
      std::fill(text.begin() + long(pos) + 1, text.begin() + long(close), ' ');
      pos = close + 1;
    }
  }
  out.lines_ = std::move(lines);

  for (const FieldDef& fd : def.fields) {
    // Compared with the fields accepted so far, so the second of a pair is the one refused.
    // index_of relies on names being unique.
    for (const FormField& other : out.fields_) {
      if (other.def.name == fd.name) bad_form(name, "field " + fd.name + " is listed twice");
      if (other.def.tag == fd.tag) bad_form(name, "tag " + fd.tag + " is listed twice");
    }
    auto m = std::find_if(markers.begin(), markers.end(),
                          [&](const Marker& mk) { return mk.tag == fd.tag; });
    if (m == markers.end())
      bad_form(name, "tag " + fd.tag + " of field " + fd.name + " is not in the picture");
    // Only tags of the field table are counted here; a tag without a field is caught by the check
    // over all markers below.
    if (std::count_if(markers.begin(), markers.end(),
                      [&](const Marker& mk) { return mk.tag == fd.tag; }) > 1)
      bad_form(name, "tag " + fd.tag + " stands twice in the picture");
    FormField f;
    f.def = fd;
    f.line = m->line;
    f.col = m->col;
    f.width = m->width;
    if (fd.type.binding.empty()) {
      f.table = "formonly";
    } else {
      // The table is what stands before the first dot: "rs_pump.rspf_pumpnum" gives "rs_pump". A
      // dot in first place leaves no table name and is refused.
      size_t dot = fd.type.binding.find('.');
      if (dot == std::string::npos || dot == 0)
        bad_form(name, "field " + fd.name + " is bound to \"" + fd.type.binding +
                           "\", which is no table.column");
      f.table = fd.type.binding.substr(0, dot);
      if (!fd.type.type) bad_form(name, "field " + fd.name + " has no type for its column");
    }
    f.type = fd.type.type ? *fd.type.type : TypeInfo::char_(f.width);
    out.fields_.push_back(std::move(f));
  }
  for (const Marker& mk : markers)
    if (std::none_of(out.fields_.begin(), out.fields_.end(),
                     [&](const FormField& f) { return f.def.tag == mk.tag; }))
      bad_form(name, "tag " + mk.tag + " of the picture has no field");

  // Declared records go in first, so the search below finds them before it would add one for a
  // table. Their field names are checked here, which lets record() use index_of without testing
  // for -1.
  for (const ScreenRecord& r : def.records) {
    for (const std::string& f : r.fields)
      if (out.index_of(f) < 0)
        bad_form(name,
                 "screen record " + r.name + " names field " + f + ", which is not in the form");
    out.records_.push_back(r);
  }
  // One record per table, and formonly, in the order of the field table.
  for (const FormField& f : out.fields_) {
    auto r = std::find_if(out.records_.begin(), out.records_.end(),
                          [&](const ScreenRecord& sr) { return sr.name == f.table; });
    if (r == out.records_.end()) {
      out.records_.push_back(ScreenRecord{f.table, {}});
      // Adding a record may move the vector's storage, so the iterator is taken again before it is
      // used.
      r = out.records_.end() - 1;
    } else if (std::any_of(def.records.begin(), def.records.end(),
                           [&](const ScreenRecord& d) { return d.name == f.table; })) {
      continue;  // a declared record of that name stands as declared
    }
    r->fields.push_back(f.def.name);
  }
  return out;
}

// A plain name matches whatever its table; a name with a dot must match both parts, so
// "formonly.pump" is not found when pump is bound to a table column.
int FormLayout::index_of(std::string_view field) const {
  std::string_view table;
  if (size_t dot = field.find('.'); dot != std::string_view::npos) {
    table = field.substr(0, dot);
    field = field.substr(dot + 1);
  }
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].def.name == field && (table.empty() || fields_[i].table == table)) return int(i);
  return -1;
}

const FormField& FormLayout::field(std::string_view field) const {
  int i = index_of(field);
  if (i < 0) fatal(err::kOther, "Form " + name_ + " has no field " + std::string(field));
  return fields_[size_t(i)];
}

// An unknown record is no error: it gives an empty list, as does a record declared without fields.
std::vector<int> FormLayout::record(std::string_view name) const {
  std::vector<int> out;
  for (const ScreenRecord& r : records_)
    if (r.name == name) {
      for (const std::string& f : r.fields) out.push_back(index_of(f));
      break;
    }
  return out;
}

std::vector<std::string> FormLayout::record_names() const {
  std::vector<std::string> out;
  for (const ScreenRecord& r : records_) out.push_back(r.name);
  return out;
}

int FormLayout::width() const {
  size_t w = 0;
  for (const std::string& l : lines_) w = std::max(w, l.size());
  return int(w);
}

// The definition is parsed before the registry is touched, so a refused one leaves an earlier
// registration as it was.
void register_form(std::string_view name, const FormDef& def) {
  auto layout = std::make_shared<const FormLayout>(FormLayout::parse(name, def));
  registry()[std::string(name)] = std::move(layout);
}

// The reference belongs to the registry and may end when the name is registered again. Whoever
// needs the layout longer takes the shared pointer, as open_form does.
const FormLayout& form_layout(std::string_view name) {
  auto it = registry().find(name);
  if (it == registry().end())
    fatal(err::kOther, "No form definition is registered as " + std::string(name));
  return *it->second;
}

// Builds the new state aside and then assigns it over an old entry of the same name, which drops
// its texts, offsets and active field. Nothing is painted here.
void open_form(std::string_view form, std::string_view registered) {
  form_layout(registered);  // the check for an unknown name
  detail::OpenForm f;
  f.name = std::string(form);
  f.layout = registry().find(registered)->second;
  f.texts.assign(f.layout->fields().size(), std::string());
  f.offsets.assign(f.layout->fields().size(), 0);
  // Opened again while shown: it stays where it is, blank.
  auto old = open_forms().find(form);
  // The top line goes along with the window, because field_origin counts from it.
  if (old != open_forms().end()) {
    f.window_id = old->second.window_id;
    f.top = old->second.top;
  }
  open_forms()[std::string(form)] = std::move(f);
}

// Closing a form that is not open does nothing. The window's form name is cleared only if it still
// names this form, since another may have been displayed there since.
void close_form(std::string_view form) {
  auto it = open_forms().find(form);
  if (it == open_forms().end()) return;
  if (detail::Window* w = detail::window_by_id(it->second.window_id); w && w->form == form)
    w->form.clear();
  open_forms().erase(it);
}

void display_form(std::string_view form) {
  detail::OpenForm& f = open_form_named(form);
  detail::Window& w = detail::current_window();
  // The form shown here before stays open with its texts but loses its window, so a later paint of
  // it does not write over the new one.
  if (!w.form.empty() && w.form != form)
    if (auto other = open_forms().find(w.form); other != open_forms().end())
      other->second.window_id = 0;
  // The link is kept on both sides, the window's id in the form and the form's name in the window.
  // paint_field needs both to agree, so they are set before the fields are painted.
  f.window_id = w.id;
  f.top = options().form_line;
  w.form = f.name;
  for (int l = f.top; l <= w.grid.lines(); ++l) w.grid.clear_to_end(l, 1);
  for (int l = 1; l <= f.layout->height(); ++l) w.grid.put(f.top + l - 1, 1, f.layout->text(l));
  for (size_t i = 0; i < f.texts.size(); ++i) detail::paint_field(f, int(i));
}

std::string current_form() {
  return detail::current_window().form;
}

void clear_form() {
  detail::OpenForm& f = detail::current_open_form();
  for (size_t i = 0; i < f.texts.size(); ++i) {
    f.texts[i].clear();
    f.offsets[i] = 0;
    detail::paint_field(f, int(i));
  }
}

// Stores the formatted text and shows it from its first character. A FieldEditor at work on the
// field sees that the text has changed and starts afresh.
void display_to(std::string_view field, const Value& value) {
  detail::OpenForm& f = detail::current_open_form();
  int i = f.layout->index_of(field);
  if (i < 0) fatal(err::kOther, "Form " + f.name + " has no field " + std::string(field));
  f.texts[size_t(i)] = detail::format_for_field(value, f.layout->fields()[size_t(i)]);
  f.offsets[size_t(i)] = 0;
  detail::paint_field(f, i);
}

void display_to(std::string_view field, std::string_view text) {
  // The temporary variable is as long as the text, so any cutting is left to the field's own
  // formatting. An empty text still needs a type one character wide.
  detail::FieldValue v(TypeInfo::char_(int(text.empty() ? 1 : text.size())));
  if (!text.empty()) (void)v.assign(Datum::text(std::string(text)));
  display_to(field, v);
}

// Reads the stored text, not the screen. Leading blanks stay, so 12 in a numeric field five wide
// comes back as "   12".
std::string field_text(std::string_view field) {
  detail::OpenForm& f = detail::current_open_form();
  int i = f.layout->index_of(field);
  if (i < 0) fatal(err::kOther, "Form " + f.name + " has no field " + std::string(field));
  return rtrim_blanks(f.texts[size_t(i)]);
}

namespace detail {

OpenForm& current_open_form() {
  Window& w = current_window();
  if (w.form.empty()) fatal(err::kOther, "No form is displayed in window " + w.name);
  OpenForm& f = open_form_named(w.form);
  f.window_id = w.id;  // it was shown in a window above that has gone; it is here again
  return f;
}

CursorPos field_origin(const OpenForm& form, int index) {
  const FormField& f = form.layout->fields()[size_t(index)];
  return CursorPos{form.top + f.line - 1, f.col};
}

// Does nothing when the form is not the one its window shows; the text stays stored for the next
// display.
void paint_field(OpenForm& form, int index) {
  Window* w = window_by_id(form.window_id);
  if (!w || w->form != form.name) return;
  const FormField& f = form.layout->fields()[size_t(index)];
  const std::string& text = form.texts[size_t(index)];
  size_t offset = size_t(form.offsets[size_t(index)]);
  // The offset is tested first because substr throws when it starts past the end. "ABCDEFG" at
  // offset 4 in a field three wide shows "EFG".
  std::string shown = offset < text.size() ? text.substr(offset, size_t(f.width)) : std::string();
  // Padding to the full width overwrites what a longer text left behind.
  shown.resize(size_t(f.width), ' ');
  bool rev = f.def.reverse || form.active == index;
  CursorPos at = field_origin(form, index);
  w->grid.put(at.line, at.col, shown, rev ? Attr::Reverse : Attr::Normal);
}

// Converts to the field's type first, so a decimal shows that type's decimals. A negative status
// from assign means the value was refused, and such a value shows as asterisks whatever the type.
std::string format_for_field(const Value& v, const FormField& f) {
  if (v.is_null()) return std::string();
  FieldValue fv(f.type);
  bool fits = fv.assign(v) >= 0;
  size_t width = size_t(f.width);
  // Characters are cut to the width. Other types are not, because a number with digits missing
  // would read as a different number: -32767 in five columns becomes "*****".
  if (fits && f.type.kind == Kind::Char) {
    std::string s = fv.to_text();
    if (s.size() > width) s.resize(width);
    return rtrim_blanks(s);
  }
  std::string s = fits ? fv.to_text() : std::string();
  if (!fits || s.size() > width) return std::string(width, '*');
  // Longer texts have returned above, so this unsigned subtraction cannot wrap.
  return std::string(width - s.size(), ' ') + s;
}

std::string refusal_text(Status s, const TypeInfo& type) {
  switch (s) {
    case err::kBadDate:
      return "Invalid date: enter it as mm/dd/yyyy";
    case err::kSmallIntRange:
    case err::kIntegerRange:
    case err::kDecimalRange:
      return "Value out of range for this field";
    case err::kBadNumber:
      // The wording follows the field's type, as the status is the same for both: decimals take
      // any number, the rest a whole one.
      return type.kind == Kind::Decimal ? "Enter a number in this field"
                                        : "Enter a whole number in this field";
    default:
      return "This value does not fit the field";
  }
}

// The forms stay open and keep their texts. display_form or current_open_form links them to a
// window again.
void forget_forms_in(int window_id) {
  for (auto& [name, f] : open_forms())
    if (f.window_id == window_id) f.window_id = 0;
}

// Only the open forms go; registered definitions stay and can be opened again.
void reset_forms() {
  open_forms().clear();
}

}  // namespace detail
}  // namespace rt
