// The process-wide outcome codes.
#include "error/status.h"

namespace rt {

Status status = 0;
Sqlca sqlca;
int int_flag = 0;

}  // namespace rt
