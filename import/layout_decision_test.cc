/*
 * Builds small trees in a temporary directory and checks both halves of the decision: the layout
 * picked and whether the tree is refused. Write lays down files that fit a layout, the tests then
 * remove or resize some of them, and Decide makes a fresh decision on what is left.
 */
#include "import/layout_decision.h"

#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "bbsfiles/file_area_record.h"
#include "bbsfiles/general_record.h"
#include "testing/files.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// A tree of the layout in a temporary directory, current while it lives:
// RENEGADE.DAT, DATA/FBASES.DAT with one area, DATA/USERS.DAT of two users.
class LayoutDecisionTest : public ::testing::Test {
 protected:
  void Write(const Layout& layout) {
    GeneralRecord general(layout);
    general.SetDataPath("DATA/");
    general.SetMsgPath("MSGS/");
    general.SetTempPath("TEMP/");
    WriteFileBytes("RENEGADE.DAT", RecordBytes(general));
    FileAreaRecord area(layout);
    area.SetAreaName("Area");
    area.SetAreaFileName("AREA");
    area.SetDownloadPath("FILES/");
    WriteFileBytes("DATA/FBASES.DAT", RecordBytes(area));
    // Zeros are enough, because the decision looks only at the size of USERS.DAT and never at its
    // contents.
    WriteFileBytes("DATA/USERS.DAT", std::string(2 * layout.user.size, '\0'));
  }
  LayoutDecision Decide(const Layout* named = nullptr) {
    FixedClock clock{LocalDateTime{}};
    Dos dos(RealFileSystem(), clock);
    return DecideLayout(dos, named);
  }
  static void Resize(const std::string& name, size_t size) {
    // A missing file starts out empty, so this also creates AREA.DIR and SCHEME.DAT, which Write
    // does not make.
    std::string bytes = ReadFileIfExists(name).value_or("");
    bytes.resize(size, 'x');
    WriteFileBytes(name, bytes);
  }

  // The guard is declared after the directory, so it is built before SetUp changes directory and
  // destroyed before the directory object.
  TempDir dir_;
  CurrentDirectoryGuard cwd_;
  void SetUp() override { ASSERT_EQ(chdir(dir_.path().c_str()), 0); }
};

TEST_F(LayoutDecisionTest, RenegadeDatsSizePicksTheFamily) {
  for (const Layout& layout : AllLayouts()) {
    Write(layout);
    const LayoutDecision d = Decide();
    EXPECT_FALSE(d.refused()) << layout.name << ": " << d.refusal;
    // Compares addresses: the decision must point at the shared layout itself, not at a copy.
    EXPECT_EQ(d.layout, &layout) << layout.name;
  }
}

// Files the run meets as it always has: the decision passes them on as
// pre-Y2K (or as the candidate) and the run's own failure tells of them.
TEST_F(LayoutDecisionTest, MissingShortAndDamagedFilesKeepTheirOutcomes) {
  struct Case {
    std::string what;
    const Layout& layout;
    std::function<void()> spoil;
  };
  const Layout& y2k = LayoutOf(LayoutFamily::kY2ka2);
  const std::vector<Case> cases{
      {"no RENEGADE.DAT", PreLayout(), [] { std::filesystem::remove("RENEGADE.DAT"); }},
      {"RENEGADE.DAT shorter than any record", PreLayout(), [] { Resize("RENEGADE.DAT", 100); }},
      {"no FBASES.DAT or USERS.DAT", y2k,
       [] {
         std::filesystem::remove("DATA/FBASES.DAT"), std::filesystem::remove("DATA/USERS.DAT");
       }},
      {"an incomplete last FBASES.DAT record", PreLayout(),
       [] { Resize("DATA/FBASES.DAT", 237 + 50); }},
      {"a partial last user", y2k, [] { Resize("DATA/USERS.DAT", 2 * 512 + 50); }},
      {"USERS.DAT shorter than one user", PreLayout(), [] { Resize("DATA/USERS.DAT", 1000); }},
      {"a .DIR shorter than one entry", y2k, [] { Resize("DATA/AREA.DIR", 100); }},
      {"SCHEME.DAT shorter than its record", y2k, [] { Resize("DATA/SCHEME.DAT", 100); }},
      {"an empty .DIR", y2k, [] { Resize("DATA/AREA.DIR", 0); }},
  };
  for (const Case& c : cases) {
    Write(c.layout);
    // Write leaves these two alone, so one made by an earlier case would otherwise be checked
    // against this case's layout.
    std::filesystem::remove("DATA/AREA.DIR");
    std::filesystem::remove("DATA/SCHEME.DAT");
    c.spoil();
    const LayoutDecision d = Decide();
    EXPECT_FALSE(d.refused()) << c.what << ": " << d.refusal;
    EXPECT_EQ(d.layout, &c.layout) << c.what;
  }
}

TEST_F(LayoutDecisionTest, ANamedLayoutStandsForTheSizeButNotForTheRecords) {
  Write(LayoutOf(LayoutFamily::k120));
  // Only RENEGADE.DAT loses its telling size; the files under DATA remain those of the 120 layout,
  // which is why naming it succeeds below.
  Resize("RENEGADE.DAT", 12000);
  LayoutDecision d = Decide();
  EXPECT_EQ(d.layout, nullptr);
  EXPECT_NE(d.refusal.find("RENEGADE.DAT: 12000 bytes, the size of no known layout"),
            std::string::npos)
      << d.refusal;
  EXPECT_NE(d.refusal.find("--layout"), std::string::npos) << d.refusal;

  d = Decide(&LayoutOf(LayoutFamily::k120));
  EXPECT_FALSE(d.refused()) << d.refusal;
  EXPECT_EQ(d.layout, &LayoutOf(LayoutFamily::k120));

  Write(PreLayout());
  // The file must hold at least one whole record of the named layout, or the record files would
  // not be checked and nothing refused.
  Resize("RENEGADE.DAT", 9600);
  d = Decide(&LayoutOf(LayoutFamily::kY2ka2));
  EXPECT_TRUE(d.refused());
  EXPECT_EQ(d.layout, &LayoutOf(LayoutFamily::kY2ka2));
  // Two users of 1567 bytes make 3134, which is no multiple of 512. FBASES.DAT is checked earlier,
  // so it has to pass for USERS.DAT to be the file named.
  EXPECT_NE(d.refusal.find("DATA/USERS.DAT: 3134 bytes, whole 1567-byte records of layout pre"),
            std::string::npos)
      << d.refusal;
}

}  // namespace
}  // namespace mrl
