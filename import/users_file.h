// USERS.DAT, read by the entry builder and the SysOp's notice.
#pragma once

#include <string>

#include "import/run_context.h"
#include "runtime/record_file.h"

namespace mrl {

// USERS.DAT in DataPath as a record file, not yet open. It becomes the
// run's current file, so a failure on it is reported by its name.
RecordFile UsersFile(RunContext& run);
// Its name, made the run's current file the same way.
std::string NameUsersFile(RunContext& run);

}  // namespace mrl
