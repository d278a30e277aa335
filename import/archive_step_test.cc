/*
 * Checks how the import step picks an archiver for an upload, runs it and turns the extracted
 * FILE_ID.DIZ into the file's description. The first tests call the pure functions for the command
 * line, the host arguments and the kind probe. The others go through ArchiveStepTest, whose Step()
 * fills the RunState, calls RunArchiveDescriptionStep and keeps its result for the expectations.
 * FakeLauncher records the launch and may write a file or draw on the screen in the archiver's
 * place, while real files lie in a temporary directory mapped as drive C. Description, extra lines
 * and mark live in that shared state, so a test that calls Step() in a loop has to reset what it
 * compares.
 */
#include "import/archive_step.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/exit_chain.h"
#include "runtime/file_system.h"
#include "testing/fixed_clock.h"
#include "testing/temp_dir.h"

namespace mrl {
namespace {

// The padded name field goes into the line as it is, so "X.ARJ" with its seven blanks and the
// separator puts eight blanks before the destination. The ZIP line has no "> nul", and a kind
// without an archiver gives an empty line.
TEST(ArchiverCommandLineTest, LinesAreBuiltByTheTable) {
  struct Case {
    ArchiveKind kind;
    const char* name_field;
    const char* line;
  } cases[] = {
      // The name column keeps its seven blanks, then the separating one.
      {ArchiveKind::kArj, "X.ARJ       ",
       "e -y C:\\FILES\\NEW\\X.ARJ        C:\\BBS\\TEMP1\\ FILE_ID.DIZ > nul"},
      // A name that fills the column: only the separating blank.
      {ArchiveKind::kZip, "ABCDEFGH.ZIP",
       "-e -o C:\\FILES\\NEW\\ABCDEFGH.ZIP C:\\BBS\\TEMP1\\ FILE_ID.DIZ"},
      {ArchiveKind::kLha, "ABCDEFG.LZH ",
       "e C:\\FILES\\NEW\\ABCDEFG.LZH  C:\\BBS\\TEMP1\\ FILE_ID.DIZ > nul"},
      {ArchiveKind::kNone, "X.TXT       ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        BuildArchiverCommandLine(c.kind, "C:\\FILES\\NEW\\", c.name_field, "C:\\BBS\\TEMP1\\"),
        c.line)
        << c.name_field;
  }
}

// The download path has 3 + 240 + 1 = 244 characters; "e -y " before it makes 249, and the 12 of
// the name field would bring 261. The cut therefore falls after six characters of the name field,
// and the destination is lost altogether.
TEST(ArchiverCommandLineTest, LineIsKeptTo255Characters) {
  const std::string download = "C:\\" + std::string(240, 'D') + "\\";
  const std::string line =
      BuildArchiverCommandLine(ArchiveKind::kArj, download, "X.ARJ       ", "C:\\BBS\\TEMP1\\");
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line, ("e -y " + download + "X.ARJ       ").substr(0, 255));
}

// A blank inside a file name must not split the argument, which is why the parts are handed over
// as a list. The destination gets a closing slash where it has none, and just one where it already
// has it. ">" and "nul" travel as plain arguments.
TEST(ArchiverArgumentsTest, PartsAreSeparateHostArguments) {
  EXPECT_EQ(ArchiverArguments(ArchiveKind::kArj, "/srv/new/A B.ARJ", "/srv/temp1"),
            (std::vector<std::string>{"e", "-y", "/srv/new/A B.ARJ", "/srv/temp1/", "FILE_ID.DIZ",
                                      ">", "nul"}));
  EXPECT_EQ(ArchiverArguments(ArchiveKind::kZip, "/srv/new/X.ZIP", "/srv/temp1/"),
            (std::vector<std::string>{"-e", "-o", "/srv/new/X.ZIP", "/srv/temp1/", "FILE_ID.DIZ"}));
  EXPECT_EQ(
      ArchiverArguments(ArchiveKind::kLha, "/srv/new/X.LZH", "/srv/temp1/"),
      (std::vector<std::string>{"e", "/srv/new/X.LZH", "/srv/temp1/", "FILE_ID.DIZ", ">", "nul"}));
}

// An archiver would read a leading dash as an option, so "./" is put before such a path. Only the
// start of the whole path counts: the "-o.zip" after the slash stays as it is.
TEST(ArchiverArgumentsTest, NamesBeginningWithADashAreNoOptions) {
  EXPECT_EQ(ArchiverArguments(ArchiveKind::kZip, "-x/-o.zip", "-temp1"),
            (std::vector<std::string>{"-e", "-o", "./-x/-o.zip", "./-temp1/", "FILE_ID.DIZ"}));
}

// ARJ and ZIP need their first two characters, in the right order and case; LHA needs "-lh" from
// the third character on, whatever the two before it are. The first ARJ probe is built with an
// explicit length because it holds a zero byte, at which a plain literal would end.
TEST(ProbeArchiveKindTest, KindFromTheFirstCharacters) {
  struct Case {
    std::string probe;
    ArchiveKind kind;
  } cases[] = {
      {std::string("\x60\xEA\x29\x00\x22", 5), ArchiveKind::kArj},
      {"\x60\xEA", ArchiveKind::kArj},
      {"\xEA\x60", ArchiveKind::kNone},
      {"\x60", ArchiveKind::kNone},
      {"PK\x03\x04\x14", ArchiveKind::kZip},
      {"PK", ArchiveKind::kZip},
      {"pk\x03\x04", ArchiveKind::kNone},
      {"P", ArchiveKind::kNone},
      {"PK-lh", ArchiveKind::kZip},  // ZIP is tested before LHA
      {"\x25\x8B-lh", ArchiveKind::kLha},
      {"\x25\x8B-LH", ArchiveKind::kNone},
      {"\x25\x8B-l", ArchiveKind::kNone},
      {"-lh5-", ArchiveKind::kNone},  // "lh" at 2 and 3 is not an LHA header
      {"", ArchiveKind::kNone},
  };
  for (const Case& c : cases) {
    // The probes hold unprintable bytes, so PrintToString escapes them in the failure message.
    EXPECT_EQ(ProbeArchiveKind(c.probe), c.kind) << testing::PrintToString(c.probe);
  }
}

// Counts what reaches the host, to show that nothing was looked at.
class CountingFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Open(const std::string& path, OpenMode mode, std::unique_ptr<HostFile>* file) override {
    ++calls;
    return inner_.Open(path, mode, file);
  }
  FileStatus Stat(const std::string& path) override {
    ++calls;
    return inner_.Stat(path);
  }
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override {
    ++calls;
    return inner_.ListDirectory(path, names);
  }
  // Grows on Open, Stat and ListDirectory alone; another operation of the base class would pass
  // uncounted.
  int calls = 0;
};

// Stands for the archivers: records what the runner starts.
class FakeLauncher : public ProcessLauncher {
 public:
  // Drops argv[0], so argv must hold at least the program's name. The action runs before the
  // result is returned, even when that result is an error: a case can thus leave a FILE_ID.DIZ
  // behind and still report a timeout.
  int Launch(const std::string& host_path, const std::vector<std::string>& argv) override {
    ++calls;
    last_program = host_path;
    last_arguments.assign(argv.begin() + 1, argv.end());
    if (action) action(last_arguments);
    return result;
  }
  int LastWaitStatus() const override { return wait_status; }
  int result = 0;       // the launch's errno
  int wait_status = 0;  // as waitpid gives it
  int calls = 0;
  std::string last_program;
  std::vector<std::string> last_arguments;
  std::function<void(const std::vector<std::string>&)> action;
};

// Gives each test its own temporary drive C, console, launcher and run state. Tests change config_
// or the state's fields first, then call Step() and look at result_, state_ and launcher_.
class ArchiveStepTest : public ::testing::Test {
 protected:
  // The program files are empty because FakeLauncher only notes the path it is given. The
  // description and the first two extra lines get recognizable texts, so a test can tell whether
  // the step replaced them or left them alone.
  ArchiveStepTest() {
    tmp_.MakeDir("FILES/NEW");
    tmp_.MakeDir("BBS/TEMP1");
    config_.SetSearchFileId(1);
    config_.SetArjPath("C:\\ARJ\\ARJ.EXE");
    config_.SetPkunzipPath("C:\\PK\\PKUNZIP.EXE");
    config_.SetLhaPath("C:\\LHA\\LHA.EXE");
    for (const char* program : {"ARJ/ARJ.EXE", "PK/PKUNZIP.EXE", "LHA/LHA.EXE"}) {
      tmp_.WriteFile(program, "");
    }
    description_ = "From the listing";
    ext_lines_ = {"listing 1", "listing 2", "", ""};
    runner_.InitRunner(exits_, "MRLSWAP.$$$");
  }

  // Copies config_ into the state on each call, so a setting changed in a test takes effect at the
  // next Step(). Description, extra lines and mark are not reset here and carry over from one call
  // to the next.
  void Step(const std::string& name_field, bool runner_ready = true) {
    state_.Config = config_;
    state_.Area.SetDownloadPath("C:\\FILES\\NEW\\");
    state_.General.SetTempPath("C:\\BBS\\TEMP1\\");
    state_.NameField = name_field;
    state_.RunnerReady = runner_ready;
    result_ = RunArchiveDescriptionStep(run_);
  }
  // The fake archiver extracts this FILE_ID.DIZ into its destination.
  void ExtractOnRun(const std::string& diz) {
    // The text is captured by value, since the action runs long after ExtractOnRun has returned.
    // The destination is recognized as the argument that ends in a slash; the archive's path ends
    // in a file name and is passed over.
    launcher_.action = [diz](const std::vector<std::string>& args) {
      for (const std::string& a : args) {
        if (!a.empty() && a.back() == '/') {
          std::ofstream(a + "FILE_ID.DIZ", std::ios::binary) << diz;
        }
      }
    };
  }
  static const std::string kZip;

  static DriveMap DriveCAt(const std::string& dir) {
    DriveMap drives;
    drives.Map('C', dir);
    return drives;
  }

  // The order of these members matters, as they are built from top to bottom: dos_ takes fs_,
  // clock_ and the path of tmp_, runner_ takes dos_ and launcher_, and run_ refers to nearly all
  // of them. Moving one above what it uses would hand over an object that does not exist yet.
  TempDir tmp_;
  FixedClock clock_{LocalDateTime{}};
  CountingFileSystem fs_{RealFileSystem()};
  Dos dos_{fs_, clock_, DriveCAt(tmp_.path())};
  Console console_;
  ConfigRecord config_ = ConfigRecord::Default();
  FakeLauncher launcher_;
  ProgramRunner runner_{dos_, launcher_};
  ExitChain exits_;
  RunLog log_{dos_, clock_};
  RunState state_;
  RunContext run_{dos_, console_, log_, state_, &runner_};

  // These are references into state_, not copies: a test that assigns to them sets the step's
  // input, and after Step() they show its output. They must stay below state_.
  std::string& description_ = state_.Description;
  std::array<std::string, 4>& ext_lines_ = state_.ExtLine;
  bool& extended_mark_ = state_.ExtendedMark;
  const int& area_row_ = state_.AreaRow;
  ArchiveStepResult result_;
};

// The length is given because the sixth byte is zero and would otherwise be left out.
const std::string ArchiveStepTest::kZip = std::string("PK\x03\x04\x14\x00", 6);

// The two forms of the command are compared side by side: the launcher gets host paths with the
// name's padding removed, while result_.command_line keeps the DOS paths and the padded field.
TEST_F(ArchiveStepTest, EachKindRunsItsArchiverWithItsArguments) {
  struct Case {
    std::string content;
    const char* name_field;
    const char* program;  // below drive C
    std::vector<std::string> arguments;
  };
  const std::string upload_dir = tmp_.Join("FILES/NEW/");
  const std::string dest = tmp_.Join("BBS/TEMP1/");
  const Case cases[] = {
      {std::string("\x60\xEA\x29\x00", 4),
       "A.ARJ       ",
       "ARJ/ARJ.EXE",
       {"e", "-y", upload_dir + "A.ARJ", dest, "FILE_ID.DIZ", ">", "nul"}},
      {kZip,
       "B.ZIP       ",
       "PK/PKUNZIP.EXE",
       {"-e", "-o", upload_dir + "B.ZIP", dest, "FILE_ID.DIZ"}},
      {"\x25\x8B-lh5-",
       "C.LZH       ",
       "LHA/LHA.EXE",
       {"e", upload_dir + "C.LZH", dest, "FILE_ID.DIZ", ">", "nul"}},
  };
  for (const Case& c : cases) {
    std::string name = c.name_field;
    // Cuts the name at its first blank to get the file's name on the host. Each field in the table
    // has to end in a blank, as erase() throws when find() comes back with npos.
    name.erase(name.find(' '));
    tmp_.WriteFile("FILES/NEW/" + name, c.content);
    Step(c.name_field);
    EXPECT_TRUE(result_.archiver_run) << name;
    EXPECT_EQ(launcher_.last_program, tmp_.Join(c.program));  // the configured path on drive C
    EXPECT_EQ(launcher_.last_arguments, c.arguments);
    EXPECT_EQ(result_.command_line, BuildArchiverCommandLine(result_.kind, "C:\\FILES\\NEW\\",
                                                             c.name_field, "C:\\BBS\\TEMP1\\"));
  }
  EXPECT_EQ(launcher_.calls, 3);
}

// How the archiver ended, as the report and the check tell it.
TEST_F(ArchiveStepTest, TheArchiversOutcome) {
  struct Case {
    const char* label;
    int result, wait_status;
    bool writes_diz;
    ArchiverEnd end;
    int number;
    bool taken;
  };
  // wait_status follows waitpid: an exit status sits in the second byte, so 3 << 8 is exit status
  // 3, while a bare 11 means killed by signal 11. A failed launch is told as a DOS error number,
  // ENOENT as 2 and EACCES as 5. Whether the file was taken is a separate answer: exit status 1
  // still lets it be used, but after a timeout it is ignored even though it was written.
  const Case cases[] = {
      {"status 0, no FILE_ID.DIZ", 0, 0, false, ArchiverEnd::kNoFileId, 0, false},
      {"status 0, FILE_ID.DIZ taken", 0, 0, true, ArchiverEnd::kFileIdTaken, 0, true},
      {"exit status 3", 0, 3 << 8, false, ArchiverEnd::kExitStatus, 3, false},
      {"exit status 1, yet its FILE_ID.DIZ taken", 0, 1 << 8, true, ArchiverEnd::kExitStatus, 1,
       true},
      {"killed by signal 11", 0, 11, false, ArchiverEnd::kSignalled, 11, false},
      {"ended by the bound", ETIMEDOUT, 9, true, ArchiverEnd::kTimedOut, 0, false},
      {"could not be started", ENOENT, 0, false, ArchiverEnd::kNotStarted, 2, false},
      {"not executable", EACCES, 0, false, ArchiverEnd::kNotStarted, 5, false},
  };
  tmp_.WriteFile("FILES/NEW/A.ZIP", kZip);
  for (const Case& c : cases) {
    launcher_.result = c.result;
    launcher_.wait_status = c.wait_status;
    if (c.writes_diz) {
      ExtractOnRun("Its description\r\n");
    } else {
      // The action of an earlier case would otherwise still be set and write its file again.
      launcher_.action = nullptr;
    }
    Step("A.ZIP");
    ASSERT_TRUE(result_.outcome.has_value()) << c.label;
    EXPECT_EQ(result_.outcome->end, c.end) << c.label;
    EXPECT_EQ(result_.outcome->number, c.number) << c.label;
    EXPECT_EQ(result_.outcome->file_id_taken, c.taken) << c.label;
    // The case that timed out leaves its file lying there, and the next one would find it. In the
    // cases without a file the call fails, which does no harm.
    std::remove(tmp_.Join("BBS/TEMP1/FILE_ID.DIZ").c_str());
  }
  // No archive, no archiver.
  tmp_.WriteFile("FILES/NEW/B.TXT", "text");
  Step("B.TXT");
  EXPECT_FALSE(result_.outcome.has_value());
}

// The probe is read as a DOS text line, so a carriage return or Ctrl-Z among the first characters
// ends it. In "\x25\x0D-lh5-" just one character is left and "-lh" is never reached. A line feed
// counts as an ordinary character, so the LHA mark behind it is still found.
TEST_F(ArchiveStepTest, ProbeStopsAtLineEndAndCtrlZ) {
  struct Case {
    std::string content;
    ArchiveKind kind;
  } cases[] = {
      {"\x25\x8B-lh5-", ArchiveKind::kLha},
      {"\x0D\x8B-lh5-", ArchiveKind::kNone},
      {"\x25\x0D-lh5-", ArchiveKind::kNone},
      {"\x25\x1A-lh5-", ArchiveKind::kNone},
      // The probe keeps the DOS rule: a line feed is no line end there.
      {"\x25\x0A-lh5-", ArchiveKind::kLha},
      {"\x0A\x8B-lh5-", ArchiveKind::kLha},
      {"\x1A"
       "PK",
       ArchiveKind::kNone},
      {"", ArchiveKind::kNone},
  };
  for (const Case& c : cases) {
    // Set back for each case, so that the count below is that of one step. All cases share the
    // name UP.LZH, which shows that the kind comes from the content and not from the extension.
    launcher_.calls = 0;
    tmp_.WriteFile("FILES/NEW/UP.LZH", c.content);
    Step("UP.LZH      ");
    EXPECT_EQ(result_.kind, c.kind) << testing::PrintToString(c.content);
    EXPECT_EQ(launcher_.calls, c.kind == ArchiveKind::kNone ? 0 : 1);
  }
}

// The first line becomes the description, cut to 60 characters, and the next four become the extra
// lines, cut to 50; of eight lines the last three are dropped. The mark is set as soon as there is
// a second line, even an empty one, and is never cleared. An empty file still counts as found and
// wipes the listing's texts. CR LF is one line end, whereas LF CR is two and leaves an empty line
// between them.
TEST_F(ArchiveStepTest, FileIdBecomesTheDescription) {
  const std::string long_line(70, 'L');
  const std::string ext55(55, 'E');
  struct Case {
    const char* what;
    std::string diz;
    bool mark_before;
    std::string description;
    std::array<std::string, 4> ext;
    bool mark_after;
  } cases[] = {
      {"one line", "Just one\r\n", false, "Just one", {}, false},
      {"one line keeps a set mark", "Just one\r\n", true, "Just one", {}, true},
      {"one line without its end", "Just one", false, "Just one", {}, false},
      {"eight lines",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n",
       false,
       "1",
       {"2", "3", "4", "5"},
       true},
      {"an empty line after the first", "First\r\n\r\n", false, "First", {}, true},
      {"empty file", "", false, "", {}, false},
      {"empty file keeps a set mark", "", true, "", {}, true},
      {"long lines are cut",
       long_line + "\r\n" + ext55 + "\r\n",
       false,
       long_line.substr(0, 60),
       {ext55.substr(0, 50)},
       true},
      // Written by Unix tools: a bare line feed ends a line as well.
      {"line feeds only", "a\nb\nc\n", false, "a", {"b", "c"}, true},
      {"mixed line ends", "a\r\nb\nc\r\n\nd", false, "a", {"b", "c", "", "d"}, true},
      {"carriage returns only", "a\rb\rc", false, "a", {"b", "c"}, true},
      {"LF CR is two line ends", "a\n\rb", false, "a", {"", "b"}, true},
      {"Ctrl-Z ends the file", "One\r\n\x1ATwo\r\n", false, "One", {}, false},
  };
  tmp_.WriteFile("FILES/NEW/UP.ZIP", kZip);
  for (const Case& c : cases) {
    // Puts the listing's texts back, so that each case shows the file replacing them and not what
    // the case before left.
    description_ = "From the listing";
    ext_lines_ = {"listing 1", "listing 2", "", ""};
    extended_mark_ = c.mark_before;
    ExtractOnRun(c.diz);
    Step("UP.ZIP      ");
    EXPECT_TRUE(state_.DizFound) << c.what;
    EXPECT_EQ(description_, c.description) << c.what;
    EXPECT_EQ(ext_lines_, c.ext) << c.what;
    EXPECT_EQ(extended_mark_, c.mark_after) << c.what;
    // A file that was taken is deleted, or it would pass for the description of the next upload.
    EXPECT_FALSE(tmp_.Exists("BBS/TEMP1/FILE_ID.DIZ")) << c.what;
  }
}

// No action is set, so the archiver runs and extracts nothing. The listing's texts must then
// survive together with a mark that was already set.
TEST_F(ArchiveStepTest, NoFileIdLeavesTheListingsDescription) {
  tmp_.WriteFile("FILES/NEW/UP.ZIP", kZip);
  extended_mark_ = true;
  Step("UP.ZIP      ");
  EXPECT_EQ(launcher_.calls, 1);
  EXPECT_FALSE(state_.DizFound);
  EXPECT_EQ(description_, "From the listing");
  EXPECT_EQ(ext_lines_, (std::array<std::string, 4>{"listing 1", "listing 2", "", ""}));
  EXPECT_TRUE(extended_mark_);
}

// The step looks for FILE_ID.DIZ in the temporary directory whether or not an archiver ran before.
// Neither a text upload nor a ZIP with the runner not ready starts one, yet the file already lying
// there is read and deleted. It is written anew for each case for that reason.
TEST_F(ArchiveStepTest, StaleFileIdIsTakenWithoutAnArchiverRun) {
  struct Case {
    const char* what;
    const char* upload;
    bool runner_ready;
  } cases[] = {
      {"no archive", "Plain text\r\n", true},
      {"runner not ready", "PK\x03\x04", false},
  };
  for (const Case& c : cases) {
    tmp_.WriteFile("FILES/NEW/UP.ZIP", c.upload);
    tmp_.WriteFile("BBS/TEMP1/FILE_ID.DIZ", "Left from before\r\nsecond\r\n");
    Step("UP.ZIP      ", c.runner_ready);
    EXPECT_EQ(launcher_.calls, 0) << c.what;
    EXPECT_TRUE(result_.command_line.empty()) << c.what;
    EXPECT_TRUE(state_.DizFound) << c.what;
    EXPECT_EQ(description_, "Left from before") << c.what;
    EXPECT_EQ(ext_lines_[0], "second") << c.what;
    EXPECT_FALSE(tmp_.Exists("BBS/TEMP1/FILE_ID.DIZ")) << c.what;
  }
}

TEST_F(ArchiveStepTest, SwitchOffLooksAtNothing) {
  config_.SetSearchFileId(0);
  tmp_.WriteFile("BBS/TEMP1/FILE_ID.DIZ", "Must survive\r\n");
  // The upload is not even there: it is never opened.
  Step("GONE.ZIP    ");
  // The count starts when the fixture is built, so its setup must not go through these calls
  // either.
  EXPECT_EQ(fs_.calls, 0);
  EXPECT_EQ(launcher_.calls, 0);
  EXPECT_FALSE(state_.DizFound);
  EXPECT_EQ(description_, "From the listing");
  EXPECT_EQ(tmp_.ReadFile("BBS/TEMP1/FILE_ID.DIZ"), "Must survive\r\n");
}

// The setting is a byte, and 0xFF stands for a value other than the usual 1: the test is against
// zero, not for one.
TEST_F(ArchiveStepTest, AnySearchValueButZeroSearches) {
  config_.SetSearchFileId(0xFF);
  tmp_.WriteFile("FILES/NEW/UP.ZIP", kZip);
  Step("UP.ZIP      ");
  EXPECT_EQ(launcher_.calls, 1);
}

// The upload is plain text, so no archiver runs and the step meets just what make() has put in
// place. A link is not followed, even to a readable file, and a read-only file is neither read nor
// deleted.
TEST_F(ArchiveStepTest, FileIdThatIsNoPlainFileCountsAsAbsent) {
  tmp_.WriteFile("FILES/NEW/UP.TXT", "text");
  tmp_.WriteFile("elsewhere.txt", "Not to be read\r\n");
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"link to a file",
       [&] {
         // A failing ASSERT_EQ returns from this lambda only, and the loop below goes on with the
         // case.
         ASSERT_EQ(symlink(tmp_.Join("elsewhere.txt").c_str(),
                           tmp_.Join("BBS/TEMP1/FILE_ID.DIZ").c_str()),
                   0);
       }},
      {"dangling link",
       [&] {
         ASSERT_EQ(
             symlink(tmp_.Join("nowhere").c_str(), tmp_.Join("BBS/TEMP1/FILE_ID.DIZ").c_str()), 0);
       }},
      {"directory", [&] { tmp_.MakeDir("BBS/TEMP1/FILE_ID.DIZ"); }},
      {"read-only file",
       [&] {
         tmp_.WriteFile("BBS/TEMP1/FILE_ID.DIZ", "Read-only\r\n");
         tmp_.Chmod("BBS/TEMP1/FILE_ID.DIZ", 0444);
       }},
  };
  for (const Case& c : cases) {
    c.make();
    Step("UP.TXT      ");
    EXPECT_FALSE(state_.DizFound) << c.what;
    EXPECT_EQ(description_, "From the listing") << c.what;
    EXPECT_TRUE(tmp_.Exists("BBS/TEMP1/FILE_ID.DIZ")) << c.what;  // left alone
    // Removes a link itself and not its target, and also an empty directory, so one call clears up
    // after all four cases.
    std::filesystem::remove(tmp_.Join("BBS/TEMP1/FILE_ID.DIZ"));
  }
  EXPECT_EQ(tmp_.ReadFile("elsewhere.txt"), "Not to be read\r\n");
}

// The action scrolls 30 lines through the full screen and so destroys what was there. It puts
// window and colour back itself, which leaves the cells and the cursor to the step: the cells must
// equal the copy taken before, and the cursor must be at 1,1 and not at the action's 10,5. The row
// where the cursor stood before the run, 3, is kept in AreaRow.
TEST_F(ArchiveStepTest, ScreenIsRestoredAfterTheArchiverScribbled) {
  console_.SetWindow(1, 4, 80, 25);
  console_.SetTextAttr(0x1E);
  console_.WriteLn("Processing: Uploads - ");
  console_.GotoXY(23, 3);
  const ScreenCells before = console_.Cells();
  launcher_.action = [this](const std::vector<std::string>&) {
    console_.SetWindow(1, 1, 80, 25);
    console_.SetTextAttr(0x4F);
    for (int i = 0; i < 30; ++i) console_.WriteLn("ARJ: extracting FILE_ID.DIZ");
    console_.SetWindow(1, 4, 80, 25);
    console_.SetTextAttr(0x1E);
    console_.GotoXY(10, 5);
  };
  tmp_.WriteFile("FILES/NEW/UP.ARJ", "\x60\xEA\x29");
  Step("UP.ARJ      ");
  ASSERT_EQ(launcher_.calls, 1);
  EXPECT_EQ(area_row_, 3);
  EXPECT_TRUE(console_.Cells() == before);
  EXPECT_EQ(console_.WhereX(), 1);
  EXPECT_EQ(console_.WhereY(), 1);
}

TEST_F(ArchiveStepTest, FailuresOfFileOperationsAreRaised) {
  try {
    Step("GONE.ZIP    ");
    // Reached only when nothing was thrown; without it the test would pass, as the check in the
    // handler would be skipped.
    ADD_FAILURE() << "missing upload not raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 2);
  }
  // FILE_ID.DIZ can be read but its directory takes no deletion.
  tmp_.WriteFile("FILES/NEW/UP.TXT", "text");
  tmp_.WriteFile("BBS/TEMP1/FILE_ID.DIZ", "Stuck\r\n");
  // Without write permission on the directory an entry in it cannot be removed, though the file
  // can still be read. The step must raise this as DOS error 5 and not go on with a file it could
  // not delete.
  tmp_.Chmod("BBS/TEMP1", 0555);
  try {
    Step("UP.TXT      ");
    ADD_FAILURE() << "failed delete not raised";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), 5);
  }
}

}  // namespace
}  // namespace mrl
