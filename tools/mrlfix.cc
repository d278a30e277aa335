// mrlfix [--marker C] [--in-place | -o OUT] [--] LISTING: rewrites a
// listing into the form the import reads and shows what it changed and
// what is left for the SysOp. Without --in-place or -o it only shows.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_record.h"
#include "import/failure_line.h"
#include "runtime/clock.h"
#include "runtime/command_line.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "runtime/version.h"
#include "screen/text_encoding.h"
#include "tools/listing_fix.h"

namespace {

// Reads a whole listing into memory, passes it with the marker to FixListing, and reports the
// changes and leftovers that come back. The marker is settled before the listing is read: from
// --marker, else from MORLEND.CFG, else from the default record. The result goes to stdout, to a
// named file, or over the listing itself by way of a temporary copy beside it. ReadListing and
// WriteListing return 0 or a non-zero code with a cause in words, which Fail prints and turns into
// the exit status.
constexpr char kUsageHead[] =
    "Usage: mrlfix [OPTION]... [--] LISTING\n"
    "Rewrites a file listing into the form MORLEND imports: each name in its\n"
    "12-character column, TABs expanded, CR LF line ends, UTF-8 in code page\n"
    "437, continuation lines that are only indented given the marker. Shows\n"
    "what it changed and lists what it leaves to you (long or quoted names to\n"
    "rename, characters code page 437 lacks). Without --in-place or --output\n"
    "nothing is written.\n";
constexpr char kUsageTail[] =
    "Exit status: 0 done, 1 done with lines left for you, 2 usage error,\n"
    "3 LISTING or OUT could not be read or written.\n"
    "See mrlfix(1).\n";

// These join 0 and mrl::kUsageStatus as exit statuses. kUsageTail spells the numbers out, so the
// two have to change together.
constexpr int kLeftForSysOp = 1;
constexpr int kFileError = 3;

// Returns the exit status, so that main can report and leave in one statement.
int Fail(const std::string& path, const std::string& cause) {
  std::fprintf(stderr, "mrlfix: %s: %s\n", path.c_str(), cause.c_str());
  return kFileError;
}

// The whole file; a link is refused, so that nothing is read or replaced
// through one planted in the listing's place.
int ReadListing(mrl::Dos& dos, const std::string& name, std::string* bytes, std::string* cause) {
  std::string host;
  mrl::FileStatus status;
  // The status found here is kept, to be compared with that of the file actually opened.
  if (const int err = dos.Resolve(name, &host, &status); err != 0) {
    *cause = mrl::FailureCause(static_cast<uint16_t>(err));
    return err;
  }
  if (!status.exists) {
    *cause = mrl::FailureCause(mrl::dos::kFileNotFound);
    return mrl::dos::kFileNotFound;
  }
  if (status.is_link || !status.is_regular) {
    *cause = status.is_link ? "a symbolic link: give the file it names" : "not a regular file";
    return mrl::dos::kAccessDenied;
  }
  std::unique_ptr<mrl::HostFile> file;
  // A failed open keeps its errno in err; the read loop is then skipped and the cause is worded at
  // the end, as for a failed read.
  int err = dos.fs().Open(host, mrl::OpenMode::kRead, &file);
  // The file opened is the one looked at, not a link put in its place since.
  mrl::FileStatus opened;
  if (err == 0 && file->Status(&opened) == 0 &&
      (opened.device != status.device || opened.inode != status.inode)) {
    file->Close();
    *cause = "replaced while it was opened";
    return mrl::dos::kAccessDenied;
  }
  char chunk[65536];
  // A read of 0 bytes without an error is the end of the file. With full chunks, 150000 bytes
  // arrive as 65536, 65536 and 18928, and a fourth read returns 0. An empty listing leaves bytes
  // empty and still succeeds.
  while (err == 0) {
    size_t got = 0;
    err = file->Read(chunk, sizeof chunk, &got);
    if (err != 0 || got == 0) break;
    bytes->append(chunk, got);
  }
  if (file) file->Close();
  // The errno is translated only for the wording and returned as it is, while the returns above
  // give DOS codes. Callers may therefore only test the result against 0.
  if (err != 0) *cause = mrl::FailureCause(mrl::DosErrorFromErrno(err));
  return err;
}

// Written beside under a name no one can foresee, then renamed over the
// host path: the rename replaces the entry itself, so a link planted there
// in the meantime is replaced, never written through. The new copy takes
// the old one's owner, group and mode. An errno value.
int WriteBeside(mrl::FileSystem& fs, const std::string& host, const mrl::FileStatus& old,
                const std::string& bytes) {
  std::random_device random;
  // The suffix is added to the full host path, so the copy lies in the same directory and the
  // rename stays within it. Draws of 12 and 345 for FILES.BBS give FILES.BBS.mrlfix-12345.
  const std::string temp = host + ".mrlfix-" + std::to_string(random()) + std::to_string(random());
  // This return and the one for a failed open come before the Remove at the end, so a file that
  // was already there is not deleted.
  if (fs.Stat(temp).exists) return EEXIST;
  std::unique_ptr<mrl::HostFile> file;
  if (const int err = fs.Open(temp, mrl::OpenMode::kCreate, &file); err != 0) return err;
  size_t put = 0;
  int err = file->Write(bytes.data(), bytes.size(), &put);
  // A short write may come without an error of its own; it must count as one, or a cut-off listing
  // would be renamed into place.
  if (err == 0 && put != bytes.size()) err = ENOSPC;
  // The data is synced before the rename, so that the listing's name does not come to point at
  // contents still waiting to be written.
  if (err == 0) err = file->Sync();
  // Close runs even after a failure, but its own error counts only when nothing failed earlier.
  const int closed = file->Close();
  if (err == 0) err = closed;
  // A target that did not exist has no owner or mode to carry over, so the new file keeps those it
  // was created with.
  if (err == 0 && old.exists) {
    const mrl::FileStatus made = fs.Stat(temp);
    if (made.owner != old.owner || made.group != old.group) {
      err = fs.SetOwner(temp, old.owner, old.group);
    }
    // The mode is set after the owner because on POSIX systems a change of owner can clear the
    // set-ID bits.
    if (err == 0) err = fs.SetPermissions(temp, old.permissions);
  }
  // Nothing before this step touches the old file, so an earlier failure leaves it as it was.
  if (err == 0) err = fs.Rename(temp, host);
  if (err != 0) fs.Remove(temp);
  return err;
}

// Takes the same kinds of name as ReadListing, except that a missing file is accepted, which lets
// --output create one.
int WriteListing(mrl::Dos& dos, const std::string& name, const std::string& bytes,
                 std::string* cause) {
  std::string host;
  mrl::FileStatus status;
  if (const int err = dos.Resolve(name, &host, &status); err != 0) {
    *cause = mrl::FailureCause(static_cast<uint16_t>(err));
    return err;
  }
  if (status.exists && (status.is_link || !status.is_regular)) {
    *cause = status.is_link ? "a symbolic link: not written through" : "not a regular file";
    return mrl::dos::kAccessDenied;
  }
  if (const int err = WriteBeside(dos.fs(), host, status, bytes); err != 0) {
    const uint16_t code = mrl::DosErrorFromErrno(err);
    *cause = mrl::FailureCause(code);
    return code;
  }
  return 0;
}

// MORLEND.CFG's marker where the current directory holds one.
std::optional<char> ConfiguredMarker(mrl::Dos& dos, std::string* error) {
  mrl::FileStatus status;
  // Without a MORLEND.CFG the default record supplies the character. One that exists but cannot be
  // loaded, or holds an unusable marker, gives nullopt, and *error is then set.
  if (dos.Stat(mrl::kConfigFileName, &status) != 0 || !status.exists) {
    return mrl::ConfigRecord::Default().ExtDescChar();
  }
  try {
    const char marker = mrl::LoadRunConfig(dos).ExtDescChar();
    if (mrl::IsUsableMarker(marker)) return marker;
    *error = "MORLEND.CFG: its ExtDescChar cannot mark continuation lines: give --marker";
  } catch (const mrl::RunError& e) {
    *error = std::string("MORLEND.CFG: ") + mrl::FailureCause(e.code());
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::optional<char> marker;
  bool in_place = false;
  std::string output;
  mrl::CommandLine command_line("mrlfix");
  command_line.AddValue(
      "marker", 'm', "C",
      "the continuation marker (default: ExtDescChar of\n"
      "MORLEND.CFG in the current directory, else \"+\")",
      [&marker](const std::string& value, std::string* error) {
        // The size is tested first, so value[0] is the one byte there is. A character that takes
        // two bytes in UTF-8 is refused by its size.
        if (value.size() != 1 || !mrl::IsUsableMarker(value[0])) {
          *error = "the marker is one printable character other than a blank and \">\"";
          return false;
        }
        marker = value[0];
        return true;
      });
  command_line.AddSwitch("in-place", 'i',
                         "rewrite LISTING (beside it, then renamed into place,\n"
                         "keeping its owner, group and mode)",
                         [&in_place] { in_place = true; });
  command_line.AddValue("output", 'o', "OUT",
                        "write the rewritten listing to OUT (\"-\": stdout,\n"
                        "the changes then go to stderr)",
                        mrl::CommandLine::NonEmpty("--output needs a file name", &output));
  std::vector<std::string> operands;
  const int early =
      command_line.Handle(arguments, &operands, command_line.Usage(kUsageHead, kUsageTail),
                          "mrlfix version " MORLEND_VERSION, stdout, stderr);
  if (early >= 0) return early;
  const char* usage_error = operands.size() != 1 ? "give one LISTING"
                            : in_place && !output.empty()
                                ? "--in-place and --output exclude each other"
                                : nullptr;
  if (usage_error != nullptr) {
    std::fprintf(stderr, "mrlfix: %s (try 'mrlfix --help')\n", usage_error);
    return mrl::kUsageStatus;
  }
  const std::string& listing = operands[0];

  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock());
  // With --marker given, MORLEND.CFG is not consulted, so a broken one does not stop the run.
  if (!marker) {
    std::string error;
    marker = ConfiguredMarker(dos, &error);
    if (!marker) {
      std::fprintf(stderr, "mrlfix: %s\n", error.c_str());
      return kFileError;
    }
  }
  std::string bytes, cause;
  if (ReadListing(dos, listing, &bytes, &cause) != 0) return Fail(listing, cause);
  // Either kind of slash ends the directory part: NEWUP\FILES.BBS and NEWUP/FILES.BBS both give
  // FILES.BBS.
  const size_t slash = listing.find_last_of("/\\");
  const std::string own_name = slash == std::string::npos ? listing : listing.substr(slash + 1);
  const mrl::ListingFix fix = mrl::FixListing(bytes, *marker, own_name);

  const bool to_stdout = output == "-";
  // When the listing itself goes to stdout the report moves to stderr, so a redirected listing
  // holds no report lines.
  std::FILE* report = to_stdout ? stderr : stdout;
  const std::string target = in_place ? listing : output;
  if (to_stdout) {
    std::fwrite(fix.bytes.data(), 1, fix.bytes.size(), stdout);
    // stderr is not buffered, so without this flush the report could appear ahead of the listing.
    std::fflush(stdout);
  } else if (!output.empty() || (in_place && fix.bytes != bytes)) {
    // An in-place run that changes nothing leaves the file alone, while --output is written even
    // then.
    if (WriteListing(dos, target, fix.bytes, &cause) != 0) return Fail(target, cause);
  }
  const mrl::Charset charset = mrl::LocaleCharset();
  const auto print = [&](const std::string& line) {
    // Only the report is converted to the locale's character set; the listing's own bytes are
    // written unconverted.
    std::fputs(mrl::Cp437ToCharset(line + "\n", charset).c_str(), report);
  };
  const std::string verb = target.empty() && !to_stdout ? "would change" : "changed";
  if (fix.changes.empty()) {
    print(listing + ": nothing to change");
  } else {
    print(listing + ": " + verb + ":");
    for (const std::string& line : fix.changes) print("  " + line);
  }
  if (!fix.to_do.empty()) {
    print(listing + ": left for you:");
    for (const std::string& line : fix.to_do) print("  " + line);
  }
  // The status depends on to_do alone, so a run that only shows also ends with 1 when lines are
  // left.
  return fix.to_do.empty() ? 0 : kLeftForSysOp;
}
