/*
 * Forms the summary line and the work directory's name, and fits the run state to a record layout.
 */
#include "import/run_state.h"

namespace mrl {
namespace {

constexpr size_t kWorkDirectoryMax = 40;

}  // namespace

std::string RunSummary(const RunState& state) {
  return std::to_string(state.UploadedCount) + " file(s) uploaded and " +
         std::to_string(state.DuplicateCount) + " duplicate(s).";
}

std::string WorkDirectoryFrom(const std::string& temp_path) {
  std::string work = temp_path.empty() ? std::string() : temp_path.substr(0, temp_path.size() - 1);
  work += "1\\";
  // The cut comes last: a path of 40 characters becomes 39 + 2 = 41, then 40.
  if (work.size() > kWorkDirectoryMax) work.resize(kWorkDirectoryMax);
  return work;
}

// Replaces the four records, so it must run before anything is read into them.
void RunState::UseLayout(const Layout& layout) {
  General = GeneralRecord(layout);
  Area = FileAreaRecord(layout);
  Entry = EntryRecord(layout);
  Extended = ExtendedRecord(layout);
  const auto lines = static_cast<size_t>(layout.extended.line_count);
  // Ten lines give 6 here. Without the test, 3 lines would wrap 3 - 4 to a huge unsigned size.
  ExtLineMore.assign(lines > ExtLine.size() ? lines - ExtLine.size() : 0, std::string());
}

}  // namespace mrl
