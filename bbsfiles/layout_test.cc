/*
 * Checks the layout tables in three ways. Sizes, names and lookups are compared with what the
 * tests' own reader says for each family. An entry record run by the pre-Y2K layout gets the same
 * values as the fixed entry record, and the two must hold the same bytes. Records of newer layouts
 * are then written through their setters and read back both by getter and by raw offset, which
 * shows where a value really landed.
 */
#include "bbsfiles/layout.h"

#include <gtest/gtest.h>

#include "bbsfiles/entry_record.h"
#include "bbsfiles/extended_record.h"
#include "bbsfiles/file_area_record.h"
#include "bbsfiles/file_entry_record.h"
#include "bbsfiles/general_record.h"
#include "bbsfiles/user_record.h"
#include "testing/family_reader.h"

namespace mrl {
namespace {

// The tables against the tests' own reader, written apart from them.
TEST(LayoutTest, RecordSizesAgreeWithEachVersionsOwn) {
  for (const family::Family f : family::AllFamilies()) {
    // The cast carries the number over, so both enums must list the families in the same order;
    // the name check below shows a mismatch.
    const Layout& layout = LayoutOf(static_cast<LayoutFamily>(static_cast<int>(f)));
    const family::Sizes sizes = family::SizesOf(f);
    const std::string what = family::FamilyName(f);
    EXPECT_EQ(layout.name, what);
    EXPECT_EQ(GeneralRecord(layout).size(), sizes.system) << what;
    EXPECT_EQ(FileAreaRecord(layout).size(), sizes.area) << what;
    EXPECT_EQ(EntryRecord(layout).size(), sizes.entry) << what;
    EXPECT_EQ(UserRecord(layout).size(), sizes.user) << what;
    EXPECT_EQ(layout.extended.line_count, sizes.extended_lines) << what;
    if (sizes.extended == 0) {
      EXPECT_EQ(layout.extended.form, ExtendedForm::kStream) << what;
    } else {
      EXPECT_EQ(ExtendedRecord(layout).size(), sizes.extended) << what;
    }
    // Comparing addresses proves the lookup returns this very table entry, which needs system
    // sizes and names to be unique.
    EXPECT_EQ(LayoutOfSystemSize(sizes.system), &layout) << what;
    EXPECT_EQ(LayoutNamed(what), &layout) << what;
  }
  // 9472 lies between the pre size 9471 and the y2ka2 size 9473, so a near match must not count.
  EXPECT_EQ(LayoutOfSystemSize(9472), nullptr);
  EXPECT_EQ(LayoutNamed("1.30"), nullptr);
}

// The pre-Y2K entry in any-layout form is the fixed one, byte for byte.
TEST(LayoutTest, PreEntryMatchesTheFixedRecord) {
  FileEntryRecord fixed;
  EntryRecord entry(PreLayout());
  // Stops the test on a mismatch, as std::equal below walks the entry's length over the fixed
  // record's bytes.
  ASSERT_EQ(entry.size(), FileEntryRecord::kSize);
  {
    EntryRecord* e = &entry;
    e->SetFileName("FOO     .ZIP");
    e->SetDescription("A description");
    e->SetFilePoints(-2);
    e->SetDownloaded(7);
    e->SetFileSize(300000);
    e->SetUploaderNum(3);
    e->SetUploaderName("Sam");
    e->SetDateText("06/15/94");
    e->SetDayNumber(3452);
    e->SetExtPointer(-1);
    e->SetReserved135(1);
  }
  fixed.SetFileName("FOO     .ZIP");
  fixed.SetDescription("A description");
  fixed.SetFilePoints(-2);
  fixed.SetReserved76(7);
  // The entry splits 300000 itself: 2343 blocks of 128 make 299904, and 96 bytes remain.
  fixed.SetTailBytes(300000 % 128);
  fixed.SetBlocks(300000 / 128);
  fixed.SetUploaderNum(3);
  fixed.SetUploaderName("Sam");
  fixed.SetDateText("06/15/94");
  fixed.SetDayNumber(3452);
  fixed.SetExtPointer(-1);
  fixed.SetReserved135(1);
  EXPECT_TRUE(std::equal(entry.bytes().begin(), entry.bytes().end(), fixed.bytes().begin()));
  EXPECT_EQ(entry.FileSize(), 300000u);
  EXPECT_EQ(entry.BbsTail().size(), FileEntryRecord::kBbsTailSize);
}

// Fields a layout has not read as nothing and store nothing.
TEST(LayoutTest, EntryFieldsOfEachForm) {
  EntryRecord y2k(LayoutOf(LayoutFamily::kY2ka2));
  y2k.SetDateText("06-15-1994");
  y2k.SetFileDate(12345);
  y2k.SetExtTextSize(9);
  EXPECT_EQ(y2k.DateText(), "06-15-1994");
  EXPECT_EQ(y2k.FileDate(), 0);
  EXPECT_EQ(y2k.ExtTextSize(), 0);
  EXPECT_EQ(y2k.U8(120), 10);

  EntryRecord x(LayoutOf(LayoutFamily::k140));
  // In 128-byte blocks this would be 156250, more than a 16-bit count holds.
  x.SetFileSize(20000000);
  x.SetDateText("06-15-1994");
  x.SetDayNumber(5);
  x.SetDownloaded(70000);
  EXPECT_EQ(x.FileSize(), 20000000u) << "bytes, not 16-bit blocks";
  EXPECT_EQ(x.U32(70), 20000000u);
  EXPECT_EQ(x.DateText(), "");
  EXPECT_EQ(x.DayNumber(), 0);
  EXPECT_EQ(x.Downloaded(), 70000u);
  // The status byte at 123 ends the 124-byte record, so no tail follows it.
  EXPECT_EQ(x.BbsTail().size(), 0u);

  FileAreaRecord area(LayoutOf(LayoutFamily::k120));
  area.SetAreaFlags(FileAreaRecord::kDirInDownloadPathFlag);
  area.SetDownloadPath("C:\\DL\\");
  EXPECT_EQ(area.U8(220), FileAreaRecord::kDirInDownloadPathFlag);
  EXPECT_EQ(area.Text(50, 40), "C:\\DL\\");
  EXPECT_EQ(area.DirDirectory("C:\\DATA\\"), "C:\\DL\\");
  area.SetAreaFlags(0);
  EXPECT_EQ(area.DirDirectory("C:\\DATA\\"), "C:\\DATA\\");
}

}  // namespace
}  // namespace mrl
