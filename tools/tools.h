// tools/: fixtures and helper programs around a BBS tree.
//   bbs_tree.h   BbsTree: writes a BBS tree for tests, reads back what a run left
//   sample_bbs.h MakeSampleBbs: the sample tree (program make-sample-bbs)
//   file_list.h  ListFiles: a BBS-style list of every area (library mrl_filelist,
//                program mrllist)
//   listing_fix.h FixListing: a listing in the form the import reads (library
//                mrl_listingfix, program mrlfix)
#pragma once

#include "tools/bbs_tree.h"
#include "tools/file_list.h"
#include "tools/listing_fix.h"
#include "tools/sample_bbs.h"
