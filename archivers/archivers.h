// archivers/: the three archiver programs MORLEND starts for uploads.
//   member_name.h   base names, case-blind matching, safe output names
//   extract.h       ExtractMembers: named members of a ZIP or LHA archive into DEST
//   command_line.h  the PKUNZIP.EXE and LHA.EXE command lines, ARJ.EXE's destination
//   extract_tool.h  the shared body of PKUNZIP.EXE and LHA.EXE
//   arj_front.h     ARJ.EXE: the host's arj, with its destination made first
#pragma once

#include "archivers/arj_front.h"
#include "archivers/command_line.h"
#include "archivers/extract.h"
#include "archivers/extract_tool.h"
#include "archivers/member_name.h"
