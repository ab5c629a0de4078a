#include "door/requestlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "door_test.h"
#include "support/file_size_limit.h"

namespace {

const std::string kPreamble = "\r\n          Files That Have Been Flagged For Downloading From other BBS's:\r\n\r\n" +
                              std::string(77, '-') + "\r\n\r\n";

std::string Header(const std::string& label) {
  return "\r\nAnn Smith  wants the following file from: " + label + ":\r\n\r\n";
}

class RequestLogTest : public DoorAppTest {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    WriteFile("flagged.dat", kPreamble);
    log_.Open();
  }
  void TearDown() override {
    log_.Close();
    DoorAppTest::TearDown();
  }
  // A request with the header due only for the caller's first one.
  void Append(const std::string& request, const std::string& label = "PRAIRIE,") {
    log_.AppendRequest("Ann Smith", label, request, first_);
    first_ = false;
  }
  RequestLogFile log_;
  bool first_ = true;
};

TEST_F(RequestLogTest, SingleDoorAppendsTheBlockAfterThePreamble) {
  Append("ONE.ZIP\r");
  Append("TWO.ZIP\r");
  EXPECT_EQ(ReadFile("flagged.dat"), kPreamble + Header("PRAIRIE,") + "ONE.ZIP\rTWO.ZIP\r");
}

TEST_F(RequestLogTest, AnotherAreaThanTheLastHeaderNamedGetsItsOwnHeader) {
  Append("ONE.ZIP\r");
  Append("TWO.ZIP\r", "NIGHT OWL,");
  Append("THREE.ZIP\r", "NIGHT OWL,");
  Append("FOUR.ZIP\r");
  EXPECT_EQ(ReadFile("flagged.dat"), kPreamble + Header("PRAIRIE,") + "ONE.ZIP\r" + Header("NIGHT OWL,") +
                                         "TWO.ZIP\rTHREE.ZIP\r" + Header("PRAIRIE,") + "FOUR.ZIP\r");
}

TEST_F(RequestLogTest, LogResetByFlaglistGetsTheHeaderAgain) {
  Append("ONE.ZIP\r", "NIGHT OWL,");
  WriteFile("flagged.dat", kPreamble);  // truncated and rewritten in place
  Append("TWO.ZIP\r", "NIGHT OWL,");
  Append("THREE.ZIP\r", "NIGHT OWL,");
  EXPECT_EQ(ReadFile("flagged.dat"), kPreamble + Header("NIGHT OWL,") + "TWO.ZIP\rTHREE.ZIP\r");
}

TEST_F(RequestLogTest, BlockOfAnotherNodeInBetweenGetsTheHeaderAgain) {
  Append("ONE.ZIP\r");
  const std::string other_node = Header("HARBOUR,").replace(2, 9, "Bob Jones") + "KNOTS.ZIP\r";
  WriteFile("flagged.dat", ReadFile("flagged.dat") + other_node);
  Append("TWO.ZIP\r");
  EXPECT_EQ(ReadFile("flagged.dat"),
            kPreamble + Header("PRAIRIE,") + "ONE.ZIP\r" + other_node + Header("PRAIRIE,") + "TWO.ZIP\r");
}

// flaglist resets the log and another node refills it to the very size it had,
// within one tick of the file system's clock: size, inode and time all match,
// yet the last block is no longer this caller's.
TEST_F(RequestLogTest, RegressionResetRefilledToTheSameSizeAndTimeGetsTheHeaderAgain) {
  Append("ONE.ZIP\r");
  const std::string before = ReadFile("flagged.dat");
  struct stat info {};
  ASSERT_EQ(stat("flagged.dat", &info), 0);
  std::string other_node = kPreamble + Header("PRAIRIE,").replace(2, 9, "Bob Jones") + "TWO.ZIP\r";
  ASSERT_EQ(other_node.size(), before.size());
  WriteFile("flagged.dat", other_node);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, "flagged.dat", times, 0), 0);
  Append("THREE.ZIP\r");
  EXPECT_EQ(ReadFile("flagged.dat"), other_node + Header("PRAIRIE,") + "THREE.ZIP\r");
}

TEST_F(RequestLogTest, RegressionLogReplacedByANewFileDoesNotSwallowRequests) {
  Append("ONE.ZIP\r");
  ASSERT_EQ(::unlink("flagged.dat"), 0);
  WriteFile("flagged.dat", kPreamble);
  Append("TWO.ZIP\r");
  EXPECT_EQ(ReadFile("flagged.dat"), kPreamble + Header("PRAIRIE,") + "TWO.ZIP\r");
}

TEST_F(RequestLogTest, LogGoneAltogetherEndsWithFileNotFound) {
  Append("ONE.ZIP\r");
  ASSERT_EQ(::unlink("flagged.dat"), 0);
  EXPECT_EQ(ExitCodeOf([this] { Append("TWO.ZIP\r"); }), 2);
}

TEST_F(RequestLogTest, RegressionFullDiskLeftATornRequest) {
  Append("ONE.ZIP\r");
  const std::string before = ReadFile("flagged.dat");
  for (const std::size_t room : {std::size_t{0}, std::size_t{5}, Header("PRAIRIE,").size() + 4}) {
    SCOPED_TRACE(room);
    first_ = true;  // the header and the request both count as the append
    const ScopedFileSizeLimit full_disk(before.size() + room);
    EXPECT_EQ(ExitCodeOf([this] { Append("REQ0308.ZIP\r"); }), 101);
    EXPECT_EQ(ReadFile("flagged.dat"), before);
  }
}

TEST_F(DoorAppTest, RegressionRequestLogThatIsAFifoAcceptedRequestsThatWereLost) {
  ASSERT_EQ(::mkfifo("flagged.dat", 0600), 0);
  RequestLogFile log;
  EXPECT_EQ(ExitCodeOf([&] { log.Open(); }), 5);
}

// Another user of a shared door directory could otherwise aim the callers'
// requests at a file of the door's user.
TEST_F(DoorAppTest, RequestLogThatIsASymbolicLinkIsRefusedAndItsTargetLeftAlone) {
  WriteFile("target", "the sysop's file\r\n");
  std::filesystem::create_symlink("target", "flagged.dat");
  RequestLogFile log;
  EXPECT_EQ(ExitCodeOf([&] { log.Open(); }), 5);
  EXPECT_EQ(RowText(1), "I/O error 5 (file access denied): flagged.dat is a symbolic link, not followed");
  EXPECT_EQ(ReadFile("target"), "the sysop's file\r\n");
}

TEST_F(DoorAppTest, MissingRequestLogIsNeverCreated) {
  RequestLogFile log;
  EXPECT_EQ(ExitCodeOf([&] { log.Open(); }), 2);
  EXPECT_FALSE(Exists("flagged.dat"));
}

}  // namespace
