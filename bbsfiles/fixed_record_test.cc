/*
 * Exercises the in-place field accessors on a 16-byte record: byte order, text clamping, zero
 * filling, bounds and equality. Each test builds its own record, so none depends on another.
 * Writes start from known bytes, zeros or '#', so that a change to a field's neighbours shows up.
 */
#include "bbsfiles/fixed_record.h"

#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

namespace mrl {
namespace {

using Record = FixedRecord<16>;

TEST(FixedRecordTest, StartsZeroed) {
  Record r;
  EXPECT_TRUE(std::all_of(r.bytes().begin(), r.bytes().end(), [](uint8_t b) { return b == 0; }));
}

TEST(FixedRecordTest, IntegersAreLittleEndian) {
  Record r;
  r.SetU16(0, 0x1234);
  r.SetU32(2, 0x89ABCDEF);
  r.SetS16(6, -2);
  // -123456 is 0xFFFE1DC0 in two's complement, hence C0 1D FE FF from byte 8.
  r.SetS32(8, -123456);
  const uint8_t expected[] = {0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF,
                              0xC0, 0x1D, 0xFE, 0xFF, 0,    0,    0,    0};
  EXPECT_TRUE(std::equal(r.bytes().begin(), r.bytes().end(), std::begin(expected)));
  EXPECT_EQ(r.U16(0), 0x1234);
  EXPECT_EQ(r.U32(2), 0x89ABCDEFu);
  EXPECT_EQ(r.S16(6), -2);
  EXPECT_EQ(r.U16(6), 0xFFFE);
  EXPECT_EQ(r.S32(8), -123456);
}

TEST(FixedRecordTest, IntegersNeedNoAlignment) {
  Record r;
  // Covers bytes 11 to 14; 10 and 15 must stay zero.
  r.SetS32(11, -1);
  EXPECT_EQ(r.U8(10), 0);
  EXPECT_EQ(r.U32(11), 0xFFFFFFFFu);
  EXPECT_EQ(r.U8(15), 0);
}

TEST(FixedRecordTest, TextWithLengthAboveCapacityIsClamped) {
  Record r;
  r.SetU8(2, 200);  // a damaged length byte
  // Byte i holds 'a' + i, so bytes 3 to 7 read "defgh" once the length 200 is clamped to 5.
  for (size_t i = 3; i < 16; ++i) r.SetU8(i, static_cast<uint8_t>('a' + i));
  EXPECT_EQ(r.Text(2, 5), "defgh");
  r.SetU8(2, 3);
  EXPECT_EQ(r.Text(2, 5), "def");
}

TEST(FixedRecordTest, SetTextCutsToCapacityAndKeepsBytesBeyond) {
  Record r;
  std::fill(r.bytes().begin(), r.bytes().end(), uint8_t{'#'});
  r.SetText(2, 5, "abcdefgh");
  EXPECT_EQ(r.U8(2), 5);
  EXPECT_EQ(r.Text(2, 5), "abcde");
  EXPECT_EQ(r.U8(8), '#');  // first byte after the field

  r.SetText(2, 5, "xy");
  EXPECT_EQ(r.Text(2, 5), "xy");
  // The old text's tail stays behind the new length.
  EXPECT_EQ(r.U8(5), 'c');
  EXPECT_EQ(r.U8(7), 'e');
  EXPECT_EQ(r.U8(1), '#');
}

TEST(FixedRecordTest, SetTextZeroFilledClearsOnlyTheField) {
  Record r;
  std::fill(r.bytes().begin(), r.bytes().end(), uint8_t{'#'});
  r.SetTextZeroFilled(2, 5, "xy");
  const uint8_t expected[] = {'#', '#', 2,   'x', 'y', 0,   0,   0,
                              '#', '#', '#', '#', '#', '#', '#', '#'};
  EXPECT_TRUE(std::equal(r.bytes().begin(), r.bytes().end(), std::begin(expected)));
}

TEST(FixedRecordTest, TextKeepsEveryByteValue) {
  Record r;
  // The explicit length is needed: the literal starts with a NUL, which would otherwise end the
  // string at once.
  const std::string text("\0\x0C\xFF", 3);
  r.SetText(0, 10, text);
  EXPECT_EQ(r.Text(0, 10), text);
}

TEST(FixedRecordTest, FieldOutsideTheRecordIsRefused) {
  Record r;
  EXPECT_THROW(r.U16(15), std::out_of_range);
  EXPECT_THROW(r.SetU32(13, 1), std::out_of_range);
  // The length byte counts too: 1 + 6 bytes from 10 pass the end at 16, while 1 + 5 just fit.
  EXPECT_THROW(r.Text(10, 6), std::out_of_range);
  EXPECT_NO_THROW(r.Text(10, 5));
  // A huge offset must fail the offset test first, before size minus offset can wrap around.
  EXPECT_THROW(r.U8(static_cast<size_t>(-1)), std::out_of_range);
}

TEST(FixedRecordTest, EqualityComparesAllBytes) {
  Record a, b;
  EXPECT_EQ(a, b);
  b.SetU8(15, 1);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace mrl
