// Forms: positions from the picture, screen records, refused definitions,
// values shown in fields, text at a position, and windows over the screen.
#include "screen/form.h"

#include <gtest/gtest.h>

#include "screen/screen_fixture.h"

namespace rt {
namespace {

using testing::ScreenTest;

// The parameter screen of the blender report, as its program lays it out.
const FormDef kParameterForm{
    .picture = R"(


          Ascii file path         [f00                            ]

          Date Range              [f01       ] to [f02       ]

          Clear Bio B05 Prod Code [f03       ]
          Clear Bio B20 Prod Code [f04       ]
          Dyed Bio D05 Prod Code  [f05       ]
          Dyed Bio D20 Prod Code  [f06       ]



)",
    .fields = {{"path", "f00", formonly()},
               {"begdate", "f01", formonly(TypeInfo::date())},
               {"enddate", "f02", formonly(TypeInfo::date())},
               {"prod1", "f03", formonly()},
               {"prod2", "f04", formonly()},
               {"prod3", "f05", formonly()},
               {"prod4", "f06", formonly()}},
    .records = {},
};

TEST(FormLayoutTest, PictureGivesLinesColumnsAndWidths) {
  FormLayout l = FormLayout::parse("bdsched", kParameterForm);
  struct Case {
    const char* name;
    int line, col, width;
  } cases[] = {
      {"path", 3, 36, 31},  {"begdate", 5, 36, 10}, {"enddate", 5, 52, 10}, {"prod1", 7, 36, 10},
      {"prod2", 8, 36, 10}, {"prod3", 9, 36, 10},   {"prod4", 10, 36, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormField& f = l.field(c.name);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.col, c.col);
    EXPECT_EQ(f.width, c.width);
  }
  // Ten lines down to prod4 and three blank ones after it; the last newline of the literal adds no
  // line.
  EXPECT_EQ(l.height(), 13);
  EXPECT_EQ(l.field("path").type, TypeInfo::char_(31));  // form-only: characters up to its width
  EXPECT_EQ(l.field("begdate").type, TypeInfo::date());
  // Prompts stay, fields show empty between their delimiters.
  EXPECT_EQ(l.text(5), "          Date Range              [          ] to [          ]");
}

// The declared record sr mixes bound and form-only fields, while the two derived ones split the
// fields by table. The field name is missing from sr yet stands in formonly, because derived
// records are filled from the field table and not from the declared ones.
TEST(FormLayoutTest, ScreenRecordsDeclaredPerTableAndFormonly) {
  FormLayout l = FormLayout::parse("entry", testing::kEntryForm);
  auto names = [&](std::string_view record) {
    std::vector<std::string> out;
    for (int i : l.record(record)) out.push_back(l.fields()[size_t(i)].def.name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("sr"), (V{"path", "begdate", "enddate", "code", "pump", "price"}));
  EXPECT_EQ(names("rs_pump"), (V{"pump", "price"}));
  EXPECT_EQ(names("formonly"), (V{"path", "begdate", "enddate", "code", "name"}));
  EXPECT_TRUE(l.record("inv_header").empty());
  // A table prefix must agree with the field's binding: pump belongs to rs_pump, so asking for it
  // under formonly finds nothing.
  EXPECT_EQ(l.index_of("rs_pump.pump"), l.index_of("pump"));
  EXPECT_EQ(l.index_of("formonly.pump"), -1);
}

// Each case gives a piece of the message it expects, so a definition refused for some other reason
// fails the test too. The trap has to stay in scope while parse runs, since the refusals are
// caught as exceptions.
TEST(FormLayoutTest, FaultyDefinitionsAreRefused) {
  FaultTrap trap;
  struct Case {
    const char* picture;
    std::vector<FieldDef> fields;
    std::vector<ScreenRecord> records;
    const char* says;
  } cases[] = {
      {"[a  ]", {{"x", "b", formonly()}}, {}, "tag b of field x is not in the picture"},
      {"[a  ] [b ]", {{"x", "a", formonly()}}, {}, "tag b of the picture has no field"},
      {"[a  ] [a ]", {{"x", "a", formonly()}}, {}, "tag a stands twice"},
      {"[a  ] [b ]",
       {{"x", "a", formonly()}, {"x", "b", formonly()}},
       {},
       "field x is listed twice"},
      {"[a  ]", {{"x", "a", formonly()}}, {{"sr", {"y"}}}, "names field y"},
      {"[a  ", {{"x", "a", formonly()}}, {}, "without its"},
      {"[   ]", {}, {}, "has no tag"},
      {"\t[a ]", {{"x", "a", formonly()}}, {}, "tab"},
      {"[a ]", {{"x", "a", column("pump", TypeInfo::smallint())}}, {}, "no table.column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    try {
      FormLayout::parse("bad", FormDef{c.picture, c.fields, c.records});
      // Reached only when parse returns, that is, when it took the faulty definition. The failure
      // is recorded and the loop goes on to the next case.
      ADD_FAILURE() << "accepted";
    } catch (const FaultException& e) {
      EXPECT_NE(e.fault.message.find(c.says), std::string::npos) << e.fault.message;
    }
  }
}

// The cases run one after another on the same form, so a value also has to cover what the case
// before left: the zero in pump replaces five asterisks. A default SmallInt shows as 0, a default
// Decimal as blanks. -32767 needs six columns and pump has five, while -1234.5 gains the decimals
// of its type and still fits the eleven of price.
TEST_F(ScreenTest, DisplayToFormatsForTheFieldAndCutsToItsWidth) {
  show_entry();
  struct Case {
    const char* field;
    std::function<void()> show;
    const char* expected;
  } cases[] = {
      {"pump", [] { display_to("pump", SmallInt(12)); }, "   12"},
      {"pump", [] { display_to("pump", SmallInt(-32767)); }, "*****"},
      {"pump", [] { display_to("pump", SmallInt()); }, "    0"},
      {"price", [] { display_to("price", Decimal<8, 4>(Number::from_parts(32990, 4))); },
       "     3.2990"},
      {"price", [] { display_to("price", Decimal<8, 4>(Number::from_parts(-12345, 1))); },
       " -1234.5000"},
      {"price", [] { display_to("price", Decimal<8, 4>()); }, "           "},
      {"price", [] { display_to("price", "not a price"); }, "***********"},
      {"name", [] { display_to("name", Char<40>("Fuel Oil Terminal of Central Michigan")); },
       "Fuel Oil Terminal of"},
      {"path", [] { display_to("path", SmallInt(12)); }, "12             "},
      {"begdate", [] { display_to("begdate", Date::mdy(12, 1, 2026)); }, "12/01/2026"},
      {"code", [] { display_to("code", "b05"); }, "b05       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The display calls are held in functions so that they run here, with the form already shown,
    // and not while the table is built.
    c.show();
    refresh();
    EXPECT_EQ(shown(c.field), c.expected);
  }
  CursorPos name = at("name");
  // The field is 20 wide, so its brackets stand one column before it and 20 columns after its
  // start. The long name must not run over them, and reverse video covers the 20 positions but not
  // the bracket before them.
  EXPECT_EQ(vt.text(name.line, name.col - 1, 1), "[");
  EXPECT_EQ(vt.text(name.line, name.col + 20, 1), "]");
  EXPECT_TRUE(vt.reverse(name.line, name.col));
  EXPECT_TRUE(vt.reverse(name.line, name.col + 19));
  EXPECT_FALSE(vt.reverse(name.line, name.col - 1));
  EXPECT_FALSE(vt.reverse(at("code").line, at("code").col));
  // The cut text is what the field now holds; the rest of the name is not kept for scrolling.
  EXPECT_EQ(field_text("name"), "Fuel Oil Terminal of");
}

// The second text is shorter than the first, so the old tail must go. The date written further
// right on the same line must in turn leave the title alone.
TEST_F(ScreenTest, DisplayAtClearsTheRestOfTheLineAndClearFormBlanksFields) {
  show_entry();
  display_at("Pump Maintenance and a long tail", 1, 1);
  display_at("Pump Maintenance", 1, 1);
  display_at("12/18/2026", 1, 71);
  display_to("code", "B20");
  display_to("name", "Clear B20");
  clear_form();
  refresh();
  // The title has 16 characters and 54 blanks follow, which puts the date in column 71.
  EXPECT_EQ(vt.line(1), "Pump Maintenance" + std::string(54, ' ') + "12/18/2026");
  EXPECT_EQ(shown("code"), std::string(10, ' '));
  EXPECT_EQ(shown("name"), std::string(20, ' '));
  // Clearing the form blanks the field's positions only; the prompt and the brackets belong to the
  // picture and stay.
  EXPECT_EQ(vt.line(at("code").line), " Code   [          ]");
}

TEST_F(ScreenTest, MessageAndErrorLines) {
  show_entry();
  message("12 rows written");
  error("No rows found");
  refresh();
  EXPECT_EQ(vt.line(22), "12 rows written");
  EXPECT_EQ(vt.line(24), "No rows found");
  EXPECT_TRUE(vt.reverse(24, 1));
  // One beep for the two calls: the error sounds it, the message does not.
  EXPECT_EQ(vt.beeps(), 1);
  sleep(2);  // the error stays up through a pause
  EXPECT_EQ(vt.line(24), "No rows found");
  EXPECT_EQ(vt.paused(), std::chrono::seconds(2));
  vt.type("x");
  read_key();  // the key clears the error line; the message stays
  refresh();
  EXPECT_EQ(vt.line(24), "");
  EXPECT_EQ(vt.line(22), "12 rows written");
}

TEST_F(ScreenTest, AnErrorLongerThanTheLineEndsOnItAndIsReadWhole) {
  show_entry();
  display_at("what the screen held", 23, 1);
  error(
      "The connection to the database was lost while saving; Find the pump to see whether it "
      "was saved");
  refresh();
  EXPECT_EQ(vt.line(23),
            "The connection to the database was lost while saving; Find the pump to see");
  EXPECT_EQ(vt.line(24), "whether it was saved");
  EXPECT_TRUE(vt.reverse(23, 1));
  EXPECT_TRUE(vt.reverse(24, 1));
  vt.type("x");
  read_key();  // the key clears both lines; what the screen held comes back
  refresh();
  EXPECT_EQ(vt.line(23), "what the screen held");
  EXPECT_EQ(vt.line(24), "");
}

TEST_F(ScreenTest, AMessageUntilTheNextKeyGoesWithThatKey) {
  show_entry();
  error("Invalid value");
  message_until_key("Pump saved");
  refresh();
  EXPECT_EQ(vt.line(22), "Pump saved");
  vt.resize(30, 90);  // not a key the user pressed
  // A resize reaches the program as input too, but it must not use up the message.
  vt.check([&] { EXPECT_EQ(vt.line(22), "Pump saved"); });
  vt.type("n");
  read_key();
  refresh();
  EXPECT_EQ(vt.line(22), "") << "gone with the key, as the error";
  EXPECT_EQ(vt.line(24), "");
  message_until_key("Pump saved");
  message("12 rows written");  // a lasting message in its place
  vt.type("x");
  read_key();
  refresh();
  EXPECT_EQ(vt.line(22), "12 rows written");
}

const FormDef kSmallForm{
    .picture = "Formula [f1   ]\nPercent [f2 ]",
    .fields = {{"pumpnum", "f1", formonly(TypeInfo::smallint())},
               {"perc", "f2", formonly(TypeInfo::smallint())}},
    .records = {},
};

// The whole screen is kept as text before the window opens, so that closing can be checked against
// every line and not just the part that was covered.
TEST_F(ScreenTest, WindowCoversTheScreenAndClosingItShowsWhatStoodUnder) {
  register_form("small", kSmallForm);
  show_entry();
  display_at("Pump Maintenance", 1, 1);
  display_to("code", "B05");
  refresh();
  const std::string before = vt.dump();

  open_window("w1", 3, 11, 8, 30);
  EXPECT_EQ(current_window_name(), "w1");
  // The form e1 is still open underneath, but the current form is that of the current window, and
  // the new one shows none.
  EXPECT_EQ(current_form(), "");
  display_at("Blend Pump Formula", 1, 1);
  // The first round leaves 7 in pumpnum; the second must find the field empty, which shows that
  // opening under the same name starts afresh.
  for (int round = 0; round < 2; ++round) {  // opened again without being closed
    open_form("f2", "small");
    display_form("f2");
    EXPECT_EQ(field_text("pumpnum"), "");
    display_to("pumpnum", SmallInt(7));
  }
  refresh();
  EXPECT_EQ(vt.text(3, 11, 18), "Blend Pump Formula");
  // Form line 4 of the window is screen line 6; column 1 of it is column 11.
  EXPECT_EQ(vt.text(6, 11, 15), "Formula [    7]");
  // The picture line takes 13 columns, and 17 blanks fill it up to the window's width of 30.
  EXPECT_EQ(vt.text(7, 11, 30), "Percent [   ]" + std::string(17, ' '));
  // Beside the window the screen is as it was.
  std::vector<std::string> lines;
  for (size_t p = 0, nl; (nl = before.find('\n', p)) != std::string::npos; p = nl + 1)
    lines.push_back(before.substr(p, nl - p));
  // The window starts in column 11, so the ten columns to its left must be unchanged.
  EXPECT_EQ(vt.line(6).substr(0, 10), lines[5].substr(0, 10));
  EXPECT_EQ(vt.line(2), lines[1]);

  close_window("w1");
  refresh();
  EXPECT_EQ(vt.dump(), before);
  EXPECT_EQ(current_form(), "e1");
  // The form underneath must also take new values again, not just look as it did.
  display_to("code", "D20");
  refresh();
  EXPECT_EQ(shown("code"), "D20       ");
}

// The failed open_form leaves no form f9 behind, because it checks the registered name before it
// adds anything; so display_form fails on f9 as well.
TEST_F(ScreenTest, UnknownNamesEndThroughTheErrorCheck) {
  show_entry();
  EXPECT_THROW(display_to("nosuch", "x"), FaultException);
  EXPECT_THROW(open_form("f9", "nosuch"), FaultException);
  EXPECT_THROW(display_form("f9"), FaultException);
  EXPECT_THROW(close_window("w9"), FaultException);
  // The new window becomes the current one and has no form of its own, so clear_form is refused
  // although e1 is still open below it.
  open_window("w1", 1, 1, 24, 80);
  EXPECT_THROW(clear_form(), FaultException);  // no form in the new window yet
}

}  // namespace
}  // namespace rt
