// The report run of bdsched as it was first written, kept as the reference
// of the differential test: the row-by-row statements (the blend check of
// every row, the carrier lookup of every wholesale row in each report, the
// customer lookup of every sale) and each report selecting its own retail
// purchases and sales when it is finished. Only the order of the rows of
// one delivery is the program's present one, so that both give the same
// bytes.
//
// Nothing here is shared with the program but the runtime and the site
// library: its statements, records and reports are copies, so that a change
// to the program cannot change the reference with it.
#pragma once

#include <string>

#include "bdsched/bdsched.h"

namespace bdsched::reference {

// What the driver does once the parameters are in: the company row, the
// wholesale purchases that pass the blend check, both reports, and the row
// count that would go to the output menu. The state file goes to
// `state_path`, the printed schedule to `printed_path`.
long report_run(const RecParm& parm, const std::string& state_path,
                const std::string& printed_path);

}  // namespace bdsched::reference
