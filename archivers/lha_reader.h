// LHA members through liblhasa: every LZH method it has (-lh0- to -lh7-,
// -lhx-, -lzs-, -lz4-, -lz5-, -pm0- to -pm2-) and header levels 0 to 3.
// Only its decoder is used; it never extracts anything itself.
#pragma once

#include "archivers/archive_source.h"
#include "archivers/member_reader.h"

struct _LHAInputStream;
struct _LHAReader;
struct _LHAFileHeader;

namespace mrl {

class LhaReader : public MemberReader {
 public:
  explicit LhaReader(ArchiveSource& source);
  ~LhaReader() override;
  LhaReader(const LhaReader&) = delete;
  LhaReader& operator=(const LhaReader&) = delete;

  HeaderStatus Next(MemberHeader& header) override;
  DataStatus ReadData(int64_t limit, std::string& data, bool& cut) override;
  std::string ErrorText() const override;
  bool TimedOut() const override { return source_.timed_out(); }

 private:
  ArchiveSource& source_;
  _LHAInputStream* stream_ = nullptr;
  _LHAReader* reader_ = nullptr;
  _LHAFileHeader* current_ = nullptr;
  int64_t members_ = 0;
  std::string error_;
};

}  // namespace mrl
