// The blend formula of a pump that blends at the nozzle: up to three source
// pumps of the same profit center with their shares in whole percent, which
// must add up to 100, entered in window w1 on form f2.
#include "dispmnt.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace dispmnt {

bool input_blend() {
  RsPump& p = mv_rs_pump;
  rt::open_window("w1", 1, 1, 24, 80);
  rt::open_form("f2", "dispmnt2");
  rt::display_form("f2");
  site::banner("Blend Pump Formula", 80);
  display_desc("rspf_prft_ctr");
  display_desc("blend_prod1");
  display_desc("blend_prod2");
  display_desc("blend_prod3");
  rt::display_to("rspf_prft_ctr", p.rspf_prft_ctr);
  rt::display_to("rspf_pumpnum", p.rspf_pumpnum);

  rt::int_flag = 0;
  rt::Input in(rt::into(p.rspf_blnd_pumpnum1, p.rspf_blnd_perc1, p.rspf_blnd_pumpnum2,
                        p.rspf_blnd_perc2, p.rspf_blnd_pumpnum3, p.rspf_blnd_perc3),
               "rs_pump", rt::WithoutDefaults);
  // The window covers the main screen's key line: it shows its own.
  in.before_input([](rt::InputCtl&) { site::active_keys("ac"); });

  struct Source {
    const char* field;
    const char* desc;
    rt::SmallInt& pumpnum;
    rt::SmallInt& perc;
  } const sources[] = {
      {"rspf_blnd_pumpnum1", "blend_prod1", p.rspf_blnd_pumpnum1, p.rspf_blnd_perc1},
      {"rspf_blnd_pumpnum2", "blend_prod2", p.rspf_blnd_pumpnum2, p.rspf_blnd_perc2},
      {"rspf_blnd_pumpnum3", "blend_prod3", p.rspf_blnd_pumpnum3, p.rspf_blnd_perc3},
  };
  for (const Source& s : sources) {
    in.after_field(s.field, [&s](rt::InputCtl& ctl) {
      display_desc(s.desc);
      if (rt::sqlca.sqlcode == rt::kNotFound && !s.pumpnum.is_null()) {
        rt::error("Invalid value");
        return ctl.go_to(s.field);
      }
      // No source pump, no share of it (the share on the screen stays).
      if (s.pumpnum.is_null()) s.perc.set_null();
    });
  }

  in.after_input([&](rt::InputCtl& ctl) {
    if (rt::int_flag) return ctl.exit_input();
    for (rt::SmallInt* perc : {&p.rspf_blnd_perc1, &p.rspf_blnd_perc2, &p.rspf_blnd_perc3})
      if (perc->is_null()) *perc = 0;
    int lv_total = p.rspf_blnd_perc1.get() + p.rspf_blnd_perc2.get() + p.rspf_blnd_perc3.get();
    if (lv_total != 100) {
      rt::error("Percentages to not add up to 100%");
      return ctl.go_to("rspf_blnd_perc1");
    }
  });

  in.run();
  rt::close_window("w1");
  if (rt::int_flag) {
    rt::int_flag = 0;
    return false;
  }
  return true;
}

}  // namespace dispmnt
