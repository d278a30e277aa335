// report/: the JSON documents a SysOp's scripts read (the run report,
// mrllist --json) and where they are written; their fields: SCHEMA.md.
//   report_json.h  the documents' shared pieces: texts, names, times, entries
//   report_file.h  a report written where a shell redirection would write it
//   json_stream.h  a JSON document written out member by member (mrllist --json)
#pragma once

#include "report/json_stream.h"
#include "report/report_file.h"
#include "report/report_json.h"
