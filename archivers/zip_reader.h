// ZIP members through libarchive, the fast path for every method it has.
// A member it cannot decode (PKZIP 1.x's Shrink, Reduce and Implode,
// Deflate64) is handed to the legacy decoder.
#pragma once

#include <map>
#include <memory>

#include "archivers/member_reader.h"

struct archive;

namespace mrl {

class LegacyZip;

class ZipReader : public MemberReader {
 public:
  explicit ZipReader(ArchiveSource& source);
  ~ZipReader() override;

  HeaderStatus Next(MemberHeader& header) override;
  DataStatus ReadData(int64_t limit, std::string* data, bool* cut) override;
  std::string ErrorText() const override;

  // What libarchive's callbacks get: the source and the block handed out.
  struct Input {
    ArchiveSource* source = nullptr;
    unsigned char buffer[16384];
  };

 private:
  archive* archive_ = nullptr;
  std::unique_ptr<Input> input_;
  bool opened_ = false;
  std::string current_;  // stored name of the current member
  int64_t ordinal_ = 0;  // its place among the members of that name
  std::map<std::string, int64_t> seen_;
  std::unique_ptr<LegacyZip> legacy_;
};

}  // namespace mrl
