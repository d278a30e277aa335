/*
 * Decides what a report name leads to and writes the text there. ReportTargetOf classifies the
 * name, and WriteReportFile then prints, writes straight or replaces a file by way of a partial
 * one. OpenReportStream can run earlier to open a pipe or device or resolve a link, and its
 * results are passed on to WriteReportFile. Errors travel as errno values, with 0 for success.
 */
#include "report/report_file.h"

#include <cerrno>
#include <memory>

#include "runtime/whole_file.h"

namespace mrl {
namespace {

// Links resolved one by one, as open would (at most 40): a relative target
// is taken from the link's own directory.
constexpr int kMaxLinks = 40;

// A write may take only part of the text, so the loop drops what was taken and offers the rest
// until nothing remains.
int WriteWhole(HostFile& file, std::string_view text) {
  while (!text.empty()) {
    size_t put = 0;
    if (const int rc = file.Write(text.data(), text.size(), &put); rc != 0) return rc;
    // A write that succeeds but takes nothing would otherwise repeat forever, so it counts as a
    // full medium.
    if (put == 0) return ENOSPC;
    text.remove_prefix(put);
  }
  return 0;
}

int WriteStraight(HostFile& file, std::string_view text) {
  const int rc = WriteWhole(file, text);
  // The file is closed even after a failed write. The write's error comes first, and a close error
  // counts only when the write succeeded.
  const int close_rc = file.Close();
  return rc != 0 ? rc : close_rc;
}

}  // namespace

std::string PartialReportName(const std::string& host_path) { return host_path + ".partial"; }

ReportTarget ReportTargetOf(FileSystem& fs, const std::string& name, std::string* file) {
  if (name == "-") return ReportTarget::kStdout;
  // Whatever the name leads to (a process's descriptor link included): a
  // pipe or a device is opened and written, as a redirection writes it.
  const FileStatus followed = fs.Stat(name);
  if (followed.is_fifo || followed.is_character_device) return ReportTarget::kStraight;
  std::string path = name;
  for (int hops = 0;; ++hops) {
    const FileStatus entry = fs.Stat(path);
    if (!entry.exists) break;  // a free name: the report is made there
    if (!entry.is_link) {
      if (!entry.is_regular) return ReportTarget::kRefused;
      break;
    }
    std::string link;
    // The test comes before the link is followed, so 40 links pass and a 41st is refused, which
    // also ends a loop.
    if (hops == kMaxLinks || fs.ReadLink(path, &link) != 0 || link.empty()) {
      return ReportTarget::kRefused;
    }
    path = link[0] == '/' ? link : HostParent(path) + "/" + link;
  }
  *file = path;
  return ReportTarget::kReplace;
}

void OpenReportStream(FileSystem& fs, const std::string& name, std::unique_ptr<HostFile>* stream,
                      std::string* file) {
  *file = name;
  std::string target;
  switch (ReportTargetOf(fs, name, &target)) {
    case ReportTarget::kStraight:
      // A failed open leaves the stream null, so WriteReportFile later tries the name again and
      // returns the error itself.
      if (fs.Open(name, OpenMode::kWrite, stream) != 0) stream->reset();
      break;
    case ReportTarget::kReplace: *file = target; break;
    case ReportTarget::kStdout:
    case ReportTarget::kRefused: break;
  }
}

int WriteReportFile(FileSystem& fs, const std::string& name, std::string_view text,
                    std::ostream& out, HostFile* stream) {
  // A stream opened beforehand settles the destination, so the name is not looked at again.
  if (stream != nullptr) return WriteStraight(*stream, text);
  std::string file;
  switch (ReportTargetOf(fs, name, &file)) {
    case ReportTarget::kStdout:
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      // Flushing first lets a failure of the buffered output show in the state tested next.
      out.flush();
      return out ? 0 : EIO;
    case ReportTarget::kStraight: {
      std::unique_ptr<HostFile> opened;
      if (const int rc = fs.Open(name, OpenMode::kWrite, &opened); rc != 0) return rc;
      return WriteStraight(*opened, text);
    }
    case ReportTarget::kReplace:
      // The partial name comes from the resolved file, not the link, so both lie in one directory
      // and the link itself is left alone.
      return WriteFileAtomically(fs, file, PartialReportName(file), text);
    case ReportTarget::kRefused: break;
  }
  return fs.Stat(name).is_directory ? EISDIR : EINVAL;
}

}  // namespace mrl
