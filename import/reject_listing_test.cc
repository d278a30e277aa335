/*
 * Checks the reject listing's name by a table, and its contents by whole import runs whose results
 * are read back from disk and from the log. The run tests share a fixture, so a second run in one
 * test meets the reject listing the first one left.
 */
#include "import/reject_listing.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "import/morlend_app.h"
#include "testing/files.h"
#include "testing/import_fixture.h"

namespace mrl {
namespace {

TEST(RejectListingName, BesideTheListingInEightDotThree) {
  const struct {
    const char* listing;
    const char* reject;
  } cases[] = {
      {"C:\\FILES\\FILES.BBS", "C:\\FILES\\FILES.REJ"},
      {"FILES\\files.bbs", "FILES\\FILES.REJ"},
      {"FILES\\NEWUPLOADLIST.TXT", "FILES\\NEWUPLOA.REJ"},
      {"FILES\\SUB\\DESCRIPT.ION", "FILES\\SUB\\DESCRIPT.REJ"},
      {"/srv/files/00index", "/srv/files/00INDEX.REJ"},
      {"FILES\\OLD.REJ", "FILES\\OLD.RE_"},
      {"FILES\\.BBS", "FILES\\LISTING.REJ"},
  };
  for (const auto& c : cases) EXPECT_EQ(RejectListingName(c.listing), c.reject) << c.listing;
}

class RejectRunTest : public ::testing::Test {
 protected:
  void Run(const std::string& listing) {
    f_.WriteBbs({TestArea{}});
    f_.AddUpload("FOO.ZIP", 10);
    f_.AddUpload("BAR.ZIP", 10);
    f_.WriteListing(listing);
    // A fatal assertion leaves this helper but not the test that called it, so the checks after a
    // failed run are still carried out.
    ASSERT_EQ(RunMorlend(f_.dos(), f_.console(), {}), 0);
  }
  std::optional<std::string> Reject() { return ReadFileIfExists(f_.root() + "/FILES/FILES.REJ"); }

  ImportFixture f_;
};

// Each missing entry's line, with the continuation lines that follow it,
// as the listing holds them: blanks, TABs, odd bytes and line ends alike.
TEST_F(RejectRunTest, MissingEntriesLinesKeptByteForByte) {
  const std::string gone =
      "GONE.ZIP     Gone \x82t\xE9\r\n"
      "             + its continuation\r\n"
      "\t\t+ tabbed one\n";
  // FOO.ZIP is among the uploads, yet this line must end up with the rejects, as its name is not
  // padded to the column where descriptions begin.
  const std::string typo = "FOO.ZIP Not padded, so missing\r\n";
  Run("FOO.ZIP      First\r\n" + gone + "BAR.ZIP      Second\r\n   + cont\r\n" + typo +
      "LAST.ZIP     no end");
  EXPECT_EQ(Reject(), gone + typo + "LAST.ZIP     no end\r\n");
  EXPECT_FALSE(std::filesystem::exists(f_.root() + "/FILES/FILES.BBS"));
  bool logged = false;
  for (const std::string& line : f_.LogEventTexts()) {
    // Five is three lines of gone, one of typo and the unended last one. The line "+ cont" belongs
    // to BAR.ZIP, which is imported, so it is not counted.
    if (line == "-|Kept     5 line(s) of missing files in FILES\\FILES.REJ.") logged = true;
  }
  EXPECT_TRUE(logged) << f_.LogText();

  // A second run's rejects go after the first's.
  Run("NONE.ZIP     again\r\n");
  // The CR LF added after "no end" is what lets NONE.ZIP begin a line of its own.
  EXPECT_EQ(Reject(), gone + typo + "LAST.ZIP     no end\r\nNONE.ZIP     again\r\n");
}

TEST_F(RejectRunTest, NothingWithoutMissingEntriesOrOnCdRom) {
  Run("FOO.ZIP      First\r\n   + cont\r\nBAR.ZIP      Second\r\n");
  EXPECT_FALSE(Reject().has_value());
  EXPECT_EQ(f_.LogText().find("Kept"), std::string::npos);

  ImportFixture cd;
  TestArea area;
  area.flags = FileAreaRecord::kCdRomFlag;
  cd.WriteBbs({area});
  cd.WriteListing("GONE.ZIP     not there\r\n");
  ASSERT_EQ(RunMorlend(cd.dos(), cd.console(), {}), 0);
  // The listing stays, and so does every line of it.
  EXPECT_FALSE(ReadFileIfExists(cd.root() + "/FILES/FILES.REJ").has_value());
  EXPECT_TRUE(std::filesystem::exists(cd.root() + "/FILES/FILES.BBS"));
}

}  // namespace
}  // namespace mrl
