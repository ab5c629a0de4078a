// DOS names on the host disk: separators, drive letters through DOOR_DRIVE_X,
// names found without regard to case, and the errors for what is missing.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "support/virtual_pc.h"

namespace {

class DosNamesTest : public VirtualPcTest {
 protected:
  void SetUp() override {
    VirtualPcTest::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
    // C: is a BBS tree; the node directory and its drop file are in lower case.
    ASSERT_EQ(mkdir((ScratchDir() + "/bbs").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((ScratchDir() + "/bbs/node1").c_str(), 0755), 0);
    WriteScratchFile("bbs/node1/door.sys", "COM1:\r\n");
    WriteScratchFile("bbs/mybye.tmp", "art");
    setenv("DOOR_DRIVE_C", ScratchDir().c_str(), 1);
    unsetenv("DOOR_DRIVE_Q");
  }
  void TearDown() override {
    unsetenv("DOOR_DRIVE_C");
    unsetenv("DOOR_DRIVE_D");
    EXPECT_EQ(chdir(saved_cwd_.c_str()), 0);
    VirtualPcTest::TearDown();
  }
  void EnterBbsDirectory() {
    ASSERT_EQ(chdir((ScratchDir() + "/bbs").c_str()), 0);
    RestartPc();
  }
  std::string saved_cwd_;
};

TEST_F(DosNamesTest, DriveAndCaseAreMappedOntoTheHostTree) {
  struct Case {
    const char* dos_name;
    const char* host_below_scratch;
  } cases[] = {
      {"C:\\BBS\\NODE1\\DOOR.SYS", "/bbs/node1/door.sys"},
      {"c:/bbs/Node1/Door.Sys", "/bbs/node1/door.sys"},
      {"C:\\BBS\\\\NODE1\\.\\DOOR.SYS", "/bbs/node1/door.sys"},
      {"C:\\BBS\\NODE1\\..\\MYBYE.TMP", "/bbs/mybye.tmp"},
      {"C:\\..\\BBS\\MYBYE.TMP", "/bbs/mybye.tmp"},       // above the root is the root
      {"C:\\BBS\\NODE1\\NEW.DAT", "/bbs/node1/NEW.DAT"},  // nothing matches: as typed
  };
  for (const Case& c : cases) {
    const platform::ResolvedPath resolved = platform::ResolveDosPath(c.dos_name);
    EXPECT_EQ(resolved.error, 0) << c.dos_name;
    EXPECT_EQ(resolved.host_path, ScratchDir() + c.host_below_scratch) << c.dos_name;
  }
}

TEST_F(DosNamesTest, NamesWithoutADriveStartInTheCurrentDirectory) {
  EnterBbsDirectory();
  EXPECT_EQ(platform::ResolveDosPath("MYBYE.TMP").host_path, "mybye.tmp");
  EXPECT_EQ(platform::ResolveDosPath("NODE1\\DOOR.SYS").host_path, "node1/door.sys");
  EXPECT_EQ(platform::ResolveDosPath("\\BBS\\MYBYE.TMP").host_path, ScratchDir() + "/bbs/mybye.tmp")
      << "a leading backslash is the current drive's root";
  EXPECT_EQ(platform::ResolveDosPath("C:MYBYE.TMP").host_path, "mybye.tmp");
}

TEST_F(DosNamesTest, AnExactNameWinsOverOneThatDiffersInCase) {
  WriteScratchFile("bbs/MYBYE.TMP", "upper");
  EXPECT_EQ(platform::ResolveDosPath("C:\\BBS\\mybye.tmp").host_path, ScratchDir() + "/bbs/mybye.tmp");
  EXPECT_EQ(platform::ResolveDosPath("C:\\BBS\\MYBYE.TMP").host_path, ScratchDir() + "/bbs/MYBYE.TMP");
  EXPECT_EQ(platform::ResolveDosPath("C:\\BBS\\MyBye.Tmp").host_path, ScratchDir() + "/bbs/MYBYE.TMP")
      << "of several matches the first in byte order";
}

TEST_F(DosNamesTest, MissingPiecesGiveTheirErrors) {
  EXPECT_EQ(platform::ResolveDosPath("Q:\\DOOR.SYS").error, platform::kDosPathNotFound) << "unmapped drive";
  EXPECT_EQ(platform::ResolveDosPath("C:\\NOPE\\DOOR.SYS").error, platform::kDosPathNotFound);
  EXPECT_EQ(platform::ResolveDosPath("C:\\BBS\\MYBYE.TMP\\X").error, platform::kDosPathNotFound)
      << "a file where a directory should be";

  platform::TextFile file;
  EXPECT_EQ(file.Reset("C:\\BBS\\NODE1\\NONE.SYS"), platform::kDosFileNotFound);
  EXPECT_EQ(file.Reset("C:\\BBS\\NODE2\\DOOR.SYS"), platform::kDosPathNotFound);
  EXPECT_EQ(file.Reset("Q:\\DOOR.SYS"), platform::kDosPathNotFound);
  EXPECT_EQ(file.Reset(""), platform::kDosFileNotFound);
  EXPECT_FALSE(platform::DosFileExists(""));
  EXPECT_FALSE(platform::DosFileExists("C:\\BBS"));
  EXPECT_TRUE(platform::DosFileExists("c:\\bbs\\node1\\DOOR.SYS"));
}

TEST_F(DosNamesTest, CreateUsesTheExistingFileOrTheNameAsTyped) {
  EnterBbsDirectory();
  platform::TextFile file;
  ASSERT_EQ(file.Rewrite("MYBYE.TMP"), 0);
  ASSERT_EQ(file.WriteLn("new art"), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadHostFile(ScratchDir() + "/bbs/mybye.tmp"), "new art\r\n");
  ASSERT_EQ(file.Rewrite("Fresh.Dat"), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(access((ScratchDir() + "/bbs/Fresh.Dat").c_str(), F_OK), 0);
  EXPECT_EQ(platform::DosDelete("FRESH.DAT"), 0);
  EXPECT_EQ(platform::DosDelete("FRESH.DAT"), platform::kDosFileNotFound);
  EXPECT_EQ(platform::DosDelete("NODE1"), platform::kDosAccessDenied);
}

TEST_F(DosNamesTest, CurrentDirectoryRoundTripsThroughChangeDirectory) {
  EnterBbsDirectory();
  EXPECT_EQ(platform::CurrentDrive(), 2);
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\bbs");
  EXPECT_EQ(platform::ChangeDirectory("NODE1"), 0);
  const std::string remembered = platform::CurrentDirectory();
  EXPECT_EQ(remembered, "C:\\bbs\\node1");
  EXPECT_EQ(platform::ChangeDirectory("C:\\"), 0);
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\");
  EXPECT_EQ(platform::ChangeDirectory("C:\\MISSING"), platform::kDosPathNotFound);
  EXPECT_EQ(platform::ChangeDirectory("C:\\BBS\\MYBYE.TMP"), platform::kDosPathNotFound);
  EXPECT_EQ(platform::ChangeDirectory(remembered), 0);
  EXPECT_TRUE(platform::DosFileExists("DOOR.SYS"));
}

TEST_F(DosNamesTest, OutsideEveryDriveTheHostPathIsTheDirectory) {
  const std::string outside = ScratchDir() + "/bbs/node1";
  unsetenv("DOOR_DRIVE_C");
  ASSERT_EQ(chdir(outside.c_str()), 0);
  RestartPc();
  EXPECT_EQ(platform::CurrentDirectory(), outside);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(platform::ChangeDirectory(outside), 0);
  EXPECT_TRUE(platform::DosFileExists("DOOR.SYS"));
}

TEST_F(DosNamesTest, SelectDriveKeepsEachDrivesDirectory) {
  ASSERT_EQ(mkdir((ScratchDir() + "/d").c_str(), 0755), 0);
  WriteScratchFile("d/on_d.txt", "d");
  setenv("DOOR_DRIVE_D", (ScratchDir() + "/d").c_str(), 1);
  EnterBbsDirectory();
  platform::SelectDrive(3);
  EXPECT_EQ(platform::CurrentDrive(), 3);
  EXPECT_EQ(platform::CurrentDirectory(), "D:\\");
  EXPECT_TRUE(platform::DosFileExists("ON_D.TXT"));
  EXPECT_TRUE(platform::DosFileExists("C:MYBYE.TMP")) << "C: still stands in \\bbs";
  platform::SelectDrive(16);  // Q: is not there: nothing changes
  EXPECT_EQ(platform::CurrentDrive(), 3);
  platform::SelectDrive(2);
  EXPECT_EQ(platform::CurrentDirectory(), "C:\\bbs");
}

}  // namespace

namespace {

TEST_F(DosNamesTest, RegressionDotDotClimbedAboveTheDriveRoot) {
  ASSERT_EQ(mkdir((ScratchDir() + "/etc").c_str(), 0755), 0);  // C:\ETC, where ".." stops
  EnterBbsDirectory();                                         // C:\BBS
  struct Case {
    const char* dos_name;
    std::string host;
  } const cases[] = {
      {"C:..\\..\\..\\etc\\passwd", "../etc/passwd"},
      {"..\\..\\..\\etc\\passwd", "../etc/passwd"},
      {"..\\..\\BBS\\MYBYE.TMP", "../bbs/mybye.tmp"},
      {"C:\\BBS\\..\\..\\..\\etc\\passwd", ScratchDir() + "/etc/passwd"},
      {"\\..\\..\\etc\\passwd", ScratchDir() + "/etc/passwd"},
      {"NODE1\\..\\..\\..\\MYBYE.TMP", "../MYBYE.TMP"},
  };
  for (const Case& c : cases) {
    const platform::ResolvedPath resolved = platform::ResolveDosPath(c.dos_name);
    EXPECT_EQ(resolved.error, 0) << c.dos_name;
    EXPECT_EQ(resolved.host_path, c.host) << c.dos_name;
  }
}

TEST_F(DosNamesTest, RegressionAbsoluteHostPathWasTakenAsDriveRoot) {
  EnterBbsDirectory();
  const std::string door_sys = ScratchDir() + "/bbs/node1/door.sys";
  EXPECT_EQ(platform::ResolveDosPath(door_sys).host_path, door_sys);
  EXPECT_TRUE(platform::DosFileExists(door_sys));
  EXPECT_EQ(platform::ResolveDosPath("/etc/../etc/hostname").host_path, "/etc/hostname");
  // The DOS forms keep to the drive: a backslash, or a drive letter with a slash.
  EXPECT_EQ(platform::ResolveDosPath("\\BBS\\MYBYE.TMP").host_path, ScratchDir() + "/bbs/mybye.tmp");
  EXPECT_EQ(platform::ResolveDosPath("C:/BBS/MYBYE.TMP").host_path, ScratchDir() + "/bbs/mybye.tmp");
}

// Found by the DOS-name fuzzer: "\\.\\..\0\0.\\C" resolved to "<root>/..\0\0./C",
// which the kernel reads as "<root>/..", above the drive's root.
TEST_F(DosNamesTest, RegressionNulInANameClimbedAboveTheDriveRoot) {
  EnterBbsDirectory();
  const platform::ResolvedPath resolved = platform::ResolveDosPath(std::string("\\.\\..\0\0.\\C", 10));
  EXPECT_EQ(resolved.error, 0);
  EXPECT_EQ(resolved.host_path, ScratchDir());
}

}  // namespace
