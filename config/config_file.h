// MORLEND's two operations on MORLEND.CFG, both on the bare name in the
// current directory and both raising a run-time failure when they fail.
#pragma once

#include "config/config_record.h"
#include "runtime/dos.h"
#include "runtime/error.h"

namespace mrl {

// Opens MORLEND.CFG as a file of 1115-byte records, reads the first and
// closes it: a missing file raises 2, one shorter than a record 100. Bytes
// beyond the first record are ignored.
ConfigRecord LoadRunConfig(Dos& dos, SourceLocation where = SourceLocation::current());

// Replaces MORLEND.CFG by exactly the record's 1115 bytes; a failure leaves
// the old file in place (a read-only one raises 5).
void RewriteRunConfig(Dos& dos, const ConfigRecord& rec,
                      SourceLocation where = SourceLocation::current());

}  // namespace mrl
