// mrllist [--drive L=DIR]... [--raw | --json] [--] [AREA...]: lists what
// each file area of the BBS in the current directory holds, as the BBS's
// file list would, in the locale's character set (or the records' bytes
// with --raw), or as one JSON document.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/command_line.h"
#include "runtime/dos.h"
#include "runtime/file_system.h"
#include "runtime/host_options.h"
#include "runtime/version.h"
#include "screen/text_encoding.h"
#include "tools/file_list.h"

namespace {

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
  const mrl::Layout* layout = nullptr;
  command_line.AddValue("layout", 0, "NAME",
                        "the BBS's record layout (pre, y2ka2, 1.20, 1.20h, 1.40),\n"
                        "for a tree whose files do not tell it",
                        [&layout](const std::string& value, std::string* error) {
                          layout = mrl::LayoutNamed(value == "1.35" ? "1.40" : value);
                          if (layout == nullptr)
                            *error = "expected pre, y2ka2, 1.20, 1.20h or 1.40";
                          return layout != nullptr;
                        });
  std::vector<std::string> areas;
  const int early =
      command_line.Handle(arguments, &areas, command_line.Usage(kUsageHead, "See mrllist(1).\n"),
                          "mrllist version " MORLEND_VERSION, stdout, stderr);
  if (early >= 0) return early;
  mrl::Dos dos(mrl::RealFileSystem(), mrl::SystemClock(), options.drives);
  // JSON carries its own encoding.
  if (raw || format == mrl::ListFormat::kJson) {
    return mrl::ListFiles(dos, areas, std::cout, std::cerr, format, layout);
  }
  std::ostringstream out;
  const int status = mrl::ListFiles(dos, areas, out, std::cerr, format, layout);
  std::cout << mrl::Cp437ToCharset(out.str(), mrl::LocaleCharset());
  return status;
}
