// dispmnt: maintenance of the retail-store fuel pumps.
#include "dispmnt.h"

int main(int argc, char** argv) {
  return dispmnt::dispmnt_main(argc, argv);
}
