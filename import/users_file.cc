#include "import/users_file.h"

#include "bbsfiles/user_record.h"

namespace mrl {

RecordFile UsersFile(RunContext& run) {
  RunState& s = run.state;
  s.CurrentFileName = s.General.DataPath() + "USERS.DAT";
  return RecordFile(run.dos, s.CurrentFileName, run.layout->user.size);
}

}  // namespace mrl
