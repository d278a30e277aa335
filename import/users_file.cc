/*
 * Puts the USERS.DAT path into the run state's current file name; the record size comes from the
 * run's layout.
 */
#include "import/users_file.h"

#include "bbsfiles/user_record.h"

namespace mrl {

std::string NameUsersFile(RunContext& run) {
  RunState& s = run.state;
  s.CurrentFileName = s.General.DataPath() + "USERS.DAT";
  return s.CurrentFileName;
}

RecordFile UsersFile(RunContext& run) {
  return RecordFile(run.dos, NameUsersFile(run), run.layout->user.size);
}

}  // namespace mrl
