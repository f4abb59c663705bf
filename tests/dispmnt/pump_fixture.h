// The fixture of the pump maintenance tests: a test database built from the
// real schema with a few pumps of two stores, the virtual terminal, the
// program's start-up, and helpers that read the screen and the table.
//
// The stores: 1 "North Store" with pumps 1 to 5 (pump 4 blends B20 from
// pumps 2 and 3; pump 5 sells a product that has no header), 2 with a name
// longer than its field and no pumps, 3 with pump 1 but no profit center
// row.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "dispmnt.h"
#include "error/check.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "sql/sql.h"
#include "support/test_database.h"

namespace dispmnt::testing {

inline constexpr std::string_view kRows = R"(
INSERT INTO sys_prft_ctr (prft_ctr, prft_name, prft_zip_code) VALUES
  (1, 'North Store', '49503'),
  (2, 'Cadillac Truck Stop and Convenience Mart', '49601');
INSERT INTO rs_pumpcls (rspc_class, rspc_desc) VALUES
  ('GAS', 'Gasoline Dispenser'),
  ('DSL', 'Diesel Dispenser'),
  ('BLEND', 'Blender Dispenser Mixing at the Nozzle');
INSERT INTO inv_header (ivh_link, ivh_product, ivh_desc, ivh_prodtcl) VALUES
  (101, 'ULSD', 'Ultra Low Sulfur Diesel #2 Clear', 'CLEAR'),
  (103, 'B100', 'Biodiesel B100 Clear', 'BIOC'),
  (112, 'B20', 'B20 Biodiesel Blend with Clear ULSD', 'CLEAR'),
  (121, 'UNL87', 'Unleaded Gasoline 87 Octane E10', 'GAS'),
  (122, 'PREM91', 'Premium Gasoline 91 Octane E10', 'GAS');
INSERT INTO tx_use_g (tu_use_g, tu_prodtcl, tu_description) VALUES
  ('RETAIL', 'GAS', 'Retail Gasoline Sales'),
  ('HIGHWAY', 'CLEAR', 'Highway Use Diesel, Fully Taxed'),
  ('HIGHWAY', 'BIOC', 'Highway Use Biodiesel, Fully Taxed'),
  ('OFFROAD', 'DYED', 'Off-Road Dyed Fuel');
INSERT INTO fm_tank (tk_prft_ctr, tk_num, tk_prodlnk) VALUES
  (1, 'T1', 121), (1, 'T2', 101), (1, 'T3', 103), (1, 'T4', 122), (3, 'T1', 121);
INSERT INTO inv_master (invt_prft_ctr, invt_prodlnk) VALUES
  (1, 121), (1, 101), (1, 103), (1, 112), (3, 121);
INSERT INTO rs_pump VALUES
  (1, 1, 1, 'Gilbarco', 'Encore', '001', 'GAL', 1.00, 'GAS', 3.1990, 'SN-11', 121, 'T1',
   'RETAIL', 1000.50, 3000.75, 900.25, 2900.10, 3.1990, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 2, 1, 'Wayne', 'Ovation', '010', 'GAL', 1.00, 'DSL', 3.8490, 'SN-12', 101, 'T2',
   'HIGHWAY', 5000.00, 19000.00, 4800.00, 18500.00, 3.8490, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 3, 1, 'Wayne', 'Ovation', '020', 'GAL', 1.00, 'DSL', 4.1990, 'SN-13', 103, 'T3',
   'HIGHWAY', 50.00, 210.00, 40.00, 95.50, 4.1990, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 4, 2, 'Wayne', 'Blender', '012', 'GAL', 1.00, 'BLEND', 3.8990, 'SN-14', 112, NULL,
   'HIGHWAY', 700.00, 2700.00, 650.00, 2600.00, 3.8990, 'Y',
   2, 1, 80, 3, 1, 20, NULL, NULL, 0),
  (1, 5, 1, 'Wayne', 'Ovation', '030', 'GAL', 1.00, 'GAS', 3.0000, 'SN-15', 999, 'T1',
   'RETAIL', 1.00, 1.00, 1.00, 1.00, 3.0000, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 1, 1, 'Tokheim', 'Premier', '001', 'GAL', 1.00, 'GAS', 3.2290, 'SN-31', 121, 'T1',
   'RETAIL', 10.00, 30.00, 8.00, 25.00, 3.2290, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)
)";

class PumpTest : public ::testing::TestWithParam<testdb::Backend> {
 protected:
  // `demo`: the demo month's stores and pumps instead of the fixture's;
  // `server`: for PostgreSQL, the server to make the database on (a
  // PrivateServer's) instead of the shared one.
  explicit PumpTest(bool demo = false, std::string server = "")
      : db(GetParam(), demo ? testdb::Contents::Demo : testdb::Contents::Schema,
           std::move(server)) {
    if (!demo) db.exec(kRows);
    prepare_run(DUNMARIS_SOURCE_DIR "/src/dispmnt/help.hlp");
  }

  // The main form on the screen, as pump_maint puts it up.
  static void show_main_form() {
    register_forms();
    rt::open_form("f1", "dispmnt");
    rt::display_form("f1");
  }

  // The script: each word a key name ("Escape", "C-c", "F4", "n"), any other
  // word typed as it stands ("UNL87"); "Return" after each word of `values`.
  void play(std::string_view script) {
    std::istringstream words{std::string(script)};
    std::string w;
    while (words >> w) {
      if (auto k = rt::parse_key(w); k && (w.size() == 1 || !k->is_printable()))
        vt.press(*k);
      else
        vt.type(w);
    }
  }

  // What a field shows, trailing blanks cut; the form is on the screen or in
  // a window at line 1, column 1, drawn afresh.
  std::string shown(std::string_view field, std::string_view form = "dispmnt") const {
    rt::refresh();
    const rt::FormField& f = rt::form_layout(form).field(field);
    return rt::rtrim_blanks(vt.text(rt::options().form_line + f.line - 1, f.col, f.width));
  }
  // The field of `form` that holds the cursor.
  std::string cursor_field(std::string_view form = "dispmnt") const {
    for (const rt::FormField& f : rt::form_layout(form).fields()) {
      int line = rt::options().form_line + f.line - 1;
      if (vt.cursor().line == line && vt.cursor().col >= f.col && vt.cursor().col < f.col + f.width)
        return f.def.name;
    }
    return "(none)";
  }
  std::string error_line() const {
    rt::refresh();
    return vt.line(24);
  }
  // An error as the clerk reads it: one too long for the error line takes
  // the line above as well.
  std::string error_shown() const {
    rt::refresh();
    return vt.reverse(23, 1) ? vt.line(23) + " " + vt.line(24) : vt.line(24);
  }

  // The stored pump, read from the table.
  static std::optional<RsPump> stored(int pc, int pn) {
    RsPump r;
    const rt::SmallInt prft_ctr(pc), pumpnum(pn);
    rt::select_one("SELECT * FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=?",
                   rt::args(prft_ctr, pumpnum), rt::into(r));
    if (rt::sqlca.sqlcode == rt::kNotFound) return std::nullopt;
    return r;
  }
  static int pump_count() {
    rt::Integer n;
    rt::select_one("SELECT count(*) FROM rs_pump", {}, rt::into(n));
    return int(n.get());
  }
  static int history_count() {
    rt::Integer n;
    rt::select_one("SELECT count(*) FROM rs_pump_audit", {}, rt::into(n));
    return int(n.get());
  }
  // Every column as text, "NULL" for NULL, for comparing whole rows.
  static std::string row_text(const RsPump& r) {
    std::string out;
    const auto names = rt::field_names<RsPump>();
    auto values = rt::args(r);
    for (size_t i = 0; i < values.size(); ++i)
      out += names[i] + "=" + (values[i]->is_null() ? "NULL" : values[i]->to_text()) + " ";
    return out;
  }
  // "pc/pn" of the current pump.
  static std::string key_of(const RsPump& r) {
    return r.rspf_prft_ctr.to_text() + "/" + r.rspf_pumpnum.to_text();
  }

  testdb::TestDatabase db;
  rt::VirtualTerminal vt;
  rt::ScreenSession session{vt};
  rt::FaultTrap trap;
};

}  // namespace dispmnt::testing
