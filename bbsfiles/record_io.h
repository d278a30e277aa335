// Whole records through a RecordFile opened with the record's size.
#pragma once

#include "runtime/error.h"
#include "runtime/record_file.h"

namespace mrl {

// A missing or partial record raises 100 (read past the end).
template <class R>
void ReadRecord(RecordFile& f, R& r, SourceLocation where = SourceLocation::current()) {
  f.Read(r.bytes(), where);
}

// One host call per record; a short write raises 101.
template <class R>
void WriteRecord(RecordFile& f, const R& r, SourceLocation where = SourceLocation::current()) {
  f.Write(r.bytes(), where);
}

}  // namespace mrl
