// dispmnt: maintenance of the retail-store fuel pumps.
#include "dispmnt.h"
#include "error/check.h"

int main(int argc, char** argv) try { return dispmnt::dispmnt_main(argc, argv); } catch (...) {
  rt::stop_on_exception();
}
