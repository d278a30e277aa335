/*
 * Leaves the SysOp a mail by appending to two files that belong together: the header in EMAIL.HDR
 * holds the position and length of its text in EMAIL.DAT. The size of EMAIL.DAT is therefore taken
 * before the text is added. The SysOp's user record is read once for the names and again at the
 * end to raise the waiting count. A USERS.DAT that won't open costs the names and the count, but
 * not the mail.
 */
#include "import/sysop_notice.h"

#include <vector>

#include "bbsfiles/mail_header_record.h"
#include "bbsfiles/record_io.h"
#include "import/users_file.h"
#include "runtime/ascii.h"

namespace mrl {
namespace {

constexpr size_t kMailLineMax = 80;
// The SysOp's waiting count is one byte; at 255 it stays there rather than
// wrap to 0 and hide the mail.
constexpr uint8_t kMailWaitingMax = 255;

// Counts the days from 1970-01-01. The year is taken to start in March, which puts a leap day at
// its very end, and each era of 400 years has 146097 days. For 1970-01-01 the year becomes 1969,
// era 4, yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int32_t SecondsSince1970(const LocalDateTime& at) {
  const int64_t days = DaysFromCivil(at.year, at.month, at.day);
  // The sum is made in 64 bits. The 32-bit result reaches to 2038-01-19 03:14:07.
  return static_cast<int32_t>(days * 86400 + at.hour * 3600 + at.minute * 60 + at.second);
}

std::string EncodeMailText(const std::string& text) {
  std::string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t take = rest.size();
    if (take > kMailLineMax) {
      // The search covers indexes 0 to 79, so a line with its space is at most 80 long and fits
      // the length byte. Without a space the line is cut at 80. Either way at least one character
      // is taken, so the loop ends.
      const size_t space = rest.substr(0, kMailLineMax).rfind(' ');
      take = space == std::string_view::npos ? kMailLineMax : space + 1;
    }
    out += static_cast<char>(take);
    out += rest.substr(0, take);
    rest.remove_prefix(take);
  }
  return out;
}

int ReadUserRecord(RunContext& run, uint16_t number, UserRecord& user) {
  RecordFile users = UsersFile(run);
  const int result = users.TryOpen();
  // The caller's record is left as it was when the file won't open.
  if (result != 0) return result;
  users.Seek(number);
  ReadRecord(users, user);
  users.Close();
  return 0;
}

void SendSysOpNotice(RunContext& run) {
  RunState& s = run.state;
  const std::string msg_path = s.General.MsgPath();
  RecordFile header_file(run.dos, msg_path + "EMAIL.HDR", MailHeaderRecord::kSize);
  header_file.OpenOrCreate();
  header_file.Seek(header_file.Size());
  // With records of one byte, Size and Seek count in bytes.
  RecordFile text_file(run.dos, msg_path + "EMAIL.DAT", 1);
  text_file.OpenOrCreate();
  const uint32_t text_size = text_file.Size();
  text_file.Seek(text_size);

  MailHeaderRecord header;
  MailPartyBlock sender;
  sender.SetUserNumber(0);
  sender.SetFirstName(kNoticeSender);
  sender.SetSecondName(kNoticeSender);
  sender.SetThirdName(kNoticeSender);
  header.SetSender(sender);

  // With no USERS.DAT no SysOp name is known: the mail still goes to
  // user 1, with empty names.
  UserRecord sysop(*run.layout);
  MailPartyBlock recipient;
  recipient.SetUserNumber(1);
  if (ReadUserRecord(run, 1, sysop) == 0) {
    // In upper case where the BBS's own mail writes its names so.
    auto name = [&run](std::string text) {
      return run.layout->upper_case_names ? AsciiUpper(std::move(text)) : text;
    };
    recipient.SetFirstName(name(sysop.UserName()));
    recipient.SetSecondName(name(sysop.SecondName()));
    recipient.SetThirdName(name(sysop.UserName()));
  }
  header.SetRecipient(recipient);

  // Text positions count from 1: an empty EMAIL.DAT gives 1, one of 1000 bytes gives 1001.
  header.SetTextPosition(static_cast<int32_t>(text_size) + 1);
  const LocalDateTime now = run.dos.clock().Now();
  header.SetDateTime(SecondsSince1970(now));
  header.SetDayOfWeek(static_cast<uint8_t>(now.day_of_week));
  header.SetSubject(kNoticeSubject);
  const std::string text = EncodeMailText(kNoticeText);
  header.SetTextLength(static_cast<uint16_t>(text.size()));

  WriteRecord(header_file, header);
  header_file.Close();
  text_file.WriteBlock(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  text_file.Close();

  RecordFile users = UsersFile(run);
  // The mail is already written by now, so only the count is skipped.
  if (users.TryOpen() != 0) return;
  users.Seek(1);
  ReadRecord(users, sysop);
  if (sysop.MailWaiting() < kMailWaitingMax)
    sysop.SetMailWaiting(static_cast<uint8_t>(sysop.MailWaiting() + 1));
  // Reading moved past the record, so the position is set back to write over it. The whole record
  // goes back, which keeps the fields not touched here.
  users.Seek(1);
  WriteRecord(users, sysop);
  users.Close();
}

}  // namespace mrl
