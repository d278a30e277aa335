// A file of fixed-size records, opened read-write with no locks, read and
// written a whole record per call. Records read in sequence are read ahead
// in blocks (a .DIR file's names in a few host calls); what is read or
// fails, and where, stays that of reading record by record. Try* forms return the DOS number (0 ok)
// and leave nothing pending; the others raise a RunError at the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/dos.h"
#include "runtime/error.h"
#include "runtime/file_handle.h"

namespace mrl {

// Whether the name opens as the programs open record files (read and
// write); the file is closed again and nothing is left pending, so a
// read-only file or a directory tests as absent.
bool RecordFileOpens(Dos& dos, const std::string& dos_name);

class RecordFile {
 public:
  RecordFile(Dos& dos, std::string dos_name, size_t record_size);
  ~RecordFile();  // closes quietly
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const std::string& name() const { return name_; }
  size_t record_size() const { return record_size_; }
  bool is_open() const { return file_.is_open(); }

  // Existing file, read-write: 2 missing, 3 bad path, 5 read-only.
  int TryOpen();
  void Open(SourceLocation where = SourceLocation::current());
  // Existing file, read only: for looking without the power to change.
  int TryOpenForReading();
  // As TryOpenForReading, for a name that must be a regular file (through
  // a link too): anything else is not opened at all, and gives 2.
  int TryOpenFileForReading();
  void OpenForReading(SourceLocation where = SourceLocation::current());
  // Created empty, or an existing one truncated (5 when read-only).
  int TryCreate();
  void Create(SourceLocation where = SourceLocation::current());
  // The open that falls back to creating a missing file (.DIR, EXTENDED.DAT,
  // the mail files): true when the file was created. One that exists but
  // cannot be opened (read-only) fails as its create would.
  bool OpenOrCreate(SourceLocation where = SourceLocation::current());
  int TryClose();
  void Close(SourceLocation where = SourceLocation::current());

  // Is the open file the one `named` describes (its device and inode),
  // whatever its name names now? Told by the status the open took, else
  // asked of the host; false when closed or when the host cannot tell.
  bool IsFile(const FileStatus& named);
  // Forgets the records read ahead, so the next read asks the host: for a
  // file held open across entries that the BBS may write meanwhile.
  void ForgetReadAhead() { DropReadAhead(); }

  // Size in whole records; a partial last record is not counted.
  uint32_t Size(SourceLocation where = SourceLocation::current());
  uint32_t Position() const { return position_; }
  bool Eof(SourceLocation where = SourceLocation::current());
  // Any byte after the current record's start, a partial record included:
  // reading on then gives the whole record or failure 100.
  bool BytesLeft(SourceLocation where = SourceLocation::current());
  void Seek(uint32_t record, SourceLocation where = SourceLocation::current());
  // Reads one whole record; a missing or partial record raises 100.
  void Read(std::span<uint8_t> record, SourceLocation where = SourceLocation::current());
  // Reads the current record when the file holds it whole: true then, and
  // the position moves past it. False, nothing moved, when fewer bytes are
  // there (the record is not counted in Size); a failed read raises.
  bool ReadIfWhole(std::span<uint8_t> record, SourceLocation where = SourceLocation::current());
  // Writes one whole record with one host call; short or failed: 101.
  void Write(std::span<const uint8_t> record, SourceLocation where = SourceLocation::current());
  // Writes whole records with one host call (a mail text as one block).
  void WriteBlock(std::span<const uint8_t> records,
                  SourceLocation where = SourceLocation::current());
  // Cuts the file at the current record.
  void Truncate(SourceLocation where = SourceLocation::current());

 private:
  int OpenIn(OpenMode mode, bool only_regular = false);
  // Whole records from the current one on into the read-ahead block; false
  // when not even one could be read that way.
  bool ReadAhead();
  bool Buffered(uint32_t record) const {
    return record >= ahead_first_ && record - ahead_first_ < ahead_count_;
  }
  void DropReadAhead();

  Dos& dos_;
  std::string name_;
  size_t record_size_;
  FileHandle file_;
  // The opened file's own status as its open took it (exists false when
  // it took none).
  FileStatus opened_;
  uint32_t position_ = 0;
  // The record after the last one read, while reading goes on in sequence.
  uint32_t read_next_ = UINT32_MAX;
  std::vector<uint8_t> ahead_;
  uint32_t ahead_first_ = 0;
  uint32_t ahead_count_ = 0;
};

}  // namespace mrl
