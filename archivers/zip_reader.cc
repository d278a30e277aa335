#include "archivers/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cerrno>
#include <cstring>

#include "archivers/legacy_zip.h"

namespace mrl {

namespace {

la_ssize_t ReadSource(archive* a, void* data, const void** block) {
  auto* input = static_cast<ZipReader::Input*>(data);
  ArchiveSource* source = input->source;
  const ssize_t got = source->Read(input->buffer, sizeof input->buffer);
  if (got < 0) {
    archive_set_error(a, errno, "%s",
                      errno == ETIMEDOUT ? "time limit reached" : std::strerror(errno));
    return ARCHIVE_FATAL;
  }
  *block = input->buffer;
  return got;
}

la_int64_t SkipSource(archive* a, void* data, la_int64_t request) {
  ArchiveSource* source = static_cast<ZipReader::Input*>(data)->source;
  if (source->Seek(request, SEEK_CUR) < 0) {
    if (source->timed_out()) {
      archive_set_error(a, ETIMEDOUT, "time limit reached");
      return ARCHIVE_FATAL;
    }
    return 0;  // libarchive then reads instead
  }
  return request;
}

la_int64_t SeekSource(archive* a, void* data, la_int64_t offset, int whence) {
  ArchiveSource* source = static_cast<ZipReader::Input*>(data)->source;
  const int64_t position = source->Seek(offset, whence);
  if (position < 0 && source->timed_out()) archive_set_error(a, ETIMEDOUT, "time limit reached");
  return position < 0 ? ARCHIVE_FATAL : position;
}

int CloseSource(archive*, void*) { return ARCHIVE_OK; }

// libarchive converts a name stored as UTF-8 (flagged so, or given in a
// Unicode path field) to the locale's character set, and in the C locale
// gives no name at all for one outside ASCII. Under a UTF-8 locale for the
// thread, whatever the program's own, such a name comes out in its UTF-8
// bytes, and a name without the flag as stored, so a request matches the
// bytes the archive holds. Without C.UTF-8 the program's locale stands.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

ZipReader::ZipReader(ArchiveSource& source)
    : MemberReader(source), archive_(archive_read_new()), input_(std::make_unique<Input>()) {
  input_->source = &source_;
  // No outer compression filters: an upload is a ZIP archive as it stands,
  // and every filter left out is code an upload cannot reach.
  archive_read_support_format_zip(archive_);
  archive_read_set_seek_callback(archive_, SeekSource);
}

ZipReader::~ZipReader() { archive_read_free(archive_); }

std::string ZipReader::ErrorText() const {
  if (!error_.empty()) return error_;
  if (source_.timed_out()) return "time limit reached";
  const char* text = archive_error_string(archive_);
  return text ? text : "truncated or damaged data";
}

HeaderStatus ZipReader::Next(MemberHeader& header) {
  error_.clear();
  const Utf8Names names;
  if (!opened_) {
    opened_ = true;
    if (archive_read_open2(archive_, input_.get(), nullptr, ReadSource, SkipSource, CloseSource) !=
        ARCHIVE_OK) {
      return HeaderStatus::kFatal;
    }
  }
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(archive_, &entry);
  if (status == ARCHIVE_EOF) return HeaderStatus::kEnd;
  if (status == ARCHIVE_FATAL || source_.timed_out()) return HeaderStatus::kFatal;
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return HeaderStatus::kDamaged;
  const char* stored = archive_entry_pathname(entry);
  header.stored = stored ? stored : "";
  header.regular = archive_entry_filetype(entry) == AE_IFREG &&
                   archive_entry_symlink(entry) == nullptr &&
                   archive_entry_hardlink(entry) == nullptr;
  header.encrypted = archive_entry_is_encrypted(entry) != 0;
  ordinal_ = seen_[header.stored]++;
  current_ = header.stored;
  return HeaderStatus::kMember;
}

DataStatus ZipReader::ReadData(int64_t limit, std::string* data, bool* cut) {
  error_.clear();
  char chunk[16384];
  *cut = false;
  data->clear();
  for (;;) {
    const la_ssize_t got = archive_read_data(archive_, chunk, sizeof chunk);
    if (got == 0) return DataStatus::kOk;
    if (got < 0) break;
    if (AppendUpTo(data, chunk, static_cast<size_t>(got), limit)) {
      *cut = true;  // the rest is skipped by the next header read
      return DataStatus::kOk;
    }
  }
  if (source_.timed_out() || archive_errno(archive_) == ETIMEDOUT) return DataStatus::kFatal;
  if (data->empty()) {
    // libarchive has no decoder for the member: PKZIP 1.x methods go to
    // the legacy decoder, found again in the archive's own directory.
    if (!legacy_) legacy_ = std::make_unique<LegacyZip>(source_);
    const LegacyZip::Outcome outcome = legacy_->Read(current_, ordinal_, limit, data, cut);
    if (outcome.status != LegacyZip::Status::kNotLegacy) {
      error_ = outcome.error;
      switch (outcome.status) {
        case LegacyZip::Status::kOk: return DataStatus::kOk;
        case LegacyZip::Status::kUnsupported: return DataStatus::kUnsupported;
        default: return source_.timed_out() ? DataStatus::kFatal : DataStatus::kDamaged;
      }
    }
  }
  return DataStatus::kDamaged;
}

}  // namespace mrl
