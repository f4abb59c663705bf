// The parameter screen of bdsched: the form's layout, and the entry as the
// clerk meets it (upshift, autonext, the wrap from the last code back to the
// path, a date refused, the default path, the interrupt key).
#include <gtest/gtest.h>

#include "bdsched/bdsched.h"
#include "bdsched/bdsched_fixture.h"
#include "screen/form.h"
#include "screen/keys.h"

namespace bdsched::testing {
namespace {

constexpr const char* kProductComment =
    "Enter your product code for this Michigan Bio Diesel product";

TEST(ParameterForm, FieldsPromptsAndAttributes) {
  rt::FaultTrap trap;
  register_bdsched_form();
  const rt::FormLayout& form = rt::form_layout("bdsched");
  EXPECT_EQ(form.height(), 13);
  EXPECT_EQ(form.width(), 68);

  struct Field {
    const char* name;
    int line, col, width;
    rt::Kind kind;
    const char* comment;
    bool autonext, upshift;
  } fields[] = {
      {"path", 3, 36, 31, rt::Kind::Char, "Default = $HOME/blender", false, false},
      {"begdate", 5, 36, 10, rt::Kind::Date, "Enter the starting date range", true, false},
      {"enddate", 5, 52, 10, rt::Kind::Date, "Enter the ending date range", true, false},
      {"prod1", 7, 36, 10, rt::Kind::Char, kProductComment, false, true},
      {"prod2", 8, 36, 10, rt::Kind::Char, kProductComment, false, true},
      {"prod3", 9, 36, 10, rt::Kind::Char, kProductComment, false, true},
      {"prod4", 10, 36, 10, rt::Kind::Char, kProductComment, false, true},
  };
  ASSERT_EQ(form.fields().size(), std::size(fields));
  for (size_t i = 0; i < std::size(fields); ++i) {
    const Field& e = fields[i];
    const rt::FormField& f = form.fields()[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(f.def.name, e.name) << "the fields in the order of the input";
    EXPECT_EQ(f.table, "formonly");
    EXPECT_EQ(f.line, e.line);
    EXPECT_EQ(f.col, e.col);
    EXPECT_EQ(f.width, e.width);
    EXPECT_EQ(f.type.kind, e.kind);
    EXPECT_EQ(f.def.comment, e.comment);
    EXPECT_EQ(f.def.autonext, e.autonext);
    EXPECT_EQ(f.def.upshift, e.upshift);
    EXPECT_FALSE(f.def.reverse);
    const std::string& text = form.text(e.line);
    EXPECT_EQ(text.substr(size_t(e.col - 2), 1), "[");
    EXPECT_EQ(text.substr(size_t(e.col + e.width - 1), 1), "]");
  }

  struct Prompt {
    int line, col;
    const char* text;
  } prompts[] = {
      {3, 11, "Ascii file path"},
      {5, 11, "Date Range"},
      {5, 48, "to"},
      {7, 11, "Clear Bio B05 Prod Code"},
      {8, 11, "Clear Bio B20 Prod Code"},
      {9, 11, "Dyed Bio D05 Prod Code"},
      {10, 11, "Dyed Bio D20 Prod Code"},
  };
  for (const Prompt& p : prompts) {
    SCOPED_TRACE(p.text);
    const std::string& text = form.text(p.line);
    EXPECT_EQ(text.substr(size_t(p.col - 1), std::string(p.text).size()), p.text);
    EXPECT_EQ(text.substr(size_t(p.col - 2), 1), " ") << "the prompt starts in its column";
  }
}

using ParameterScreen = BdschedTest;

TEST_P(ParameterScreen, EntryAsTheClerkTypesIt) {
  const int top = rt::options().form_line;  // form line 1 on the screen
  vt.check([&] {
    EXPECT_NE(vt.line(1).find("Michigan Blender Report"), std::string::npos) << vt.dump();
    EXPECT_NE(vt.line(2).find("ESC: Accept"), std::string::npos) << vt.dump();
    EXPECT_EQ(vt.line(23), "Default = $HOME/blender");
    EXPECT_EQ(vt.cursor().line, top + 2);
    EXPECT_EQ(vt.cursor().col, 36);
  });
  vt.type("state.txt");
  vt.press(rt::key::Return);
  // Ten characters fill a date field, and the cursor moves on by itself.
  vt.type("11/01/2026");
  vt.check([&] { EXPECT_EQ(vt.line(23), "Enter the ending date range"); });
  vt.type("13/45/2026");
  vt.check([&] {
    EXPECT_EQ(vt.line(24), "Invalid date: enter it as mm/dd/yyyy");
    EXPECT_EQ(vt.line(23), "Enter the ending date range") << "the cursor stays in the field";
  });
  vt.press(rt::key::Home);
  vt.type("11/30/2026");
  vt.check([&] { EXPECT_EQ(vt.line(23), kProductComment); });
  vt.type("b05x");
  vt.check([&] { EXPECT_EQ(vt.text(top + 6, 36, 10), "B05X      "); });
  vt.press(rt::key::Return);
  vt.type("b20");
  vt.press(rt::key::Return);
  vt.type("d05");
  vt.press(rt::key::Return);
  vt.type("d20");
  // Return in the last code goes round to the path; it does not end the entry.
  vt.press(rt::key::Return);
  vt.check([&] {
    EXPECT_EQ(vt.line(23), "Default = $HOME/blender");
    EXPECT_EQ(vt.cursor().line, top + 2);
  });
  vt.press(rt::key::Accept);

  Outputs out = run_queued();
  EXPECT_EQ(mv_rec_parm.path.clipped(), "state.txt");
  EXPECT_EQ(mv_rec_parm.begdate.to_text(), "11/01/2026");
  EXPECT_EQ(mv_rec_parm.enddate.to_text(), "11/30/2026");
  EXPECT_EQ(mv_rec_parm.prod1.clipped(), "B05X");
  EXPECT_EQ(mv_rec_parm.prod2.clipped(), "B20");
  EXPECT_EQ(mv_rec_parm.prod3.clipped(), "D05");
  EXPECT_EQ(mv_rec_parm.prod4.clipped(), "D20");
  EXPECT_TRUE(out.handed_over);
  EXPECT_TRUE(file_exists(db.dir() + "/state.txt"));
}

// Every field left empty: the state file goes to $HOME/blender, and with no
// dates and no codes nothing is selected, so it holds the zero-activity
// record alone, its dates blank.
TEST_P(ParameterScreen, EmptyScreenFilesTheZeroRecordInHomeBlender) {
  Outputs out = run({});
  EXPECT_EQ(mv_rec_parm.path.clipped(), db.dir() + "/blender");
  expect_state_file(lines_of(db.dir() + "/blender"),
                    {"MI*A*O*BL*        *1*000**382719034*BLN-004417**382719034****        "
                     "****************"
                     "*0**20270105000000"});
  EXPECT_EQ(out.rows, 0);
  ASSERT_GE(out.printed.size(), 5u);
  EXPECT_EQ(out.printed[4], at({{1, "Company Name: Lakeshore Fuel Co"},
                                {60, "FEIN: 38-2719034     "},
                                {100, "License: BLN-004417     "},
                                {154, "Report Period:        "}}));
}

// With HOME not set the default path would be /blender, in the root folder:
// the entry says so and goes on in the path, where a typed path runs.
TEST_P(ParameterScreen, NoHomeNoDefaultPath) {
  ::unsetenv("HOME");  // the fixture sets it back
  // Without HOME the archive of filings is where the site's setting says.
  ::setenv("FILING_ARCHIVE", (db.dir() + "/filings").c_str(), 1);
  vt.type("");
  vt.press(rt::key::Accept);
  vt.check([&] {
    EXPECT_EQ(vt.line(24),
              "HOME is not set, so the state file has no default ($HOME/blender): enter a path");
    EXPECT_EQ(vt.line(23), "Default = $HOME/blender") << "the cursor is in the path";
  });
  vt.type("state.txt");
  vt.press(rt::key::Accept);
  Outputs out = run_queued();
  EXPECT_TRUE(out.handed_over);
  EXPECT_EQ(mv_rec_parm.path.clipped(), "state.txt");
  EXPECT_TRUE(file_exists(db.dir() + "/state.txt"));
  EXPECT_FALSE(file_exists("/blender"));
  EXPECT_TRUE(file_exists(db.dir() + "/filings/0000-00-O-1")) << "a period of no dates";
}

// Without HOME nor FILING_ARCHIVE there is no archive to keep the filing
// in: the run stops before it touches the state file, and says why.
TEST_P(ParameterScreen, NoArchiveNoRun) {
  ::unsetenv("HOME");  // the fixture sets it back
  type_parameters({"state.txt", "11/01/2026", "11/30/2026", "B05", "B20", "D05", "D20"});
  vt.check([&] {
    EXPECT_EQ(vt.line(24),
              "Nothing was written: no archive folder: neither FILING_ARCHIVE nor HOME is set");
    EXPECT_EQ(vt.line(22), "Press a key to end the run");
  });
  vt.press(rt::key::Return);
  Outputs out = run_queued();
  EXPECT_FALSE(out.handed_over);
  EXPECT_FALSE(file_exists(db.dir() + "/state.txt"));
  rt::Integer rows;
  rt::select_one("SELECT COUNT(*) FROM bd_filing", {}, rt::into(rows));
  EXPECT_EQ(rows.get(), 0);
}

TEST_P(ParameterScreen, InterruptEndsTheRunWithNothingWritten) {
  vt.type("never.txt");
  vt.press(rt::key::Return);
  vt.type("11/01/2026");
  vt.press(rt::key::Interrupt);
  Outputs out = run_queued();
  EXPECT_FALSE(out.handed_over) << "the output menu is not called";
  EXPECT_FALSE(file_exists(db.dir() + "/never.txt"));
  EXPECT_FALSE(file_exists(db.dir() + "/blender"));
  EXPECT_EQ(rt::int_flag, 0) << "the driver sets int_flag back";
  EXPECT_TRUE(mv_co_company_name.con_name.is_null()) << "the company row is not read";
}

INSTANTIATE_TEST_SUITE_P(Backends, ParameterScreen, ::testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

}  // namespace
}  // namespace bdsched::testing
