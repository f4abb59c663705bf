// The fixture of the screen tests: a virtual terminal in place of ncurses,
// faults thrown instead of ending the test, and an entry form like the
// parameter screens the programs use.
#pragma once

#include <gtest/gtest.h>

#include "error/check.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "value/record.h"

namespace rt::testing {

inline const FormDef kEntryForm{
    .picture = R"(
 Path   [f00            ]
 From   [f01       ] to [f02       ]
 Code   [f03       ]
 Pump   [f04  ]  Price [f05        ]
 Name   [f06                 ]
)",
    .fields =
        {
            {.name = "path",
             .tag = "f00",
             .type = formonly(),
             .comment = "Default = $HOME/blender"},
            {.name = "begdate",
             .tag = "f01",
             .type = formonly(TypeInfo::date()),
             .comment = "Enter the starting date range",
             .autonext = true},
            {.name = "enddate",
             .tag = "f02",
             .type = formonly(TypeInfo::date()),
             .comment = "Enter the ending date range",
             .autonext = true},
            {.name = "code",
             .tag = "f03",
             .type = formonly(),
             .comment = "Enter your product code",
             .upshift = true},
            {.name = "pump",
             .tag = "f04",
             .type = column("rs_pump.rspf_pumpnum", TypeInfo::smallint()),
             .comment = "Enter a pump number"},
            {.name = "price",
             .tag = "f05",
             .type = column("rs_pump.rspf_last_price", TypeInfo::decimal(8, 4))},
            {.name = "name", .tag = "f06", .type = formonly(), .reverse = true},
        },
    .records = {{"sr", {"path", "begdate", "enddate", "code", "pump", "price"}}},
};

struct Entry {
  Char<50> path;
  Date begdate;
  Date enddate;
  Char<10> code;
  SmallInt pump;
  Decimal<8, 4> price;
  RT_FIELDS(path, begdate, enddate, code, pump, price)
};

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() {
    defer_interrupt();
    register_form("entry", kEntryForm);
  }

  // Opens the entry form as "e1" and shows it on the screen.
  void show_entry() {
    open_form("e1", "entry");
    display_form("e1");
  }

  // Where a field of the entry form stands on the screen (form shown on the
  // screen itself, from the form line).
  static CursorPos at(std::string_view field) {
    const FormField& f = form_layout("entry").field(field);
    return CursorPos{options().form_line + f.line - 1, f.col};
  }
  // What a field shows on the screen, drawn afresh.
  std::string shown(std::string_view field) const {
    refresh();
    const FormField& f = form_layout("entry").field(field);
    CursorPos p = at(field);
    return vt.text(p.line, p.col, f.width);
  }
  // The field that holds the cursor, by the cursor's place on the screen.
  std::string cursor_field() const {
    for (const FormField& f : form_layout("entry").fields()) {
      CursorPos p = at(f.def.name);
      if (vt.cursor().line == p.line && vt.cursor().col >= p.col &&
          vt.cursor().col < p.col + f.width)
        return f.def.name;
    }
    return "(none)";
  }

  VirtualTerminal vt;
  ScreenSession session{vt};
  FaultTrap trap;
};

}  // namespace rt::testing
