/*
 * Copies chosen byte ranges of a listing into a second listing beside it, and works out that
 * listing's name. The bytes are read raw and gathered in one string before the writer is opened,
 * so a failed read leaves the reject listing as it was. The log line comes last and tells of lines
 * already written.
 */
#include "import/reject_listing.h"

#include <algorithm>
#include <memory>

#include "runtime/ascii.h"
#include "runtime/error.h"
#include "runtime/text_file.h"

namespace mrl {
namespace {

// The listing's bytes in the given ranges, read as they lie on disk.
std::string ReadRanges(Dos& dos, const std::string& listing_name,
                       const std::vector<std::pair<uint64_t, uint64_t>>& ranges,
                       SourceLocation where) {
  // Resolve reports a DOS error code, so it is raised as it is; the host file's calls report errno
  // values, which need translating first.
  std::string host;
  if (const int err = dos.Resolve(listing_name, &host); err != 0)
    RaiseOn(listing_name, static_cast<uint16_t>(err), where);
  std::unique_ptr<HostFile> file;
  if (const int err = dos.fs().Open(host, OpenMode::kRead, &file); err != 0) {
    RaiseOn(listing_name, DosErrorFromErrno(err), where);
  }
  std::string text;
  for (const auto& [begin, end] : ranges) {
    // The range ends before end: 120 to 150 is 30 bytes. A short read raises as well, because the
    // caller deletes the listing afterwards and the lost bytes could not be had again.
    std::string piece(static_cast<size_t>(end - begin), '\0');
    size_t got = 0;
    int err = file->Seek(static_cast<int64_t>(begin));
    if (err == 0) err = file->Read(piece.data(), piece.size(), &got);
    if (err != 0 || got != piece.size()) {
      file->Close();
      RaiseOn(listing_name, err != 0 ? DosErrorFromErrno(err) : dos::kReadPastEnd, where);
    }
    text += piece;
  }
  file->Close();
  return text;
}

}  // namespace

std::string RejectListingName(const std::string& listing_name) {
  const size_t slash = listing_name.find_last_of("\\/:");
  const std::string directory = slash == std::string::npos ? "" : listing_name.substr(0, slash + 1);
  const std::string own = listing_name.substr(directory.size());
  const size_t dot = own.find('.');
  // Without a dot, npos is larger than 8, so min still gives 8. With two dots the first one
  // counts: A.B.REJ has the extension B.REJ, and becomes A.REJ.
  std::string base = AsciiUpper(own.substr(0, std::min<size_t>(dot, 8)));
  if (base.empty()) base = "LISTING";
  const std::string extension = dot == std::string::npos ? "" : AsciiUpper(own.substr(dot + 1));
  return directory + base + (extension == "REJ" ? ".RE_" : ".REJ");
}

void KeepRejectedLines(RunContext& run, const std::string& listing_name,
                       const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  const SourceLocation where = SourceLocation::current();
  std::string text = ReadRanges(run.dos, listing_name, ranges, where);
  if (text.empty()) return;
  if (text.back() != '\r' && text.back() != '\n') text += "\r\n";
  const std::string reject = RejectListingName(listing_name);
  TextWriter writer(run.dos, reject);
  writer.Append();
  writer.Write(text);
  writer.Close();
  int lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF is one line end; a bare CR or LF is one too.
    if (text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))) ++lines;
  }
  run.log.WriteLogLine(
      '-', "Kept     " + std::to_string(lines) + " line(s) of missing files in " + reject + ".");
}

}  // namespace mrl
