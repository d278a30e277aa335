// tools/: fixtures and helper programs around a BBS tree.
//   bbs_tree.h   BbsTree: writes a BBS tree for tests, reads back what a run left
//   sample_bbs.h MakeSampleBbs: the sample tree (program make-sample-bbs)
//   file_list.h  ListFiles: a BBS-style list of every area (library mrl_filelist,
//                program mrllist)
#pragma once

#include "tools/bbs_tree.h"
#include "tools/file_list.h"
#include "tools/sample_bbs.h"
