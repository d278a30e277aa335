#include "archivers/lha_reader.h"

#include <lhasa.h>

#include <cerrno>

namespace mrl {

namespace {

int ReadStream(void* handle, void* buffer, size_t size) {
  const ssize_t got = static_cast<ArchiveSource*>(handle)->Read(buffer, size);
  return got < 0 ? -1 : static_cast<int>(got);
}

int SkipStream(void* handle, size_t bytes) {
  return static_cast<ArchiveSource*>(handle)->Seek(static_cast<int64_t>(bytes), SEEK_CUR) >= 0;
}

void CloseStream(void*) {}

const LHAInputStreamType kStreamType = {ReadStream, SkipStream, CloseStream};

// CRC-16 as LHA stores it (polynomial A001h, reflected, starting at 0).
uint16_t Crc16(uint16_t crc, const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<unsigned char>(data[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

}  // namespace

LhaReader::LhaReader(ArchiveSource& source) : MemberReader(source) {
  stream_ = lha_input_stream_new(&kStreamType, &source_);
  if (stream_ != nullptr) {
    reader_ = lha_reader_new(stream_);
    // Plain: directories come once, as stored, never again as fakes.
    if (reader_ != nullptr) lha_reader_set_dir_policy(reader_, LHA_READER_DIR_PLAIN);
  }
}

LhaReader::~LhaReader() {
  if (reader_ != nullptr) lha_reader_free(reader_);
  if (stream_ != nullptr) lha_input_stream_free(stream_);
}

HeaderStatus LhaReader::Next(MemberHeader& header) {
  error_.clear();
  if (reader_ == nullptr) {
    error_ = "out of memory";
    return HeaderStatus::kFatal;
  }
  current_ = lha_reader_next_file(reader_);
  if (current_ == nullptr) {
    if (source_.timed_out()) return HeaderStatus::kFatal;
    if (members_ == 0) {
      error_ = "no LHA header found";
      return HeaderStatus::kFatal;
    }
    return HeaderStatus::kEnd;
  }
  ++members_;
  std::string stored;
  if (current_->path != nullptr) stored = current_->path;
  if (current_->filename != nullptr) stored += current_->filename;
  header.stored = stored;
  header.regular = current_->filename != nullptr && current_->symlink_target == nullptr &&
                   std::string_view(current_->compress_method) != LHA_COMPRESS_TYPE_DIR;
  return HeaderStatus::kMember;
}

DataStatus LhaReader::ReadData(int64_t limit, std::string& data, bool& cut) {
  error_.clear();
  data.clear();
  cut = false;
  if (lha_decoder_for_name(current_->compress_method) == nullptr) {
    error_ = std::string("compression method ") + current_->compress_method +
             " is not supported";
    return DataStatus::kUnsupported;
  }
  char chunk[16384];
  uint16_t crc = 0;
  for (;;) {
    const size_t got = lha_reader_read(reader_, chunk, sizeof chunk);
    if (got == 0) break;
    if (AppendUpTo(data, chunk, got, limit)) {
      cut = true;  // the rest is skipped by the next header read
      return DataStatus::kOk;
    }
    crc = Crc16(crc, chunk, got);
  }
  if (source_.timed_out()) return DataStatus::kFatal;
  if (data.size() != current_->length || crc != current_->crc) {
    error_ = data.size() != current_->length ? "data shorter than stored" : "CRC mismatch";
    data.clear();
    return DataStatus::kDamaged;
  }
  return DataStatus::kOk;
}

}  // namespace mrl
