/*
 * Registers --drive with a callback that tests a value in two stages, its L=DIR form and then the
 * directory on the host, and changes options only when both pass. The callback holds the options
 * pointer and a reference to fs, so both must outlive the parsing of the command line.
 */
#include "runtime/host_options.h"

namespace mrl {

void AddHostOptions(CommandLine& command_line, HostOptions* options, FileSystem& fs) {
  command_line.AddValue("drive", 0, "L=DIR", "DOS drive L: names host directory DIR (repeatable)",
                        [options, &fs](const std::string& value, std::string* error) {
                          // A scratch map tries the value first, so a refused one leaves
                          // options->drives as it was.
                          DriveMap parsed;
                          if (!parsed.MapOption(value)) {
                            *error = "expected L=DIR, L a drive letter";
                            return false;
                          }
                          // Skips the letter and the equals sign: C=/srv/bbs gives /srv/bbs.
                          const std::string dir = value.substr(2);
                          const FileStatus status = fs.Stat(dir);
                          if (!status.exists) {
                            *error = "no such directory";
                            return false;
                          }
                          if (!status.is_directory) {
                            *error = "not a directory";
                            return false;
                          }
                          options->drives.MapOption(value);
                          return true;
                        });
}

}  // namespace mrl
