// The archive-description step of a new entry: an ARJ, ZIP or LHA upload
// is handed to its archiver to extract FILE_ID.DIZ into the work
// directory, and a FILE_ID.DIZ standing there then becomes the entry's
// description and extended lines and is deleted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "import/run_context.h"
#include "screen/console.h"

namespace mrl {

inline constexpr char kFileIdName[] = "FILE_ID.DIZ";
inline constexpr size_t kArchiverCommandLineCapacity = 255;
inline constexpr size_t kProbeLength = 5;
inline constexpr size_t kFileIdDescriptionLength = 60;
inline constexpr size_t kFileIdExtLineLength = 50;

enum class ArchiveKind { kNone, kArj, kZip, kLha };

// The kind told by an upload's first characters, tested in this order:
// ARJ (bytes 60h EAh), ZIP ("PK"), LHA ("lh" as characters 4 and 5).
ArchiveKind ProbeArchiveKind(std::string_view probe);

// The archiver's DOS command line: prefix, download directory, the name
// column as read (its blanks included), one blank, work directory, suffix;
// kept to 255 characters. The record of what is run.
std::string BuildArchiverCommandLine(ArchiveKind kind, std::string_view download_path,
                                     std::string_view name_field, std::string_view work_directory);

// The same line's parts as the host program's arguments: the archive and
// the destination as host paths (the destination ending in "/"), each one
// argument whatever it holds; a path beginning with "-" gets "./" in front.
std::vector<std::string> ArchiverArguments(ArchiveKind kind, std::string archive_host_path,
                                           std::string destination_host_path);

// ArjPath, PkunzipPath or LhaPath; empty for none.
std::string ArchiverPath(ArchiveKind kind, const ConfigRecord& config);

// The screen around an archiver run. RestoreScreen clears the current
// window in the current attribute (cursor to its top-left corner) and then
// puts every saved cell back.
ScreenCells SaveScreen(const Console& console);
void RestoreScreen(Console& console, const ScreenCells& saved);

struct ArchiveStepResult {
  ArchiveKind kind = ArchiveKind::kNone;
  bool archiver_run = false;
  bool archiver_ended = false;  // ended by the runner (bound, break): no FILE_ID.DIZ taken
  std::string command_line;     // the DOS line of the archiver run, else empty
  // How the archiver ended, when one was to run.
  std::optional<ArchiverOutcome> outcome;
};

// One entry's step on the run state. It reads Config, the area's
// DownloadPath, NameField, the work directory (General's TempPath) and
// RunnerReady, and starts the archiver through run.runner (none: no
// archiver runs). AreaRow is set to the cursor row before an archiver runs
// (the screen restore leaves the cursor at the window's top-left corner).
// A FILE_ID.DIZ found replaces Description and the ExtLines, sets
// ExtendedMark when it has more than one line, and sets DizFound; without
// one they keep the listing's text. Open, read and delete failures raise
// the run-time failure as every file operation does.
ArchiveStepResult RunArchiveDescriptionStep(RunContext& run);

}  // namespace mrl
