// The sample BBS of the README: a small tree that shows every kind of
// listing entry MORLEND meets. make-sample-bbs writes it; tests may too.
#pragma once

#include <filesystem>
#include <string>

#include "bbsfiles/layout.h"

namespace mrl {

struct SampleOptions {
  // The directory of the built ARJ.EXE, PKUNZIP.EXE and LHA.EXE. When set,
  // MORLEND.CFG searches for FILE_ID.DIZ with them (absolute paths);
  // otherwise the search is off and no archiver path is set.
  std::filesystem::path archivers;
  // The BBS version family whose records the sample is written in; none
  // for the pre-Y2K one.
  const Layout* layout = nullptr;
};

// Writes the sample into dir (created when missing), with host paths in
// its records: DataPath and TempPath relative to dir, MsgPath and one
// download directory absolute (relative when dir is too long for the
// field). Run MORLEND in dir afterwards.
//
// Areas, in order:
//   NEWUP   "^3New ^5Uploads"          listing with short and long (split)
//                                      descriptions, continuation lines, a
//                                      duplicate (OLD.ZIP, already in the
//                                      .DIR) and a missing file (GONE.ZIP)
//   UTILS   "|11Utilities |14& Tools"  absolute download path; lower-case
//                                      name, a name without description
//   CDROM   "^4CD-ROM ^7|15Shareware"  CD-ROM flag, empty .DIR, a listing
//   EMPTY   "|10Empty Area"            no listing and no .DIR file
//   ARCHIVE "|13Archives ^7with FILE_ID.DIZ"
//                                      DOORGAME.ZIP, TOOLKIT.ARJ and
//                                      MODPLAY.LZH with a FILE_ID.DIZ
//                                      each, PLAIN.ZIP without one (packed
//                                      here, the same bytes on every
//                                      machine), and WHATSNEW.TXT, no archive
// Users: 0 a blank template, 1 the SysOp "Sam Sysop", 2 "Ulla Uploader".
void MakeSampleBbs(const std::filesystem::path& dir, const SampleOptions& options = {});

// The FILE_ID.DIZ inside the sample's archive of that name; empty for one
// without.
std::string SampleFileId(const std::string& archive_name);

}  // namespace mrl
