// The descriptions shown beside a pump's codes: profit center, pump class,
// product, tax use group and the products of the three blend source pumps,
// each read from the table the code refers to.
#include <string_view>

#include "dispmnt.h"
#include "screen/form.h"
#include "sql/sql.h"

namespace dispmnt {
namespace {

// The source pump of a blend is another pump of the blend pump's own profit
// center; its description is that of the product it dispenses.
constexpr std::string_view kBlendProduct =
    "SELECT ivh_desc  FROM inv_header,rs_pump WHERE inv_header.ivh_link=rs_pump.rspf_prodlnk AND "
    "rs_pump.rspf_pumpnum=?  AND rs_pump.rspf_prft_ctr=? ";

struct Lookup {
  std::string_view key;
  std::string_view select;
  rt::Params params;
  rt::Targets extra;  // read besides the description
  std::string_view field;
};

}  // namespace

void display_desc(std::string_view lv_col) {
  rt::Char<80> lv_desc;  // NULL
  RsPump& p = mv_rs_pump;
  Lookup lookups[] = {
      {"rspf_prft_ctr",
       "SELECT prft_name  FROM sys_prft_ctr WHERE prft_ctr=? ",
       rt::args(p.rspf_prft_ctr),
       {},
       "prft_name"},
      {"rspf_class",
       "SELECT rspc_desc  FROM rs_pumpcls WHERE rspc_class=? ",
       rt::args(p.rspf_class),
       {},
       "pump_class_desc"},
      // The only lookup with effects: the pump takes the product's link and
      // the module the product's tax class, for the use group lookup.
      {"ivh_product",
       "SELECT ivh_desc,   ivh_link,   ivh_prodtcl  FROM inv_header WHERE ivh_product=? ",
       rt::args(mv_product), rt::into(p.rspf_prodlnk, mv_tax_class), "prod_desc"},
      {"rspf_use_g",
       "SELECT tu_description  FROM tx_use_g WHERE tu_use_g=? AND tu_prodtcl=? ",
       rt::args(p.rspf_use_g, mv_tax_class),
       {},
       "tu_description"},
      {"blend_prod1",
       kBlendProduct,
       rt::args(p.rspf_blnd_pumpnum1, p.rspf_prft_ctr),
       {},
       "product1_desc"},
      {"blend_prod2",
       kBlendProduct,
       rt::args(p.rspf_blnd_pumpnum2, p.rspf_prft_ctr),
       {},
       "product2_desc"},
      {"blend_prod3",
       kBlendProduct,
       rt::args(p.rspf_blnd_pumpnum3, p.rspf_prft_ctr),
       {},
       "product3_desc"},
  };
  for (Lookup& l : lookups) {
    if (l.key != lv_col) continue;
    // Several rows for one code is an error like any other: the program
    // stops rather than show one of them at random.
    rt::select_one(l.select, l.params, rt::into(lv_desc, l.extra));
    if (rt::sqlca.sqlcode == rt::kNotFound) lv_desc.set_null();
    rt::display_to(l.field, lv_desc);
    return;
  }
}

}  // namespace dispmnt
