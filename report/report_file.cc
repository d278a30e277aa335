#include "report/report_file.h"

#include <cerrno>
#include <memory>

namespace mrl {

std::string PartialReportName(const std::string& host_path) { return host_path + ".partial"; }

int WriteReportFile(FileSystem& fs, const std::string& host_path, std::string_view text) {
  const std::string partial = PartialReportName(host_path);
  std::unique_ptr<HostFile> file;
  int rc = fs.Open(partial, OpenMode::kCreate, &file);
  if (rc != 0) return rc;
  size_t put = 0;
  rc = file->Write(text.data(), text.size(), &put);
  if (rc == 0 && put != text.size()) rc = ENOSPC;
  if (rc == 0) rc = file->Sync();
  const int close_rc = file->Close();
  if (rc == 0) rc = close_rc;
  if (rc == 0) rc = fs.Rename(partial, host_path);
  if (rc != 0) fs.Remove(partial);
  return rc;
}

}  // namespace mrl
