/*
 * Loads the configuration through a record file and replaces it as a whole file, passing the
 * caller's source location down to the calls that do so.
 */
#include "config/config_file.h"

#include "bbsfiles/record_io.h"
#include "runtime/record_file.h"
#include "runtime/whole_file.h"

namespace mrl {

ConfigRecord LoadRunConfig(Dos& dos, SourceLocation where) {
  ConfigRecord rec;
  RecordFile file(dos, kConfigFileName, ConfigRecord::kSize);
  file.Open(where);
  ReadRecord(file, rec, where);
  file.Close(where);
  return rec;
}

void RewriteRunConfig(Dos& dos, const ConfigRecord& rec, SourceLocation where) {
  ReplaceFile(dos, kConfigFileName, rec.bytes(), where);
}

}  // namespace mrl
