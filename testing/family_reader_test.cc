/*
 * Builds small binary files by hand and checks that each family's readers give back the names,
 * sizes, dates, texts and paths placed in them. Raw lays out one zero-filled record through
 * chained setters, WriteFileBytes puts it in a temporary directory, and a reader is then called on
 * that path. The offsets and record sizes are mostly spelled out here as numbers rather than taken
 * from the readers, so a wrong offset on either side shows up as a mismatch. Malformed files must
 * end in std::runtime_error.
 */
#include "testing/family_reader.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/files.h"
#include "testing/temp_dir.h"

namespace mrl::family {
namespace {

// A record built by hand: bytes at the offsets the BBS's definitions give.
class Raw {
 public:
  // Fields a test does not set stay zero, which reads as the number 0 or as a string of length 0.
  explicit Raw(size_t size) : b_(size, '\0') {}
  // Stores a length byte at off and the characters after it. The text must fit inside the record:
  // replace would lengthen b_ if it ran past the end, and the record size would then be wrong.
  Raw& Str(size_t off, std::string_view text) {
    b_[off] = static_cast<char>(text.size());
    b_.replace(off + 1, text.size(), text);
    return *this;
  }
  Raw& Byte(size_t off, uint8_t v) {
    b_[off] = static_cast<char>(v);
    return *this;
  }
  // Low byte first: 15331 is 0x3BE3, so E3 is stored at off and 3B at off + 1.
  Raw& Word(size_t off, uint16_t v) { return Byte(off, v & 0xFF).Byte(off + 1, v >> 8); }
  // Goes through uint32_t so that the shift is plain for negative values too; -1 becomes four FF
  // bytes.
  Raw& Long(size_t off, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return Word(off, u & 0xFFFF).Word(off + 2, u >> 16);
  }
  // The reference lives only as long as the Raw, so callers copy it within the expression that
  // builds the temporary.
  const std::string& bytes() const { return b_; }

 private:
  std::string b_;
};

// The 1988 rows straddle a leap day: 1095 days lead up to January 1, and 31 + 28 more give 1154
// for February 29. For the packed form, 6574 days from 1970 times 86400, plus the one second, is
// 567993601.
TEST(FamilyReader, DatesCountAsEachVersionCounts) {
  struct Case {
    int m, d, y;
    uint16_t day_number;
    int32_t packed;
  } cases[] = {
      {1, 1, 1988, 1095, 567993601},     {3, 1, 1988, 1155, 573177601},
      {2, 29, 1988, 1154, 573091201},    {1, 1, 2000, 5478, 946684801},
      {12, 21, 2026, 15329, 1797811201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m) + "-" + std::to_string(c.d) + "-" + std::to_string(c.y));
    EXPECT_EQ(Y2kDayNumber(c.m, c.d, c.y), c.day_number);
    EXPECT_EQ(PackedDate(c.m, c.d, c.y), c.packed);
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", c.m, c.d, c.y);
    EXPECT_EQ(PackedDateText(c.packed), text);
  }
  // The result is unsigned, so without the floor at 0 the day before the epoch would wrap to
  // 65535.
  EXPECT_EQ(Y2kDayNumber(12, 31, 1984), 0);
}

TEST(FamilyReader, ReadsAnEntryOfEachFamilyWithItsExtendedText) {
  TempDir tmp;
  const std::filesystem::path root = tmp.path();
  // want is filled in only for the fields a case checks; the loop below skips an owner name or
  // extended record left empty.
  struct Case {
    Family family;
    std::string dir, store;
    DirEntry want;
  };
  // pre: 146-byte entry, EXTENDED.DAT of 4 lines; the shown lines end at the
  // first empty one.
  const std::string pre_dir = Raw(146)
                                  .Str(0, "FOO     .ZIP")
                                  .Str(13, "First line")
                                  .Word(74, 3)
                                  .Byte(78, 104)
                                  .Word(79, 7)
                                  .Word(81, 2)
                                  .Str(83, "ULLA")
                                  .Str(120, "12/21/26")
                                  .Word(129, 15331)
                                  .Long(131, 1)
                                  .bytes();
  // Each record is 4 lines of 51 bytes. The entry's pointer is 1 and counts from 0, so it names
  // the second record, where "three" sits at 2 * 51 behind an empty line.
  const std::string pre_ext = Raw(204).bytes() + Raw(204).Str(0, "one").Str(102, "three").bytes();
  // y2ka2: 148 bytes, the date two bytes longer, EXTENDED.DAT of 9 lines.
  const std::string y2k_dir = Raw(148)
                                  .Str(0, "BAR     .ARJ")
                                  .Str(13, "Y2K line")
                                  .Byte(78, 0)
                                  .Word(79, 2)
                                  .Word(81, 1)
                                  .Str(83, "SAM SYSOP")
                                  .Str(120, "12-21-2026")
                                  .Word(131, 15330)
                                  .Long(133, 0)
                                  .Byte(137, 1)
                                  .bytes();
  const std::string y2k_ext = Raw(459).Str(0, "a").Str(51, "b").Str(408, "nine").bytes();
  // 1.2x: 124 bytes, size in bytes, date in seconds, text in the .EXT stream.
  const std::string v12_dir = Raw(124)
                                  .Str(0, "BAZ     .LZH")
                                  .Str(13, "New line")
                                  .Word(64, 1)
                                  .Long(66, 5)
                                  .Long(70, 300000)
                                  .Word(74, 1)
                                  .Str(76, "SAM SYSOP")
                                  .Long(113, 1797811201)
                                  .Long(117, 4)
                                  .Word(121, 9)
                                  .bytes();
  // The pointer 4 counts from 1, so the text starts after the three filler bytes. Its size of 9
  // covers both length bytes: 1 + 3 + 1 + 4.
  const std::string v12_ext = std::string("\x02xx") + "\x03one\x04two!";
  Case cases[] = {
      {Family::kPre, pre_dir, pre_ext, {}},
      {Family::kY2ka2, y2k_dir, y2k_ext, {}},
      {Family::k140, v12_dir, v12_ext, {}},
  };
  cases[0].want.name = "FOO     .ZIP";
  cases[0].want.size = 7 * 128 + 104;
  cases[0].want.owner_name = "ULLA";
  cases[0].want.date_text = "12/21/26";
  // Deliberately checked as the stored word: Y2kDayNumber gives 15329 for this date, so a reader
  // that worked the number out from the date text would fail here.
  cases[0].want.day_number = 15331;
  cases[0].want.extended = {"one"};
  cases[0].want.extended_record = {"one", "", "three", ""};
  cases[1].want.name = "BAR     .ARJ";
  // Two blocks of 128 with a sizemod of 0 add nothing further.
  cases[1].want.size = 256;
  cases[1].want.date_text = "12-21-2026";
  cases[1].want.day_number = 15330;
  cases[1].want.extended = {"a", "b"};
  cases[2].want.name = "BAZ     .LZH";
  cases[2].want.size = 300000;
  cases[2].want.date_text = "12-21-2026";
  cases[2].want.extended = {"one", "two!"};
  for (const Case& c : cases) {
    SCOPED_TRACE(FamilyName(c.family));
    const auto dir = root / (std::string(FamilyName(c.family)) + ".DIR");
    const auto ext = root / (std::string(FamilyName(c.family)) + ".EXT");
    WriteFileBytes(dir, c.dir);
    WriteFileBytes(ext, c.store);
    const std::vector<DirEntry> got = ReadDir(c.family, dir, ext);
    // An assertion rather than an expectation, because got[0] below must exist.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, c.want.name);
    EXPECT_EQ(got[0].size, c.want.size);
    EXPECT_EQ(got[0].date_text, c.want.date_text);
    EXPECT_EQ(got[0].day_number, c.want.day_number);
    EXPECT_EQ(got[0].extended, c.want.extended);
    if (!c.want.extended_record.empty()) {
      EXPECT_EQ(got[0].extended_record, c.want.extended_record);
    }
    if (!c.want.owner_name.empty()) {
      EXPECT_EQ(got[0].owner_name, c.want.owner_name);
    }
  }
}

TEST(FamilyReader, RefusesWhatTheVersionCannotRead) {
  TempDir tmp;
  const std::filesystem::path root = tmp.path();
  const auto dir = root / "A.DIR";
  const auto ext = root / "EXTENDED.DAT";
  // Each row breaks one rule. Pointer 1 needs a second record where the store has only record 0;
  // 203 bytes is one short of a record; 9 bytes of text cannot come from a 4-byte file; a length
  // of 13 exceeds the 12 characters before the next field. The last row's pointer is -1, so that
  // extended text plays no part in the failure.
  struct Case {
    const char* label;
    Family family;
    std::string dir, store;
  } cases[] = {
      {"a 146-byte entry in a y2ka2 .DIR", Family::kY2ka2, Raw(146).Long(133, -1).bytes(), ""},
      {"a pointer past EXTENDED.DAT", Family::kY2ka2, Raw(148).Long(133, 1).bytes(),
       Raw(459).bytes()},
      {"a partial EXTENDED.DAT record", Family::kPre, Raw(146).Long(131, 0).bytes(),
       Raw(203).bytes()},
      {"a .EXT text past the file", Family::k120, Raw(124).Long(117, 1).Word(121, 9).bytes(),
       "\x03one"},
      {"a .EXT pointer of 0", Family::k120, Raw(124).Long(117, 0).Word(121, 4).bytes(), "\x03one"},
      {"a length byte above the field", Family::kPre, Raw(146).Byte(0, 13).Long(131, -1).bytes(),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both files are replaced on every pass, so nothing from the previous row can cause the throw.
    WriteFileBytes(dir, c.dir);
    WriteFileBytes(ext, c.store);
    EXPECT_THROW(ReadDir(c.family, dir, ext), std::runtime_error);
  }
}

TEST(FamilyReader, FindsEachVersionsWaitingCountAndPaths) {
  TempDir tmp;
  const std::filesystem::path root = tmp.path();
  for (Family f : AllFamilies()) {
    SCOPED_TRACE(FamilyName(f));
    const Sizes sizes = SizesOf(f);
    const bool v12 = sizes.entry == 124;
    // The offset of the waiting count depends on the record layout: 408 with 124-byte entries,
    // otherwise 457 in a 512-byte user record and 443 in the remaining size.
    const size_t waiting = v12 ? 408 : sizes.user == 512 ? 457 : 443;
    // The blank first record makes the reader step by the right record size to find the second
    // one.
    const std::string users =
        Raw(sizes.user).bytes() +
        Raw(sizes.user).Str(0, "Sam Sysop").Str(37, "Sam").Byte(waiting, 4).bytes();
    WriteFileBytes(root / "USERS.DAT", users);
    const std::vector<User> got = ReadUsers(f, root / "USERS.DAT");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].name, "Sam Sysop");
    EXPECT_EQ(got[1].waiting, 4);

    // The three paths are not shifted by one common amount between the layouts: the first moves by
    // 275, the other two by 234, so each offset is given separately.
    const size_t base = v12 ? 275 : 0;
    WriteFileBytes(root / "RENEGADE.DAT", Raw(sizes.system)
                                              .Str(base, "DATA\\")
                                              .Str(v12 ? 398 : 164, "MSGS\\")
                                              .Str(v12 ? 480 : 246, "TEMP\\")
                                              .bytes());
    const System s = ReadSystem(f, root / "RENEGADE.DAT");
    EXPECT_EQ(s.data_path, "DATA\\");
    EXPECT_EQ(s.msg_path, "MSGS\\");
    EXPECT_EQ(s.temp_path, "TEMP\\");

    // 0x24 is 0x04 + 0x20, which sets both flags tested below. The flag byte is the last of the
    // 221-byte record but lies at 163 in the 237-byte one.
    const std::string area =
        v12 ? Raw(221).Str(0, "Files").Str(41, "FILES").Str(50, "DL\\").Byte(220, 0x24).bytes()
            : Raw(237).Str(0, "Files").Str(41, "FILES").Str(54, "DL\\").Byte(163, 0x24).bytes();
    WriteFileBytes(root / "FBASES.DAT", area);
    const std::vector<Area> areas = ReadAreas(f, root / "FBASES.DAT");
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].dl_path, "DL\\");
    EXPECT_TRUE(areas[0].DirInDlPath());
    EXPECT_TRUE(areas[0].CdRom());
  }
}

TEST(FamilyReader, ReadsAMailAndItsText) {
  TempDir tmp;
  const std::filesystem::path root = tmp.path();
  // The pointer 3 counts from 1 and skips the two filler bytes in EMAIL.DAT; the size 9 is 1 + 3 +
  // 1 + 4, length bytes included.
  const std::string hdr = Raw(326)
                              .Word(1, 0)
                              .Str(3, "MORLEND")
                              .Word(123, 1)
                              .Str(125, "SAM SYSOP")
                              .Str(162, "SAM")
                              .Str(199, "SAM SYSOP")
                              .Long(244, 3)
                              .Word(248, 9)
                              .Str(260, "Subject")
                              .bytes();
  WriteFileBytes(root / "EMAIL.HDR", hdr);
  // The literal is split because "f" is a hex digit: "\x04four" would take it into the escape and
  // lose the length byte 4.
  WriteFileBytes(root / "EMAIL.DAT", std::string("xx\x03one\x04"
                                                 "four"));
  const std::vector<MailHeader> got = ReadMailHeaders(root / "EMAIL.HDR");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].to.number, 1);
  EXPECT_EQ(got[0].to.as, "SAM SYSOP");
  EXPECT_EQ(got[0].to.real, "SAM");
  EXPECT_EQ(got[0].subject, "Subject");
  EXPECT_EQ(ReadMailText(root / "EMAIL.DAT", got[0]), (std::vector<std::string>{"one", "four"}));
}

}  // namespace
}  // namespace mrl::family
