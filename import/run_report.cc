/*
 * Builds the JSON document of a run or a check and writes it out. ReportStartNow notes the
 * directory and time at the moment it is called, so it belongs before the run. RunReportJson then
 * joins that start with the recorded areas, the run's counters, its end and the traps, and
 * WriteRunReport sends the text to its target. Where a field set here does not apply, it is given
 * as null rather than left out.
 */
#include "import/run_report.h"

#include <cerrno>
#include <cstring>

#include "import/exit_report.h"
#include "import/morlend_arguments.h"
#include "import/run_driver.h"
#include "report/report_file.h"
#include "runtime/version.h"
#include "screen/color_codes.h"
#include "screen/screen_helpers.h"

namespace mrl {
namespace {

const char* AreaOutcomeName(const std::optional<AreaOutcome>& outcome) {
  // No outcome means AreaEnded never came for this area: the run broke off inside it.
  if (!outcome) return "failed";
  return *outcome == AreaOutcome::kImported ? "imported" : "no files";
}

Json EntryReportJson(const EntryEvent& e) {
  EntryFields fields{e.entry_name, e.size, e.description, e.extended};
  Json json = EntryJson(fields);
  json["verdict"] = VerdictName(e.verdict);
  json["name_field"] = TextJson(e.name_field);
  // An event's source is kListing unless something sets it, so without this test a duplicate or
  // missing entry would claim a source for text it never stored.
  json["source"] = e.verdict == EntryVerdict::kNew ? Json(SourceName(e.source)) : Json(nullptr);
  json["line"] = e.line;
  json["text_lost"] = TextLossNames(e.text_lost);
  // Stays null for an entry that carries no archiver outcome.
  Json archiver(nullptr);
  if (e.archiver) {
    const ArchiverOutcome& a = *e.archiver;
    archiver = Json::object();
    archiver["outcome"] = ArchiverEndName(a.end);
    // The outcome has one number, and its end decides which key gets it. An end by signal 9 gives
    // signal 9 with exit_status and error null; an end by the time bound leaves all three null.
    archiver["exit_status"] = a.end == ArchiverEnd::kExitStatus ? Json(a.number) : Json(nullptr);
    archiver["signal"] = a.end == ArchiverEnd::kSignalled ? Json(a.number) : Json(nullptr);
    archiver["error"] = a.end == ArchiverEnd::kNotStarted ? Json(a.number) : Json(nullptr);
    archiver["file_id_taken"] = a.file_id_taken;
  }
  json["archiver"] = archiver;
  return json;
}

Json AreaReportJson(const RecordedArea& a) {
  Json json;
  json["number"] = a.area.number;
  json["name"] = TextJson(WithoutCodes(a.area.record.AreaName()));
  json["dir_file"] = TextJson(a.area.dir_file);
  json["download_path"] = TextJson(a.area.record.DownloadPath());
  json["listing"] = TextJson(a.area.listing);
  json["cd_rom"] = a.area.record.IsCdRom();
  json["outcome"] = AreaOutcomeName(a.outcome);
  Json entries = Json::array();
  for (const EntryEvent& e : a.entries) entries.push_back(EntryReportJson(e));
  json["entries"] = std::move(entries);
  // Entries that name the listing itself are in the list above but in none of these totals, so the
  // three need not add up to the number of entries.
  json["totals"] = {{"new", a.Count(EntryVerdict::kNew)},
                    {"duplicate", a.Count(EntryVerdict::kDuplicate)},
                    {"missing", a.Count(EntryVerdict::kMissing)}};
  return json;
}

}  // namespace

// The layout name is left empty here and must be filled in before RunReportJson, which copies it
// as it stands.
ReportStart ReportStartNow(Dos& dos, bool check, std::vector<std::string> command_line) {
  ReportStart start;
  start.check = check;
  start.command_line = std::move(command_line);
  dos.fs().GetCurrentDirectory(&start.directory);
  start.started = dos.clock().Now();
  return start;
}

void WriteRunReport(FileSystem& fs, const std::string& host_path, const Json& report,
                    std::ostream& out, std::ostream& err, HostFile* stream) {
  // A failed write is only told on err. Nothing is returned, so the caller cannot tell it from a
  // success.
  const int rc = WriteReportFile(fs, host_path, JsonText(report), out, stream);
  if (rc == 0) return;
  // EINVAL gets its own wording, because the system's general text for it would not say that the
  // target is the wrong kind of thing.
  err << "morlend: cannot write the report " << host_path << ": "
      << (rc == EINVAL ? "not a file, a pipe or a device" : std::strerror(rc)) << "\n";
}

Json RunReportJson(const ReportStart& start, const RunRecorder& recorder, const RunState& state,
                   const ReportEnd& end, const std::vector<Trap>& traps) {
  Json doc;
  doc["report_version"] = kReportVersion;
  doc["program"] = "morlend";
  doc["version"] = kMorlendVersion;
  doc["mode"] = start.check ? "check" : "run";
  doc["started"] = TimeText(start.started);
  doc["ended"] = TimeText(end.ended);
  doc["command_line"] = start.command_line;
  doc["directory"] = start.directory;
  doc["layout"] = start.layout;
  doc["listing"] = TextJson(state.ListingName);
  doc["uploader"] = UploaderNumberFrom(state.UploaderArgument);

  Json outcome;
  // A Ctrl-Break has a code other than 0 and so counts as failed here: its location, message and
  // current file are filled in too. The status word then sets it apart as "break".
  const bool failed = end.code != 0;
  outcome["status"] = !failed ? "completed" : end.code == dos::kCtrlBreak ? "break" : "failed";
  outcome["code"] = end.code;
  outcome["error_location"] = failed ? Json(FormatLocation(end.where)) : Json(nullptr);
  outcome["message"] = failed ? Json(ErrorLine(end.code, end.where)) : Json(nullptr);
  outcome["current_file"] = failed ? TextJson(end.current_file) : Json(nullptr);
  doc["outcome"] = std::move(outcome);

  Json areas = Json::array();
  for (const RecordedArea& a : recorder.areas()) areas.push_back(AreaReportJson(a));
  doc["areas"] = std::move(areas);
  // The summary line's own counters, so the two always agree.
  doc["totals"] = {{"uploaded", state.UploadedCount},
                   {"duplicates", state.DuplicateCount},
                   {"missing", recorder.Count(EntryVerdict::kMissing)}};
  doc["summary"] = RunSummary(state);
  Json trap_list = Json::array();
  // A trap that belongs to no listing gets null there, not an empty string.
  for (const Trap& t : traps) {
    trap_list.push_back({{"kind", t.kind},
                         {"text", TextJson(t.text)},
                         {"listing", t.listing.empty() ? Json(nullptr) : TextJson(t.listing)},
                         {"lines", t.lines}});
  }
  doc["traps"] = std::move(trap_list);
  return doc;
}

}  // namespace mrl
