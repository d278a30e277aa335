// A file of fixed-size records, opened read-write with no locks, read and
// written a whole record per call. Try* forms return the DOS number (0 ok)
// and leave nothing pending; the others raise a RunError at the caller.
#pragma once

#include <cstdint>
#include <memory>
#include "runtime/error.h"
#include <span>
#include <string>

#include "runtime/dos.h"

namespace mrl {

class RecordFile {
 public:
  RecordFile(Dos& dos, std::string dos_name, size_t record_size);
  ~RecordFile();  // closes quietly
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const std::string& name() const { return name_; }
  size_t record_size() const { return record_size_; }
  bool is_open() const { return file_ != nullptr; }

  // Existing file, read-write: 2 missing, 3 bad path, 5 read-only.
  int TryOpen();
  void Open(SourceLocation where = SourceLocation::current());
  // Existing file, read only: for looking without the power to change.
  int TryOpenForReading();
  // Created empty, or an existing one truncated (5 when read-only).
  int TryCreate();
  void Create(SourceLocation where = SourceLocation::current());
  // The open that falls back to creating a missing file (.DIR, EXTENDED.DAT,
  // the mail files): true when the file was created. One that exists but
  // cannot be opened (read-only) fails as its create would.
  bool OpenOrCreate(SourceLocation where = SourceLocation::current());
  int TryClose();
  void Close(SourceLocation where = SourceLocation::current());

  // Size in whole records; a partial last record is not counted.
  uint32_t Size(SourceLocation where = SourceLocation::current());
  uint32_t Position() const { return position_; }
  bool Eof(SourceLocation where = SourceLocation::current());
  // Any byte after the current record's start, a partial record included:
  // reading on then gives the whole record or failure 100.
  bool BytesLeft(SourceLocation where = SourceLocation::current());
  void Seek(uint32_t record, SourceLocation where = SourceLocation::current());
  // Reads one whole record; a missing or partial record raises 100.
  void Read(std::span<uint8_t> record,
            SourceLocation where = SourceLocation::current());
  // Writes one whole record with one host call; short or failed: 101.
  void Write(std::span<const uint8_t> record,
             SourceLocation where = SourceLocation::current());
  // Writes whole records with one host call (a mail text as one block).
  void WriteBlock(std::span<const uint8_t> records,
                  SourceLocation where = SourceLocation::current());
  // Cuts the file at the current record.
  void Truncate(SourceLocation where = SourceLocation::current());

 private:
  int OpenIn(OpenMode mode);
  Dos& dos_;
  std::string name_;
  size_t record_size_;
  std::unique_ptr<HostFile> file_;
  uint32_t position_ = 0;
};

}  // namespace mrl
