// tools/: fixtures and helper programs around a BBS tree.
//   bbs_tree.h   BbsTree: writes a BBS tree for tests, reads back what a run left
//   sample_bbs.h MakeSampleBbs: the sample tree (program make-sample-bbs)
//   file_list.h  ListFiles: a BBS-style list of every area (library mrl_filelist,
//                program mrllist); VisitEntries: the entries for an export
//   listing_export.h  FilesBbsWriter, AllFilesWriter: an area's FILES.BBS and
//                the list of every area, written back out
//   listing_fix.h FixListing: a listing in the form the import reads (library
//                mrl_listingfix, program mrlfix)
//   charset_output.h  CharsetOutput: code page 437 text converted as it is written
#pragma once

#include "tools/bbs_tree.h"
#include "tools/charset_output.h"
#include "tools/file_list.h"
#include "tools/listing_export.h"
#include "tools/listing_fix.h"
#include "tools/sample_bbs.h"
