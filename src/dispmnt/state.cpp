// The module state of the pump maintenance: the current pump, its product
// code and tax class, and whether a query is active.
#include "dispmnt.h"

namespace dispmnt {

RsPump mv_rs_pump;
rt::Char<16> mv_product;
rt::Char<5> mv_tax_class;
rt::SmallInt mv_queried;
RsPump mv_rs_pump_read;
rt::SmallInt mv_pump_gone;

void init_module() {
  // The record's own initial values: CHAR and DECIMAL fields NULL, SMALLINT
  // and INTEGER fields 0.
  mv_rs_pump = RsPump{};
  mv_product.set_null();
  mv_tax_class.set_null();
  mv_queried = 0;
  mv_rs_pump_read = RsPump{};
  mv_pump_gone = 0;
  forget_query();
}

}  // namespace dispmnt
