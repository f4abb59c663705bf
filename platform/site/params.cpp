// Site routines on data: site parameters and customer names.
#include "site/site.h"
#include "sql/sql.h"

namespace site {

rt::Char<80> get_param(const rt::Integer& number) {
  rt::Char<80> value;
  rt::select_one("SELECT param_value FROM sys_param WHERE param_num=?", rt::args(number),
                 rt::into(value));
  return value;
}

// A company that is not blank wins over both names. Clipping drops the padding before the names
// are joined, and two full names with the space between them make 30 + 1 + 30 = 61 characters,
// which fits in 80.
rt::Char<80> set_cust_name(const rt::Char<30>& name, const rt::Char<30>& first_name,
                           const rt::Char<30>& company) {
  if (!company.is_blank()) return rt::Char<80>(company.clipped());
  std::string first = first_name.clipped(), last = name.clipped();
  // With one name blank the other is returned alone, so no stray space is added.
  if (first.empty()) return rt::Char<80>(last);
  if (last.empty()) return rt::Char<80>(first);
  return rt::Char<80>(first + " " + last);
}

}  // namespace site
