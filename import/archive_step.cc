#include "import/archive_step.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "import/listing_reader.h"
#include "runner/program_runner.h"
#include "runtime/ctrl_break.h"
#include "runtime/file_system.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

struct ArchiverCommand {
  const char* prefix;
  const char* suffix;
};

ArchiverCommand CommandOf(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kArj: return {"e -y ", " FILE_ID.DIZ > nul"};
    case ArchiveKind::kZip: return {"-e -o ", " FILE_ID.DIZ"};
    case ArchiveKind::kLha: return {"e ", " FILE_ID.DIZ > nul"};
    case ArchiveKind::kNone: break;
  }
  return {"", ""};
}

// A name argument must not be taken for an option.
std::string AsNameArgument(const std::string& path) {
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

// The started program gets absolute host paths: it runs elsewhere, and a
// relative one (a TempPath of ./ gives .1/) means something else to it.
std::string Absolute(Dos& dos, std::string host_path) {
  if (!host_path.empty() && host_path[0] == '/') return host_path;
  std::string cwd;
  if (dos.fs().GetCurrentDirectory(&cwd) != 0) return host_path;
  while (host_path.rfind("./", 0) == 0) host_path.erase(0, 2);
  if (host_path == ".") host_path.clear();
  if (!cwd.empty() && cwd.back() != '/') cwd += '/';
  return cwd + host_path;
}

// FILE_ID.DIZ counts only as a regular file of its own: a link or a
// directory of that name (an archive could plant either) is left alone.
bool FileIdStands(Dos& dos, const std::string& dos_name) {
  FileStatus status;
  if (dos.Stat(dos_name, &status) != 0) return false;
  if (!status.exists || !status.is_regular || status.is_link) return false;
  return RecordFileOpens(dos, dos_name);
}

void ReadFileId(Dos& dos, const std::string& dos_name, RunState& s) {
  s.Description.clear();
  for (size_t i = 0; i < s.ExtLineCount(); ++i) s.ExtLineAt(i).clear();
  TextReader diz(dos, dos_name, LineEnds::kHost);
  diz.Open();
  s.Description = diz.ReadLine(kFileIdDescriptionLength);
  size_t n = 0;
  while (!diz.Eof() && n < s.ExtLineCount()) {
    s.ExtLineAt(n) = diz.ReadLine(kFileIdExtLineLength);
    ++n;
  }
  if (n > 0) s.ExtendedMark = true;
  diz.Close();
  dos.Delete(dos_name);
}

// The archiver's end as the runner saw it; `ran` is RunProgram's result.
ArchiverOutcome OutcomeOf(uint16_t ran, const ProgramRunner::ProgramEnd& end) {
  ArchiverOutcome outcome;
  if (ran == kProgramEnded) {
    if (end.launch_error == ETIMEDOUT) {
      outcome.end = ArchiverEnd::kTimedOut;
    } else {
      outcome.end = ArchiverEnd::kSignalled;
      outcome.number = WIFSIGNALED(end.wait_status) ? WTERMSIG(end.wait_status) : SIGTERM;
    }
  } else if (ran != 0) {
    outcome.end = ArchiverEnd::kNotStarted;
    outcome.number = ran;
  } else if (WIFSIGNALED(end.wait_status)) {
    outcome.end = ArchiverEnd::kSignalled;
    outcome.number = WTERMSIG(end.wait_status);
  } else if (WIFEXITED(end.wait_status) && WEXITSTATUS(end.wait_status) != 0) {
    outcome.end = ArchiverEnd::kExitStatus;
    outcome.number = WEXITSTATUS(end.wait_status);
  }
  return outcome;
}

}  // namespace

ArchiveKind ProbeArchiveKind(std::string_view probe) {
  if (probe.size() >= 2 && static_cast<uint8_t>(probe[0]) == 0x60 &&
      static_cast<uint8_t>(probe[1]) == 0xEA) {
    return ArchiveKind::kArj;
  }
  if (probe.size() >= 2 && probe[0] == 'P' && probe[1] == 'K') return ArchiveKind::kZip;
  if (probe.size() >= 5 && probe[3] == 'l' && probe[4] == 'h') return ArchiveKind::kLha;
  return ArchiveKind::kNone;
}

std::string BuildArchiverCommandLine(ArchiveKind kind, std::string_view download_path,
                                     std::string_view name_field, std::string_view work_directory) {
  if (kind == ArchiveKind::kNone) return {};
  const ArchiverCommand command = CommandOf(kind);
  std::string line = command.prefix;
  line += download_path;
  line += name_field;
  line += ' ';
  line += work_directory;
  line += command.suffix;
  if (line.size() > kArchiverCommandLineCapacity) line.resize(kArchiverCommandLineCapacity);
  return line;
}

std::vector<std::string> ArchiverArguments(ArchiveKind kind, std::string archive_host_path,
                                           std::string destination_host_path) {
  const std::string archive = AsNameArgument(archive_host_path);
  std::string destination = AsNameArgument(destination_host_path);
  if (destination.empty() || destination.back() != '/') destination += '/';
  switch (kind) {
    case ArchiveKind::kArj: return {"e", "-y", archive, destination, kFileIdName, ">", "nul"};
    case ArchiveKind::kZip: return {"-e", "-o", archive, destination, kFileIdName};
    case ArchiveKind::kLha: return {"e", archive, destination, kFileIdName, ">", "nul"};
    case ArchiveKind::kNone: break;
  }
  return {};
}

std::string ArchiverPath(ArchiveKind kind, const ConfigRecord& config) {
  switch (kind) {
    case ArchiveKind::kArj: return config.ArjPath();
    case ArchiveKind::kZip: return config.PkunzipPath();
    case ArchiveKind::kLha: return config.LhaPath();
    case ArchiveKind::kNone: break;
  }
  return {};
}

ScreenCells SaveScreen(const Console& console) { return console.SaveCells(); }

void RestoreScreen(Console& console, const ScreenCells& saved) {
  // The screen comes back whole even when a break ended the archiver; the
  // break is then raised by the caller's next check.
  BreakHold hold;
  console.ClearWindow();
  console.RestoreCells(saved);
}

ArchiveStepResult RunArchiveDescriptionStep(RunContext& run) {
  RunState& s = run.state;
  Dos& dos = run.dos;
  Console& console = run.console;
  ArchiveStepResult result;
  s.DizFound = false;
  if (s.Config.SearchFileId() == 0) return result;

  const std::string download_path = s.Area.DownloadPath();
  const std::string work_directory =
      run.work_directory.empty() ? s.General.TempPath() : run.work_directory;
  // On disk the name goes without the blanks of its column.
  const std::string upload = download_path + FileNameOnDisk(s.NameField);
  std::string probe;
  {
    TextReader reader(dos, upload);
    reader.Open();
    probe = reader.ReadString(kProbeLength);
    reader.Close();
  }
  result.kind = ProbeArchiveKind(probe);

  if (result.kind != ArchiveKind::kNone && s.RunnerReady) {
    result.command_line =
        BuildArchiverCommandLine(result.kind, download_path, s.NameField, work_directory);
    s.AreaRow = console.WhereY();
    // What the SysOp sees while the archiver runs is the screen as it stands.
    console.ShowBeforeWait();
    const ScreenCells saved = SaveScreen(console);
    std::string archive_host;
    std::string destination_host;
    // Unresolvable paths make the archiver fail anyway: then it is not run.
    uint16_t ran = dos::kPathNotFound;
    if (run.runner != nullptr && dos.Resolve(upload, &archive_host) == 0 &&
        dos.Resolve(work_directory, &destination_host) == 0) {
      try {
        ran = run.runner->RunProgram(ArchiverPath(result.kind, s.Config),
                                     ArchiverArguments(result.kind, Absolute(dos, archive_host),
                                                       Absolute(dos, destination_host)));
      } catch (...) {
        RestoreScreen(console, saved);
        throw;
      }
      result.archiver_run = true;
      result.outcome = OutcomeOf(ran, run.runner->LastEnd());
    } else {
      result.outcome = ArchiverOutcome{ArchiverEnd::kNotStarted, ran, false};
    }
    RestoreScreen(console, saved);
    if (ran == kProgramEnded) {
      // Ended on its bound or by a break: it failed, and what it may have
      // begun to write is no description, for this entry or a later one.
      result.archiver_ended = true;
      BreakHold hold;
      const std::string diz = work_directory + kFileIdName;
      if (FileIdStands(dos, diz)) dos.TryDelete(diz);
    }
    CheckBreak();
    if (result.archiver_ended) return result;
  }

  const std::string diz = work_directory + kFileIdName;
  if (FileIdStands(dos, diz)) {
    ReadFileId(dos, diz, s);
    s.DizFound = true;
  }
  if (result.outcome) {
    result.outcome->file_id_taken = s.DizFound;
    if (result.outcome->end == ArchiverEnd::kNoFileId && s.DizFound) {
      result.outcome->end = ArchiverEnd::kFileIdTaken;
    }
  }
  return result;
}

}  // namespace mrl
