/*
 * Checks the failure mail down to its bytes: the clock conversion, the text encoding, and what
 * SendSysOpNotice leaves in EMAIL.HDR, EMAIL.DAT and USERS.DAT. The mail tests set up a
 * MailFixture, change its files or clock where the case needs it, send the notice and read the
 * files back. In USERS.DAT a record takes 1567 bytes and record 0 stands first, so offset 1567 + n
 * is byte n of user 1, the SysOp.
 */
#include "import/sysop_notice.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "bbsfiles/mail_header_record.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

namespace fs = std::filesystem;

LocalDateTime At(int y, int mo, int d, int dow, int h, int mi, int s) {
  LocalDateTime t;
  t.year = y, t.month = mo, t.day = d, t.day_of_week = dow, t.hour = h, t.minute = mi, t.second = s;
  return t;
}

TEST(SecondsSince1970, LocalClockTakenAsIs) {
  EXPECT_EQ(SecondsSince1970(At(1970, 1, 1, 4, 0, 0, 0)), 0);
  // 25 years of 365 days and 6 leap days make 9131 days of 86400 seconds.
  EXPECT_EQ(SecondsSince1970(At(1995, 1, 1, 0, 0, 0, 0)), 788918400);
  // The day after a leap day: 9556 days and 45015 seconds, which would be a day short if February
  // 29 were not counted.
  EXPECT_EQ(SecondsSince1970(At(1996, 3, 1, 5, 12, 30, 15)), 825683415);
}

TEST(EncodeMailText, BreaksAfterTheLastSpaceWithin80) {
  const std::string encoded = EncodeMailText(kNoticeText);
  // Two lines, each with its length byte: 1 + 75 + 1 + 12.
  ASSERT_EQ(encoded.size(), 89u);
  EXPECT_EQ(static_cast<uint8_t>(encoded[0]), 75);
  EXPECT_EQ(encoded.substr(1, 75),
            "There has been a problem with Morlend 1.01.  Check MORLEND.LOG for further ");
  EXPECT_EQ(static_cast<uint8_t>(encoded[76]), 12);
  EXPECT_EQ(encoded.substr(77), "information.");
}

// Puts a BBS on disk and hands its general record to the run state, where SendSysOpNotice looks up
// the message path. The MSGS directory is made here because the notice opens its two mail files in
// it.
struct MailFixture : ImportFixture {
  MailFixture() {
    WriteBbs({});
    state().General = general;
    fs::create_directories(root() + "/MSGS");
  }
  std::vector<MailHeaderRecord> Headers() {
    const std::string bytes = ReadFileBytes(root() + "/MSGS/EMAIL.HDR");
    // One header takes 326 bytes. The division drops an incomplete one at the end, so tests check
    // the count first.
    std::vector<MailHeaderRecord> out(bytes.size() / 326);
    for (size_t i = 0; i < out.size(); ++i) {
      std::copy_n(bytes.data() + i * 326, 326, reinterpret_cast<char*>(out[i].bytes().data()));
    }
    return out;
  }
  std::string Users() { return ReadFileBytes(root() + "/DATA/USERS.DAT"); }
};

TEST(SendSysOpNotice, NewMailFilesAndEveryHeaderByte) {
  MailFixture f;
  f.clock().Set(At(1995, 1, 1, 0, 0, 0, 0));
  std::string users = f.Users();
  users[1567 + 500] = 'k';  // a byte of the SysOp's that nobody interprets
  WriteFileBytes(f.root() + "/DATA/USERS.DAT", users);
  SendSysOpNotice(f.run());

  auto headers = f.Headers();
  ASSERT_EQ(headers.size(), 1u);
  const MailHeaderRecord& h = headers[0];
  // The expected header starts out empty. The sender's user number is not set, so its default must
  // equal the 0 that the notice writes.
  MailHeaderRecord want;
  MailPartyBlock sender;
  sender.SetFirstName("Morlend 1.01");
  sender.SetSecondName("Morlend 1.01");
  sender.SetThirdName("Morlend 1.01");
  want.SetSender(sender);
  MailPartyBlock recipient;
  recipient.SetUserNumber(1);
  recipient.SetFirstName("Sam Sysop");
  recipient.SetSecondName("Sam");
  recipient.SetThirdName("Sam Sysop");
  want.SetRecipient(recipient);
  want.SetTextPosition(1);
  want.SetTextLength(89);
  want.SetDateTime(788918400);
  want.SetDayOfWeek(0);
  want.SetSubject("Morlend 1.01 Failure");
  EXPECT_EQ(RecordBytes(h), RecordBytes(want));
  EXPECT_EQ(ReadFileBytes(f.root() + "/MSGS/EMAIL.DAT"), EncodeMailText(kNoticeText));

  const std::string after = f.Users();
  EXPECT_EQ(static_cast<uint8_t>(after[1567 + 443]), 1);
  // The whole file is compared, so the waiting count at byte 443 is the one byte allowed to change
  // and the marked byte at 500 must survive.
  std::string expected = users;
  expected[1567 + 443] = 1;
  EXPECT_EQ(after, expected);
}

TEST(SendSysOpNotice, AppendsToExistingMail) {
  MailFixture f;
  WriteFileBytes(f.root() + "/MSGS/EMAIL.DAT", std::string(1000, 'm'));
  SendSysOpNotice(f.run());
  SendSysOpNotice(f.run());
  auto headers = f.Headers();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].TextPosition(), 1001);
  // The first notice's 89 bytes lie between: 1001 + 89 = 1090. The file then ends at 1000 + 2 * 89
  // = 1178.
  EXPECT_EQ(headers[1].TextPosition(), 1090);
  EXPECT_EQ(fs::file_size(f.root() + "/MSGS/EMAIL.DAT"), 1178u);
  EXPECT_EQ(static_cast<uint8_t>(f.Users()[1567 + 443]), 2);
}

TEST(SendSysOpNotice, WaitingCountStopsAt255) {
  MailFixture f;
  std::string users = f.Users();
  // Starts at the limit, where one more would wrap the byte to 0.
  users[1567 + 443] = static_cast<char>(255);
  WriteFileBytes(f.root() + "/DATA/USERS.DAT", users);
  SendSysOpNotice(f.run());
  EXPECT_EQ(static_cast<uint8_t>(f.Users()[1567 + 443]), 255);
}

TEST(SendSysOpNotice, WithoutUsersFileTheMailStillGoesToUserOne) {
  MailFixture f;
  fs::remove(f.root() + "/DATA/USERS.DAT");
  SendSysOpNotice(f.run());
  auto headers = f.Headers();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].Recipient().UserNumber(), 1);
  EXPECT_EQ(headers[0].Recipient().FirstName(), "");
  // Looking for the SysOp must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(f.root() + "/DATA/USERS.DAT"));
}

TEST(SendSysOpNotice, UsersFileTooShortFails) {
  MailFixture f;
  // One record's length holds only record 0. The file opens, but record 1 lies past its end and
  // reading it raises an error, whereas a file that is absent is passed over.
  WriteFileBytes(f.root() + "/DATA/USERS.DAT", std::string(1567, '\0'));
  EXPECT_THROW(SendSysOpNotice(f.run()), RunError);
}

}  // namespace
}  // namespace mrl
