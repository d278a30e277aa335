// Whole records through a RecordFile opened with the record's size.
#pragma once

#include <source_location>

#include "runtime/record_file.h"

namespace mrl {

// A missing or partial record raises 100 (read past the end).
template <class R>
void ReadRecord(RecordFile& f, R& r,
                std::source_location where = std::source_location::current()) {
  f.Read(r.bytes(), where);
}

// One host call per record; a short write raises 101.
template <class R>
void WriteRecord(RecordFile& f, const R& r,
                 std::source_location where = std::source_location::current()) {
  f.Write(r.bytes(), where);
}

}  // namespace mrl
