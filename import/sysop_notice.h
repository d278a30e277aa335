// The private mail left for the SysOp when a run fails: a header appended
// to EMAIL.HDR, its text to EMAIL.DAT, and the SysOp's waiting count.
#pragma once

#include <cstdint>
#include <string>

#include "bbsfiles/user_record.h"
#include "import/run_context.h"
#include "runtime/version.h"

namespace mrl {

inline constexpr char kNoticeSender[] = "Morlend " MORLEND_VERSION;
inline constexpr char kNoticeSubject[] = "Morlend " MORLEND_VERSION " Failure";
inline constexpr char kNoticeText[] = "There has been a problem with Morlend " MORLEND_VERSION
                                      ".  Check MORLEND.LOG for further information.";

// Seconds from 1970-01-01 00:00:00 to the local date and time, taken as
// is (no time zone).
int32_t SecondsSince1970(const LocalDateTime& at);

// The notice as EMAIL.DAT stores it: lines of at most 80 characters, each
// a length byte and its characters, broken after the last space within 80.
std::string EncodeMailText(const std::string& text);

// Records USERS.DAT in CurrentFileName and reads record `number`; returns
// the open result (0 = read) without raising for a file that won't open.
int ReadUserRecord(RunContext& run, uint16_t number, UserRecord& user);

void SendSysOpNotice(RunContext& run);

}  // namespace mrl
