/*
 * Pins the byte layout of the 1115-byte configuration record by comparing what the typed accessors
 * store with the raw bytes. Offsets are written as plain numbers rather than taken from the
 * header's constants, so a changed constant fails here instead of quietly altering the file
 * format. The cases cover the defaults, each field's place, texts too long for their field, the
 * reserved span and a marker above 7Fh.
 */
#include "config/config_record.h"

#include <string>

#include <gtest/gtest.h>

namespace mrl {
namespace {

TEST(ConfigRecordTest, DefaultIsZeroButNotifyAndMarker) {
  const ConfigRecord rec = ConfigRecord::Default();
  for (size_t i = 0; i < ConfigRecord::kSize; ++i) {
    const uint8_t expected = i == 775 ? 1 : i == 1114 ? 0x2B : 0;
    EXPECT_EQ(rec.bytes()[i], expected) << "byte " << i;
  }
  EXPECT_EQ(rec.SearchFileId(), 0);
  EXPECT_EQ(rec.NotifySysOp(), 1);
  EXPECT_EQ(rec.ExtDescChar(), '+');
  EXPECT_EQ(rec.ArjPath(), "");
  EXPECT_EQ(rec.ConfigVersion(), "");
}

TEST(ConfigRecordTest, FieldsSitAtTheirOffsets) {
  ConfigRecord rec;
  rec.SetSearchFileId(2);
  rec.SetArjPath("C:\\ARJ\\ARJ.EXE");
  rec.SetPkunzipPath("P");
  rec.SetLhaPath("L");
  rec.SetConfigVersion("1.01");
  rec.SetNotifySysOp(1);
  rec.SetExtDescChar('>');
  const auto b = rec.bytes();
  EXPECT_EQ(b[0], 2);
  // A text is stored with its length first: C:\ARJ\ARJ.EXE has 14 characters, so byte 1 holds 14
  // and the text begins at byte 2.
  EXPECT_EQ(b[1], 14);
  EXPECT_EQ(b[2], 'C');
  EXPECT_EQ(b[257], 1);
  EXPECT_EQ(b[258], 'P');
  EXPECT_EQ(b[513], 1);
  EXPECT_EQ(b[514], 'L');
  // ConfigVersion: 769 holds 4, 770 to 773 "1.01", 774 is spare.
  EXPECT_EQ(b[769], 4);
  EXPECT_EQ(std::string(b.begin() + 770, b.begin() + 774), "1.01");
  EXPECT_EQ(b[774], 0);
  EXPECT_EQ(b[775], 1);
  EXPECT_EQ(b[1114], '>');
}

TEST(ConfigRecordTest, LongTextsStayInsideTheirField) {
  ConfigRecord rec;
  rec.SetArjPath(std::string(300, 'a'));
  rec.SetPkunzipPath(std::string(300, 'p'));
  rec.SetLhaPath(std::string(300, 'l'));
  rec.SetConfigVersion("1.01.99");
  EXPECT_EQ(rec.ArjPath(), std::string(255, 'a'));
  EXPECT_EQ(rec.PkunzipPath(), std::string(255, 'p'));
  EXPECT_EQ(rec.LhaPath(), std::string(255, 'l'));
  EXPECT_EQ(rec.ConfigVersion(), "1.01.");
  // The bytes just past the version field must still be zero, which shows that the cut to five
  // characters also held in storage.
  EXPECT_EQ(rec.NotifySysOp(), 0);
  EXPECT_EQ(rec.bytes()[776], 0);
}

TEST(ConfigRecordTest, ReservedIsBytes776To1113) {
  ConfigRecord rec;
  auto reserved = rec.Reserved();
  EXPECT_EQ(reserved.size(), 338u);
  EXPECT_EQ(reserved.data(), rec.bytes().data() + 776);
  reserved.front() = 0x11;
  reserved.back() = 0x22;
  EXPECT_EQ(rec.bytes()[776], 0x11);
  EXPECT_EQ(rec.bytes()[1113], 0x22);
  EXPECT_EQ(rec.NotifySysOp(), 0);
  EXPECT_EQ(rec.bytes()[1114], 0);
}

TEST(ConfigRecordTest, MarkerKeepsHighCharacters) {
  ConfigRecord rec;
  rec.SetExtDescChar(static_cast<char>(0xAF));
  EXPECT_EQ(rec.bytes()[1114], 0xAF);
  // Where char is signed, AFh reads back as -81, so the cast is needed before comparing it with
  // 175.
  EXPECT_EQ(static_cast<uint8_t>(rec.ExtDescChar()), 0xAF);
}

}  // namespace
}  // namespace mrl
