// Every named field at its offset and width, and nothing written outside it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/mail_header_record.h"
#include "bbsfiles/scheme_record.h"
#include "bbsfiles/user_record.h"

namespace mrl {
namespace {

// Each byte distinct from its neighbours, so a stray write shows.
template <class R>
R Patterned() {
  R r;
  // Neighbours differ by 7, modulo 256: the bytes start 3, 10, 17. The values repeat after 256
  // bytes, which doesn't matter as each byte is compared at its own index.
  for (size_t i = 0; i < R::kSize; ++i) r.bytes()[i] = static_cast<uint8_t>(i * 7 + 3);
  return r;
}

// One integer field as the test expects it: where it lies, how many bytes it takes, a value to
// store, and its accessors wrapped as functions. The wrapping lets a single loop check fields of
// different types and signs.
template <class R>
struct IntField {
  const char* name;
  size_t offset;
  size_t width;
  int64_t value;
  std::function<void(R&, int64_t)> set;
  std::function<int64_t(const R&)> get;
};

// The same for a text field. The offset is that of the length byte, and the capacity doesn't count
// that byte.
template <class R>
struct TextField {
  const char* name;
  size_t offset;
  size_t capacity;
  std::function<void(R&, std::string_view)> set;
  std::function<std::string(const R&)> get;
};

// Builds the description from the accessor name F, using F() as getter and SetF() as setter. The
// value is cast to the getter's own return type, so signedness is tested as well: -2 in a 16-bit
// field must come back as -2, while an unsigned getter would give 65534.
#define INT_FIELD(R, F, offset, width, value)                                           \
  IntField<R> {                                                                         \
#F, offset, width, value,                                                             \
        [](R& r, int64_t v) { r.Set##F(static_cast<decltype(std::declval<R>().F())>(v)); }, \
        [](const R& r) { return static_cast<int64_t>(r.F()); } \
  }
#define TEXT_FIELD(R, F, offset, capacity)                                               \
  TextField<R> {                                                                         \
#F, offset, capacity,                                                                \
        [](R & r, std::string_view t) { r.Set##F(t); }, [](const R& r) { return r.F(); } \
  }

// Bytes of the record that must differ from the pattern: the field's.
template <class R>
void ExpectOnlyChanged(const R& r, size_t offset, const std::vector<uint8_t>& field) {
  // The expected surroundings are a fresh pattern, so the record passed in must have started as
  // Patterned and had just this one field changed.
  const R before = Patterned<R>();
  for (size_t i = 0; i < R::kSize; ++i) {
    if (i >= offset && i < offset + field.size()) {
      EXPECT_EQ(r.bytes()[i], field[i - offset]) << "field byte " << i;
    } else {
      EXPECT_EQ(r.bytes()[i], before.bytes()[i]) << "byte " << i << " outside the field";
    }
  }
}

template <class R>
void CheckIntFields(const std::vector<IntField<R>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // Each field gets a new record, as the comparison below allows for a single change.
    R r = Patterned<R>();
    f.set(r, f.value);
    EXPECT_EQ(f.get(r), f.value);
    std::vector<uint8_t> little_endian;
    for (size_t i = 0; i < f.width; ++i) {
      // Takes the expected bytes from the value itself, lowest first, independently of the
      // record's code. The cast to unsigned makes the shift plain for negative values: -2 in two
      // bytes gives FE FF.
      little_endian.push_back(static_cast<uint8_t>(static_cast<uint64_t>(f.value) >> (8 * i)));
    }
    ExpectOnlyChanged(r, f.offset, little_endian);
  }
}

template <class R>
void CheckTextFields(const std::vector<TextField<R>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    // Too long: cut to the capacity, and the next field is not reached.
    R r = Patterned<R>();
    f.set(r, std::string(f.capacity + 3, 'x'));
    EXPECT_EQ(f.get(r), std::string(f.capacity, 'x'));
    // The field on disk is the length byte and then the characters, hence capacity + 1. For a
    // capacity of 12 that is 12 followed by twelve x's.
    std::vector<uint8_t> full(f.capacity + 1, 'x');
    full[0] = static_cast<uint8_t>(f.capacity);
    ExpectOnlyChanged(r, f.offset, full);

    // Short: the length byte and two characters; the rest keeps its bytes.
    r = Patterned<R>();
    f.set(r, "ab");
    EXPECT_EQ(f.get(r), "ab");
    ExpectOnlyChanged(r, f.offset, {2, 'a', 'b'});
  }
}

TEST(RecordLayoutTest, Sizes) {
  EXPECT_EQ(GeneralRecord::kSize, 9471u);
  EXPECT_EQ(SchemeRecord::kSize, 231u);
  EXPECT_EQ(FileAreaRecord::kSize, 237u);
  EXPECT_EQ(UserRecord::kSize, 1567u);
  EXPECT_EQ(FileEntryRecord::kSize, 146u);
  EXPECT_EQ(ExtendedRecord::kSize, 204u);
  EXPECT_EQ(MailPartyBlock::kSize, 122u);
  EXPECT_EQ(MailHeaderRecord::kSize, 326u);
  EXPECT_EQ(sizeof(FileEntryRecord), 146u);  // whole arrays of records stay packed
}

TEST(RecordLayoutTest, GeneralRecord) {
  using R = GeneralRecord;
  CheckTextFields<R>({TEXT_FIELD(R, DataPath, 0, 163), TEXT_FIELD(R, MsgPath, 164, 81),
                      TEXT_FIELD(R, TempPath, 246, 40)});
  CheckIntFields<R>({INT_FIELD(R, PointDivisor, 2260, 1, 0xA5)});
}

TEST(RecordLayoutTest, SchemeRecordColors) {
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    SchemeRecord r = Patterned<SchemeRecord>();
    r.SetSchemeColor(k, 0x9E);
    EXPECT_EQ(r.SchemeColor(k), 0x9E);
    // Entries count from 1, so entry 1 is the byte at 31 and entry 10 the one at 40.
    ExpectOnlyChanged(r, static_cast<size_t>(30 + k), {0x9E});
  }
  // The caret code with digit 3 selects entry 4, the byte at offset 34.
  SchemeRecord r;
  r.bytes()[34] = 0x1B;
  EXPECT_EQ(r.SchemeColor(4), 0x1B);
}

TEST(RecordLayoutTest, SchemeColorOutsideTheTableStoresNothing) {
  SchemeRecord r = Patterned<SchemeRecord>();
  // 0 and 11 are the nearest numbers outside the table. Writing them must leave the pattern whole,
  // because an unchecked 30 + k would hit the bytes at 30 and 41.
  r.SetSchemeColor(0, 1);
  r.SetSchemeColor(11, 1);
  EXPECT_EQ(r, Patterned<SchemeRecord>());
  EXPECT_EQ(r.SchemeColor(0), 0);
  EXPECT_EQ(r.SchemeColor(11), 0);
}

TEST(RecordLayoutTest, FileAreaRecord) {
  using R = FileAreaRecord;
  CheckTextFields<R>({TEXT_FIELD(R, AreaName, 0, 40), TEXT_FIELD(R, AreaFileName, 41, 12),
                      TEXT_FIELD(R, DownloadPath, 54, 108)});
  CheckIntFields<R>({INT_FIELD(R, AreaFlags, 163, 1, 0x5A)});
}

TEST(RecordLayoutTest, CdRomFlagIsBit20h) {
  FileAreaRecord r;
  // 0xDF sets each bit except 20h, so a test of the wrong bit would answer true here.
  r.SetAreaFlags(0xDF);
  EXPECT_FALSE(r.IsCdRom());
  r.SetAreaFlags(FileAreaRecord::kCdRomFlag);
  EXPECT_TRUE(r.IsCdRom());
  EXPECT_EQ(r.bytes()[163], 0x20);
}

TEST(RecordLayoutTest, UserRecord) {
  using R = UserRecord;
  CheckTextFields<R>({TEXT_FIELD(R, UserName, 0, 36), TEXT_FIELD(R, SecondName, 37, 36)});
  CheckIntFields<R>({INT_FIELD(R, MailWaiting, 443, 1, 0xC3)});
}

TEST(RecordLayoutTest, FileEntryRecord) {
  using R = FileEntryRecord;
  CheckTextFields<R>({TEXT_FIELD(R, FileName, 0, 12), TEXT_FIELD(R, Description, 13, 60),
                      TEXT_FIELD(R, UploaderName, 83, 36), TEXT_FIELD(R, DateText, 120, 8)});
  // Negative values check that signed fields keep their sign. ExtPointer is tested twice because
  // -1 is four equal bytes and can't show their order, while 0x12345678 must be stored as 78 56 34
  // 12.
  CheckIntFields<R>({
      INT_FIELD(R, FilePoints, 74, 2, -2),
      INT_FIELD(R, Reserved76, 76, 2, 0xBEEF),
      INT_FIELD(R, TailBytes, 78, 1, 0x7F),
      INT_FIELD(R, Blocks, 79, 2, 0xFFFE),
      INT_FIELD(R, UploaderNum, 81, 2, -3),
      INT_FIELD(R, DayNumber, 129, 2, 3452),
      INT_FIELD(R, ExtPointer, 131, 4, -1),
      INT_FIELD(R, ExtPointer, 131, 4, 0x12345678),
      INT_FIELD(R, Reserved135, 135, 1, 0x99),
  });
}

TEST(RecordLayoutTest, FileEntryBbsTailIsTheLastTenBytes) {
  FileEntryRecord r = Patterned<FileEntryRecord>();
  const FileEntryRecord& cr = r;
  // The read view must point into the record itself at 136, not at a copy; the loop below then
  // shows that the writable view changes the record.
  EXPECT_EQ(cr.BbsTail().data(), cr.bytes().data() + 136);
  for (auto& b : r.BbsTail()) b = 0xEE;
  ExpectOnlyChanged(r, 136, std::vector<uint8_t>(10, 0xEE));
}

TEST(RecordLayoutTest, ExtendedRecordLines) {
  // Each line takes 51 bytes, a length byte and 50 characters, so four lines fill the 204-byte
  // record.
  const size_t offsets[] = {0, 51, 102, 153};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    using R = ExtendedRecord;
    // Written out without the macro because the accessors take a line number, which the lambdas
    // capture.
    CheckTextFields<R>({TextField<R>{"ExtLine", offsets[n - 1], 50,
                                     [n](R& r, std::string_view t) { r.SetExtLine(n, t); },
                                     [n](const R& r) { return r.ExtLine(n); }}});
  }
  ExtendedRecord r = Patterned<ExtendedRecord>();
  // Lines count from 1, so 0 and 5 are just outside. Storing there does nothing, and reading gives
  // an empty text.
  r.SetExtLine(0, "x");
  r.SetExtLine(5, "x");
  EXPECT_EQ(r, Patterned<ExtendedRecord>());
  EXPECT_EQ(r.ExtLine(5), "");
}

TEST(RecordLayoutTest, MailPartyBlock) {
  using R = MailPartyBlock;
  CheckIntFields<R>({INT_FIELD(R, Reserved0, 0, 1, 0x42), INT_FIELD(R, UserNumber, 1, 2, 0x0102)});
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    R r = Patterned<R>();
    r.SetReservedWord(i, 0xA1B2);
    EXPECT_EQ(r.ReservedWord(i), 0xA1B2);
    // The words are at 114, 116, 118 and 120, each with its low byte first.
    ExpectOnlyChanged(r, 114 + 2 * static_cast<size_t>(i), {0xB2, 0xA1});
  }
}

// The mail's writer wants zeros after every text, so these clear their field.
template <class R>
void CheckZeroFilledTextFields(const std::vector<TextField<R>>& fields) {
  for (const auto& f : fields) {
    SCOPED_TRACE(f.name);
    R r = Patterned<R>();
    f.set(r, "ab");
    EXPECT_EQ(f.get(r), "ab");
    // Zeros up to the full capacity: unlike in CheckTextFields, pattern bytes left after the two
    // characters are a failure.
    std::vector<uint8_t> field(f.capacity + 1, 0);
    field[0] = 2;
    field[1] = 'a';
    field[2] = 'b';
    ExpectOnlyChanged(r, f.offset, field);

    r = Patterned<R>();
    // One character too many is enough to show the cut to the capacity.
    f.set(r, std::string(f.capacity + 1, 'y'));
    EXPECT_EQ(f.get(r), std::string(f.capacity, 'y'));
  }
}

TEST(RecordLayoutTest, MailPartyBlockNames) {
  using R = MailPartyBlock;
  CheckZeroFilledTextFields<R>({TEXT_FIELD(R, FirstName, 3, 36), TEXT_FIELD(R, SecondName, 40, 36),
                                TEXT_FIELD(R, ThirdName, 77, 36)});
}

TEST(RecordLayoutTest, MailHeaderRecord) {
  using R = MailHeaderRecord;
  // DateTime appears twice, the second time negative, to show that the field is signed.
  CheckIntFields<R>({
      INT_FIELD(R, TextPosition, 244, 4, 1001),
      INT_FIELD(R, TextLength, 248, 2, 89),
      INT_FIELD(R, Reserved250, 250, 2, 0xCAFE),
      INT_FIELD(R, DateTime, 252, 4, 825683415),
      INT_FIELD(R, DateTime, 252, 4, -5),
      INT_FIELD(R, DayOfWeek, 256, 1, 6),
      INT_FIELD(R, Reserved257, 257, 1, 0x81),
      INT_FIELD(R, Reserved258, 258, 2, 0x1357),
      INT_FIELD(R, Reserved321, 321, 1, 0x82),
      INT_FIELD(R, Reserved322, 322, 2, 0x2468),
      INT_FIELD(R, Reserved324, 324, 2, 0x9753),
  });
  CheckZeroFilledTextFields<R>({TEXT_FIELD(R, Subject, 260, 40), TEXT_FIELD(R, Text301, 301, 19)});
}

TEST(RecordLayoutTest, MailHeaderPartyBlocksAreCopies) {
  MailPartyBlock sender = Patterned<MailPartyBlock>();
  MailPartyBlock recipient;
  recipient.SetUserNumber(1);
  recipient.SetFirstName("Sam Sysop");

  MailHeaderRecord r = Patterned<MailHeaderRecord>();
  r.SetSender(sender);
  r.SetRecipient(recipient);
  // The two blocks lie side by side, so bytes 0 to 243 are checked as one field, and the header's
  // own fields from 244 on must keep the pattern.
  std::vector<uint8_t> both(sender.bytes().begin(), sender.bytes().end());
  both.insert(both.end(), recipient.bytes().begin(), recipient.bytes().end());
  ExpectOnlyChanged(r, 0, both);
  EXPECT_EQ(r.Sender(), sender);
  EXPECT_EQ(r.Recipient().FirstName(), "Sam Sysop");

  MailPartyBlock copy = r.Recipient();
  copy.SetUserNumber(7);  // a copy: the record keeps its own bytes
  EXPECT_EQ(r.Recipient().UserNumber(), 1);
}

// A record read from disk, changed in one field and written back, keeps
// every other byte: the user record's waiting-mail count is the real case.
TEST(RecordLayoutTest, ChangingOneFieldKeepsTheRest) {
  UserRecord r = Patterned<UserRecord>();
  const UserRecord before = r;
  // The pattern puts 443 * 7 + 3 = 3104 at this byte, which is 32 modulo 256, so the count goes
  // from 32 to 33.
  r.SetMailWaiting(static_cast<uint8_t>(r.MailWaiting() + 1));
  // Writing a text back over itself must change nothing. The pattern's length bytes are 3 at
  // offset 0 and 6 at offset 37, both within the capacity of 36, and the setters leave the bytes
  // past the text alone. A zero-filling setter would fail here.
  r.SetUserName(r.UserName());
  r.SetSecondName(r.SecondName());
  for (size_t i = 0; i < UserRecord::kSize; ++i) {
    if (i != 443) {
      EXPECT_EQ(r.bytes()[i], before.bytes()[i]) << i;
    }
  }
  // The cast makes the expected count wrap within a byte, just as the stored one does.
  EXPECT_EQ(r.bytes()[443], static_cast<uint8_t>(before.bytes()[443] + 1));
}

}  // namespace
}  // namespace mrl
