// The pump history, table rs_pump_audit: the rows the pump maintenance
// writes beside each add, change and delete of a pump, naming who made it
// (the database user and the operating-system user running the program),
// the pump, and for a change each column that took a new value, with the
// value before and after. The time is the database's own (the column's
// default). The callers write them in the transaction of the write itself
// and test each outcome.
#include <string>
#include <string_view>

#include "dispmnt.h"
#include "site/site.h"
#include "sql/sql.h"

namespace dispmnt {
namespace {

constexpr std::string_view kInsert =
    "INSERT INTO rs_pump_audit (rspa_db_user, rspa_os_user, rspa_prft_ctr, rspa_pumpnum, "
    "rspa_action, rspa_column, rspa_old_value, rspa_new_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// A value as the history keeps it: its text without trailing blanks, NULL
// for NULL.
rt::Char<30> as_text(const rt::Value& v) {
  rt::Char<30> t;
  if (!v.is_null()) t = rt::rtrim_blanks(v.to_text());
  return t;
}

rt::Status history_row(const RsPump& pump, std::string_view action, const rt::Char<18>& column,
                       const rt::Char<30>& old_value, const rt::Char<30>& new_value) {
  rt::Char<63> db_user;
  if (std::string u = rt::database_user(); !u.empty()) db_user = u;
  rt::Char<6> what = action;
  return rt::try_execute(kInsert, rt::args(db_user, site::os_user(), pump.rspf_prft_ctr,
                                           pump.rspf_pumpnum, what, column, old_value, new_value));
}

}  // namespace

rt::Status audit_add(const RsPump& pump) {
  return history_row(pump, "add", {}, {}, {});
}

rt::Status audit_change(const RsPump& before, const RsPump& after) {
  const auto names = rt::field_names<RsPump>();
  const rt::Params old_values = rt::args(before), new_values = rt::args(after);
  for (size_t i = 0; i < names.size(); ++i) {
    rt::Char<30> o = as_text(*old_values[i]), n = as_text(*new_values[i]);
    if (o.is_null() == n.is_null() && o.clipped() == n.clipped()) continue;
    if (rt::Status s = history_row(after, "change", rt::Char<18>(names[i]), o, n); s < 0) return s;
  }
  return 0;
}

rt::Status audit_delete(const RsPump& pump) {
  return history_row(pump, "delete", {}, {}, {});
}

}  // namespace dispmnt
