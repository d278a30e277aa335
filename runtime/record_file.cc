#include "runtime/record_file.h"

#include <algorithm>
#include <stdexcept>

#include "runtime/ctrl_break.h"
#include "runtime/dos_checks.h"
#include "runtime/error.h"

namespace mrl {
namespace {

// A read-ahead block: large enough that a .DIR file of thousands of
// entries takes a few calls, small beside the run's other buffers.
constexpr size_t kReadAheadBytes = 64 * 1024;

}  // namespace

RecordFile::RecordFile(Dos& dos, std::string dos_name, size_t record_size)
    : dos_(dos), name_(std::move(dos_name)), record_size_(record_size == 0 ? 1 : record_size) {}

RecordFile::~RecordFile() = default;

int RecordFile::TryOpen() { return OpenIn(OpenMode::kReadWrite); }

int RecordFile::TryOpenForReading() { return OpenIn(OpenMode::kRead); }

int RecordFile::TryOpenFileForReading() { return OpenIn(OpenMode::kRead, true); }

void RecordFile::OpenForReading(SourceLocation where) {
  RaiseIf(name_, TryOpenForReading(), where);
}

int RecordFile::OpenIn(OpenMode mode, bool only_regular) {
  CheckBreak();
  file_.Drop();
  opened_ = FileStatus{};
  std::unique_ptr<HostFile> file;
  if (mode == OpenMode::kRead) {
    // The name as written first, not through a link: the open is the
    // lookup when the opened file is a regular one (a read open never
    // waits on a pipe).
    std::string host;
    FileStatus status;
    if (dos_.AsWritten(name_, &host) && dos_.fs().Open(host, OpenMode::kReadNotLink, &file) == 0 &&
        (file->Status(&status) != 0 || !status.is_regular)) {
      file->Close();
      file.reset();
    }
    if (file) opened_ = status;
    if (!file) {
      FileStatus named;
      if (const int err = dos_.Resolve(name_, &host, &named); err != 0) return err;
      // What is no regular file, through a link or not, is not opened at all.
      if (only_regular && (!named.exists || !named.is_regular)) return dos::kFileNotFound;
      if (const int err = dos_.fs().Open(host, mode, &file); err != 0)
        return DosErrorFromErrno(err);
      // A directory opens for reading on the host, but is no file: refused
      // as a read-write open refuses it.
      FileStatus slow;
      if (file->Status(&slow) == 0) {
        if (slow.is_directory) {
          file->Close();
          return dos::kAccessDenied;
        }
        opened_ = slow;
      }
      if (only_regular && !opened_.is_regular) {
        file->Close();
        return dos::kFileNotFound;
      }
    }
  } else if (const int err = OpenForWriting(dos_, name_, mode, &file, &opened_); err != 0) {
    // Opened for reading and writing, so a read-only file cannot be opened.
    return err;
  }
  file_.Hold(std::move(file));
  position_ = 0;
  DropReadAhead();
  return 0;
}

void RecordFile::DropReadAhead() {
  read_next_ = UINT32_MAX;
  ahead_count_ = 0;
}

bool RecordFile::ReadAhead() {
  ahead_count_ = 0;
  const size_t records = std::max<size_t>(kReadAheadBytes / record_size_, 2);
  ahead_.resize(records * record_size_);
  const int64_t start = static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_);
  size_t got = 0;
  if (file_->Seek(start) != 0 || file_->Read(ahead_.data(), ahead_.size(), &got) != 0) return false;
  ahead_first_ = position_;
  ahead_count_ = static_cast<uint32_t>(got / record_size_);
  return ahead_count_ > 0;
}

void RecordFile::Open(SourceLocation where) { RaiseIf(name_, TryOpen(), where); }

int RecordFile::TryCreate() { return OpenIn(OpenMode::kCreate); }

void RecordFile::Create(SourceLocation where) { RaiseIf(name_, TryCreate(), where); }

bool RecordFile::OpenOrCreate(SourceLocation where) {
  if (TryOpen() == 0) return false;
  Create(where);
  return true;
}

int RecordFile::TryClose() {
  CheckBreak();
  if (!file_) return dos::kFileNotOpen;
  DropReadAhead();
  const int err = file_.Close();
  return DosErrorFromErrno(err);
}

void RecordFile::Close(SourceLocation where) { RaiseIf(name_, TryClose(), where); }

bool RecordFile::IsFile(const FileStatus& named) {
  CheckBreak();
  if (!file_ || !named.exists) return false;
  FileStatus own = opened_;
  if (!own.exists && file_->Status(&own) != 0) return false;
  return own.exists && own.device == named.device && own.inode == named.inode;
}

uint32_t RecordFile::Size(SourceLocation where) {
  CheckBreak();
  file_.Require(name_, where);
  int64_t bytes = 0;
  if (const int err = file_->Size(&bytes); err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
  return static_cast<uint32_t>(bytes / static_cast<int64_t>(record_size_));
}

bool RecordFile::Eof(SourceLocation where) {
  CheckBreak();
  if (file_ && Buffered(position_)) return false;
  return position_ >= Size(where);
}

bool RecordFile::BytesLeft(SourceLocation where) {
  CheckBreak();
  file_.Require(name_, where);
  if (Buffered(position_)) return true;
  int64_t bytes = 0;
  if (const int err = file_->Size(&bytes); err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
  return bytes > static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_);
}

void RecordFile::Seek(uint32_t record, SourceLocation where) {
  CheckBreak();
  file_.Require(name_, where);
  const int err = file_->Seek(static_cast<int64_t>(record) * static_cast<int64_t>(record_size_));
  if (err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
  position_ = record;
}

void RecordFile::Read(std::span<uint8_t> record, SourceLocation where) {
  CheckBreak();
  if (record.size() != record_size_) {
    throw std::invalid_argument("RecordFile::Read: buffer is not one record");
  }
  file_.Require(name_, where);
  // The second record read in sequence starts reading ahead; the first is
  // read alone (USERS.DAT: one record per open).
  if (Buffered(position_) || (position_ == read_next_ && ReadAhead())) {
    const size_t at = static_cast<size_t>(position_ - ahead_first_) * record_size_;
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(at), record_size_, record.begin());
    read_next_ = ++position_;
    return;
  }
  // Read alone, as in every case where reading ahead gave no whole record:
  // a short record or a failure is then reported just where it lies.
  ahead_count_ = 0;
  if (const int err =
          file_->Seek(static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_));
      err != 0) {
    RaiseOn(name_, DosErrorFromErrno(err), where);
  }
  size_t total = 0;
  int err = 0;
  while (total < record_size_) {
    size_t got = 0;
    err = file_->Read(record.data() + total, record_size_ - total, &got);
    if (err != 0 || got == 0) break;
    total += got;
  }
  if (total == record_size_) {
    read_next_ = ++position_;
    return;
  }
  // Back to the record's start, so the position stays on a record boundary.
  file_->Seek(static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_));
  RaiseOn(name_, err != 0 ? DosErrorFromErrno(err) : dos::kReadPastEnd, where);
}

bool RecordFile::ReadIfWhole(std::span<uint8_t> record, SourceLocation where) {
  CheckBreak();
  if (record.size() != record_size_) {
    throw std::invalid_argument("RecordFile::ReadIfWhole: buffer is not one record");
  }
  file_.Require(name_, where);
  DropReadAhead();
  const int64_t start = static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_);
  if (const int err = file_->Seek(start); err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
  size_t total = 0;
  while (total < record_size_) {
    size_t got = 0;
    if (const int err = file_->Read(record.data() + total, record_size_ - total, &got); err != 0) {
      file_->Seek(start);
      RaiseOn(name_, DosErrorFromErrno(err), where);
    }
    if (got == 0) break;
    total += got;
  }
  if (total < record_size_) {
    file_->Seek(start);
    return false;
  }
  ++position_;
  return true;
}

void RecordFile::Write(std::span<const uint8_t> record, SourceLocation where) {
  if (record.size() != record_size_) {
    throw std::invalid_argument("RecordFile::Write: buffer is not one record");
  }
  WriteBlock(record, where);
}

void RecordFile::WriteBlock(std::span<const uint8_t> records, SourceLocation where) {
  CheckBreak();
  if (records.empty() || records.size() % record_size_ != 0) {
    throw std::invalid_argument("RecordFile::WriteBlock: buffer is not whole records");
  }
  file_.Require(name_, where);
  if (read_next_ != UINT32_MAX || ahead_count_ != 0) {
    // Reading ahead moved the host file past the current record.
    DropReadAhead();
    const int64_t at = static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_);
    if (const int err = file_->Seek(at); err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
  }
  size_t put = 0;
  const int err = file_->Write(records.data(), records.size(), &put);
  if (err == 0 && put == records.size()) {
    position_ += static_cast<uint32_t>(records.size() / record_size_);
    return;
  }
  // A block cut short at the end of the file is taken back, so the file
  // keeps whole records only.
  const int64_t start = static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_);
  int64_t bytes = 0;
  if (put > 0 && file_->Size(&bytes) == 0 && bytes == start + static_cast<int64_t>(put)) {
    if (file_->Seek(start) == 0) file_->Truncate();
  }
  file_->Seek(start);
  RaiseOn(name_, err != 0 ? DosErrorFromErrno(err) : dos::kDiskWriteIncomplete, where);
}

void RecordFile::Truncate(SourceLocation where) {
  CheckBreak();
  file_.Require(name_, where);
  DropReadAhead();
  int err = file_->Seek(static_cast<int64_t>(position_) * static_cast<int64_t>(record_size_));
  if (err == 0) err = file_->Truncate();
  if (err != 0) RaiseOn(name_, DosErrorFromErrno(err), where);
}

bool RecordFileOpens(Dos& dos, const std::string& dos_name) {
  RecordFile file(dos, dos_name, 1);
  if (file.TryOpen() != 0) return false;
  file.TryClose();
  return true;
}

}  // namespace mrl
