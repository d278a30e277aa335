// LHA members through liblhasa: every LZH method it has (-lh0- to -lh7-,
// -lhx-, -lzs-, -lz4-, -lz5-, -pm0- to -pm2-) and header levels 0 to 3.
// Only its decoder is used; it never extracts anything itself.
#pragma once

#include "archivers/member_reader.h"

struct _LHAInputStream;
struct _LHAReader;
struct _LHAFileHeader;

namespace mrl {

class LhaReader : public MemberReader {
 public:
  explicit LhaReader(ArchiveSource& source);
  ~LhaReader() override;

  HeaderStatus Next(MemberHeader& header) override;
  DataStatus ReadData(int64_t limit, std::string* data, bool* cut) override;

 private:
  _LHAInputStream* stream_ = nullptr;
  _LHAReader* reader_ = nullptr;
  _LHAFileHeader* current_ = nullptr;
  int64_t members_ = 0;
};

}  // namespace mrl
