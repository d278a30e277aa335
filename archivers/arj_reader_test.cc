// What the ARJ headers of a hostile upload can say, and what comes of it.
#include "archivers/arj_reader.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "archivers/extract.h"
#include "packing/arj_writer.h"
#include "testing/files.h"
#include "testing/process.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

const std::string kDiz = "Best Door Ever v1.0\r\nA door for your BBS\r\n";

// Each case alters one member of an otherwise ordinary archive, then checks three things: the
// status, a message, and which files appeared. Host, mode and owner changes must make no
// difference. File types other than 0 and 1, link records and volume flags must make the member
// not regular.
TEST(ArjReaderTest, HeaderFieldsOfAHostileUpload) {
  const struct {
    const char* what;
    // Applied to a fresh member before the archive is built, so one case's change cannot carry
    // over to another.
    std::function<void(ArjMember&)> change;
    // A member that is not regular is merely noted, which leaves kNothingMatched; encrypted,
    // unsupported and damaged members set the failed flag and give kFailed.
    ExtractStatus status;
    const char* message;  // part of a message, or ""
  } cases[] = {
      {"plain", [](ArjMember&) {}, ExtractStatus::kExtracted, ""},
      {"UNIX host, set-user-id mode",
       [](ArjMember& m) {
         // The reader consults neither the host nor the mode, so the set-user-id bit in 0104755
         // has no effect on the outcome.
         m.host_os = 2;
         m.mode = 0104755;
       },
       ExtractStatus::kExtracted, ""},
      {"Amiga host, climbing path",
       [](ArjMember& m) {
         m.host_os = 3;
         // Matching uses the base name and the output takes the requested name, so the climbing
         // part never reaches a path.
         m.name = "a/b/c/../../../../../FILE_ID.DIZ";
       },
       ExtractStatus::kExtracted, ""},
      {"text type", [](ArjMember& m) { m.file_type = 1; }, ExtractStatus::kExtracted, ""},
      {"owner record", [](ArjMember& m) { m.extended.push_back(std::string("Oroot\0root", 10)); },
       ExtractStatus::kExtracted, ""},
      {"hard link to the BBS's records",
       [](ArjMember& m) { m.extended.push_back(ArjHardLinkHeader("RENEGADE.DAT")); },
       ExtractStatus::kNothingMatched, "not a regular file"},
      {"directory type", [](ArjMember& m) { m.file_type = 3; }, ExtractStatus::kNothingMatched,
       "not a regular file"},
      {"volume label type", [](ArjMember& m) { m.file_type = 4; }, ExtractStatus::kNothingMatched,
       "not a regular file"},
      {"chapter type", [](ArjMember& m) { m.file_type = 5; }, ExtractStatus::kNothingMatched,
       "not a regular file"},
      {"continued in the next volume", [](ArjMember& m) { m.flags = 0x04; },
       ExtractStatus::kNothingMatched, "not a regular file"},
      {"continued from the last volume", [](ArjMember& m) { m.flags = 0x08; },
       ExtractStatus::kNothingMatched, "not a regular file"},
      {"garbled", [](ArjMember& m) { m.flags = 0x01; }, ExtractStatus::kFailed, "encrypted"},
      {"no-data method", [](ArjMember& m) { m.method = 8; }, ExtractStatus::kFailed,
       "unsupported member"},
      {"wrong data CRC", [](ArjMember& m) { m.crc = 1; }, ExtractStatus::kFailed, "CRC"},
      {"size larger than stored", [](ArjMember& m) { m.size = 1000000; }, ExtractStatus::kFailed,
       "size"},
      {"packed size past the end", [](ArjMember& m) { m.packed_size = 100000000; },
       ExtractStatus::kFailed, "past the end"},
      {"header CRC wrong", [](ArjMember& m) { m.bad_header_crc = true; }, ExtractStatus::kFailed,
       "header CRC"},
      {"too many extended headers", [](ArjMember& m) { m.extended.assign(20, "Xx"); },
       ExtractStatus::kFailed, "extended headers"},
      {"extended header too large",
       [](ArjMember& m) { m.extended.push_back(std::string(3000, 'X')); }, ExtractStatus::kFailed,
       "extended headers"},
  };
  TempDir root;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArjMember member{"FILE_ID.DIZ", kDiz};
    c.change(member);
    const std::string archive = root.Join("X.ARJ");
    // The untouched README.TXT comes first, so the reader has to step over an unrequested member
    // before it meets the altered one.
    WriteFileBytes(archive, MakeArj({{"README.TXT", "r"}, member}));
    const ExtractResult result =
        ExtractMembers(ArchiveFormat::kArj, archive, root.Join("work"), {"FILE_ID.DIZ"}, {});
    EXPECT_EQ(result.Status(), c.status) << ::testing::PrintToString(result.messages);
    // An empty expected text would be found in any message, but a plain extraction may leave no
    // messages at all; the second condition covers that.
    EXPECT_TRUE(
        std::any_of(result.messages.begin(), result.messages.end(),
                    [&](const std::string& m) { return m.find(c.message) != std::string::npos; }) ||
        *c.message == '\0')
        << ::testing::PrintToString(result.messages);
    // Exactly the one requested file may appear, and only on success, so a failing case must not
    // leave partial output behind.
    EXPECT_EQ(TreeOf(root.Join("work")), c.status == ExtractStatus::kExtracted
                                             ? std::vector<std::string>{"FILE_ID.DIZ"}
                                             : std::vector<std::string>{});
    // Without this, a file extracted by one case would still be there when the next case lists the
    // directory.
    RunProcess({"rm", "-rf", root.Join("work")});
  }
}

// A main header that cannot be read leaves no position for the first member, so these archives
// must fail outright and write nothing.
TEST(ArjReaderTest, BadMainHeadersAndHeaderSizes) {
  const std::string good = MakeArj({{"FILE_ID.DIZ", kDiz}});
  // Bytes 2 and 3 hold the header size, low byte first. The size range is checked before the CRC,
  // so the CRC need not be recomputed for the changed bytes.
  std::string tiny = good;
  tiny[2] = 10;  // main header of 10 bytes: below the format's 30
  tiny[3] = 0;
  std::string huge = good;
  // The cast is there because 0xFF does not fit a signed char. Two such bytes read as 255 + 255 *
  // 256 = 65535.
  huge[2] = static_cast<char>(0xFF);  // 65535: above the format's 2600
  huge[3] = static_cast<char>(0xFF);
  TempDir root;
  // The first input has the right id but stops before the size, so the four-byte read fails; "PK"
  // is too short as well.
  for (const std::string& bytes : {std::string("\x60\xEA", 2), tiny, huge, std::string("PK")}) {
    WriteFileBytes(root.Join("X.ARJ"), bytes);
    const ExtractResult result = ExtractMembers(ArchiveFormat::kArj, root.Join("X.ARJ"),
                                                root.Join("work"), {"FILE_ID.DIZ"}, {});
    EXPECT_EQ(result.Status(), ExtractStatus::kFailed);
    // The status alone would not show a file written before the failure, so the directory is
    // checked too.
    EXPECT_TRUE(TreeOf(root.Join("work")).empty());
  }
}

}  // namespace
}  // namespace mrl
