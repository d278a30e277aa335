// mrllist [--drive L=DIR]... [--raw | --json] [--] [AREA...]: lists what
// each file area of the BBS in the current directory holds, as the BBS's
// file list would, in the locale's character set (or the records' bytes
// with --raw), or as one JSON document; --files-bbs AREA writes the area's
// listing back out, --allfiles a list of every area for callers.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/command_line.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "runtime/host_options.h"
#include "runtime/version.h"
#include "screen/text_encoding.h"
#include "tools/charset_output.h"
#include "tools/file_list.h"
#include "tools/listing_export.h"

namespace {

// Picks one output form for the file areas of the BBS in the current directory and runs the code
// that writes it. The options only set local variables, which are checked against each other after
// parsing and before the Dos object is built from the drive options. The two exports, --files-bbs
// and --allfiles, go through VisitEntries with a writer object; the text, raw and JSON lists go
// through ListFiles. The final flush of stdout has to succeed before the status of the work is
// returned.
constexpr char kUsageHead[] =
    "Usage: mrllist [OPTION]... [--] [AREA...]\n"
    "Lists what each file area holds, as the BBS shows it. Run it in the BBS's\n"
    "main directory. AREA is an area's number or its .DIR file's base name;\n"
    "without one, every area is listed.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mrl::HostOptions options;
  bool raw = false;
  mrl::CommandLine command_line("mrllist");
  mrl::AddHostOptions(command_line, &options, mrl::RealFileSystem());
  command_line.AddSwitch("raw", 0,
                         "the records' code page 437 bytes as they are, not\n"
                         "converted to the locale's character set",
                         [&raw] { raw = true; });
  mrl::ListFormat format = mrl::ListFormat::kText;
  command_line.AddSwitch("json", 0, "one JSON document instead of the list",
                         [&format] { format = mrl::ListFormat::kJson; });
  // Stays null unless --layout names one. An unknown name gives null too, so the callback has to
  // refuse it rather than let it pass for no choice.
  const mrl::Layout* layout = nullptr;
  command_line.AddValue("layout", 0, "NAME",
                        "the BBS's record layout (pre, y2ka2, 1.20, 1.20h, 1.40),\n"
                        "for a tree whose files do not tell it",
                        [&layout](const std::string& value, std::string* error) {
                          layout = mrl::LayoutNamed(value);
                          if (layout == nullptr)
                            *error = std::string("expected ") + mrl::kLayoutChoices;
                          return layout != nullptr;
                        });
  // Doubles as the flag for its form: empty means --files-bbs was not given, which is why the
  // callback refuses an empty value.
  std::string files_bbs;
  command_line.AddValue("files-bbs", 0, "AREA",
                        "the area's entries as a listing the import reads back\n"
                        "(code page 437, CR LF, continuation lines marked with\n"
                        "MORLEND.CFG's character): mrllist --files-bbs 2 > FILES.BBS",
                        [&files_bbs](const std::string& value, std::string* error) {
                          files_bbs = value;
                          if (value.empty()) *error = "--files-bbs needs an area";
                          return !value.empty();
                        });
  bool allfiles = false;
  command_line.AddSwitch("allfiles", 0,
                         "a list of every area (or of each AREA) for callers to\n"
                         "download, code page 437 with CR LF",
                         [&allfiles] { allfiles = true; });
  std::vector<std::string> areas;
  const int early =
      command_line.Handle(arguments, &areas, command_line.Usage(kUsageHead, "See mrllist(1).\n"),
                          "mrllist version " MORLEND_VERSION, stdout, stderr);
  if (early >= 0) return early;
  // Each term counts as 0 or 1: --raw with --json makes 2 and is refused, while 0 leaves the plain
  // text list. Repeating one option still counts once.
  const int forms = raw + (format == mrl::ListFormat::kJson) + !files_bbs.empty() + allfiles;
  const char* clash = forms > 1 ? "one of --raw, --json, --files-bbs and --allfiles"
                      : !files_bbs.empty() && !areas.empty()
                          ? "--files-bbs with its one area and no other"
                          : nullptr;
  if (clash != nullptr) {
    std::fprintf(stderr, "mrllist: takes %s (try 'mrllist --help')\n", clash);
    return mrl::kUsageStatus;
  }
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), options.drives);
  int status = 0;
  if (!files_bbs.empty()) {
    char marker = 0;
    // The writer takes the marker when it is constructed, so the marker has to be read first.
    if (!mrl::ReadListingMarker(dos, &marker, std::cerr)) return 1;
    mrl::FilesBbsWriter writer(std::cout, std::cerr, marker);
    status = mrl::VisitEntries(dos, {files_bbs}, writer, std::cerr, layout);
    // A visit that ends with 0 still exits with 1 when the writer does not report its output
    // whole.
    if (!writer.whole()) status = 1;
  } else if (allfiles) {
    mrl::AllFilesWriter writer(std::cout, std::cerr);
    status = mrl::VisitEntries(dos, areas, writer, std::cerr, layout);
    // The list is finished only after a visit without errors, and whole() is asked after that, so
    // that Finish has had its turn.
    if (status == 0) writer.Finish();
    if (!writer.whole()) status = 1;
  } else if (raw || format == mrl::ListFormat::kJson) {
    // JSON carries its own encoding.
    status = mrl::ListFiles(dos, areas, std::cout, std::cerr, format, layout);
  } else {
    // Converted a block at a time as it is written.
    mrl::CharsetOutput converted(std::cout, mrl::LocaleCharset());
    // Declared after converted, so it is destroyed first and its buffer outlives it.
    std::ostream out(&converted);
    status = mrl::ListFiles(dos, areas, out, std::cerr, format, layout);
    // Pushes what is still held through the conversion into std::cout, so that the check below
    // covers it.
    out.flush();
  }
  // A stream's error state persists, so this one test also catches a write that failed earlier, on
  // a full disk for instance. It overrides whatever status the listing gave.
  if (!std::cout.flush()) {
    std::fputs("mrllist: the output could not be written\n", stderr);
    return 1;
  }
  return status;
}
