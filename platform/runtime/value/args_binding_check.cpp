// Compiled by the tests, not built: rt::args() binds variables, and each
// numbered case below, a temporary handed to it, must fail to compile
// (BINDING_CASE=1, 2, ...). Without BINDING_CASE the file compiles: the
// variables' own bindings are accepted.
#include "value/record.h"

namespace {

struct Key {
  rt::SmallInt prft_ctr;
  rt::SmallInt pumpnum;
  RT_FIELDS(prft_ctr, pumpnum)
};

Key key_of(int pc, int pn) {
  Key k;
  k.prft_ctr = pc;
  k.pumpnum = pn;
  return k;
}

}  // namespace

rt::Params bindings() {
  static rt::Integer invoice(5);
  static const rt::Char<10> code("B05");
  static Key key = key_of(1, 2);
  rt::Params kept = rt::args(invoice, code, key);
#if BINDING_CASE == 1
  rt::Params p = rt::args(rt::Integer(5));  // a temporary variable
#elif BINDING_CASE == 2
  rt::Params p = rt::args(invoice, rt::Char<10>("B20"));  // one temporary among variables
#elif BINDING_CASE == 3
  rt::Params p = rt::args(key_of(1, 2));  // a record given back by a function
#elif BINDING_CASE == 4
  rt::Params p = rt::args(std::move(invoice));  // a variable handed over as an rvalue
#else
  rt::Params p = rt::args(kept, invoice);  // a list of bindings, and a variable
#endif
  return p;
}
