// Record files: whole records, the short last record, read-only drop files.
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "support/virtual_pc.h"

using platform::RecordFile;

namespace {

class RecordFileTest : public VirtualPcTest {};

TEST_F(RecordFileTest, WholeRecordsAndAShortOneAtTheEnd) {
  const std::string path = WriteScratchFile("users", "AAAABBBBCC");
  RecordFile file;
  ASSERT_EQ(file.Reset(path, 4), 0);
  uint32_t records = 0;
  EXPECT_EQ(file.FileSize(records), 0);
  EXPECT_EQ(records, 2u) << "the 2-byte tail is no record";
  std::array<char, 4> record{};
  EXPECT_EQ(file.Seek(1), 0);
  EXPECT_EQ(file.Read(record.data()), 0);
  EXPECT_EQ(std::string(record.data(), 4), "BBBB");
  EXPECT_EQ(file.Read(record.data()), platform::kDosReadPastEnd);
  EXPECT_EQ(file.Seek(0), 0);
  EXPECT_EQ(file.Write("ZZZZ"), 0);
  EXPECT_EQ(file.Flush(), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadHostFile(path), "ZZZZBBBBCC");
}

TEST_F(RecordFileTest, ReadOnlyFileIsReadableButNotWritable) {
  // Root may open any file of its own for writing; a read-only kernel setting it may not.
  std::string path = WriteScratchFile("pcboard.sys", "Linux");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (access(path.c_str(), W_OK) == 0) path = "/proc/sys/kernel/ostype";
  if (access(path.c_str(), W_OK) == 0 || access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no read-only file";
  RecordFile file;
  ASSERT_EQ(file.Reset(path, 1), 0);
  char byte = 0;
  EXPECT_EQ(file.Read(&byte), 0);
  EXPECT_EQ(byte, 'L');
  EXPECT_EQ(file.Write("x"), platform::kDosAccessDenied);
  EXPECT_EQ(file.Rewrite(path, 1), platform::kDosAccessDenied) << "creating never falls back";
}

TEST_F(RecordFileTest, MissingFileAndClosedFile) {
  RecordFile file;
  EXPECT_EQ(file.Reset(ScratchDir() + "/none", 1), platform::kDosFileNotFound);
  char byte = 0;
  EXPECT_EQ(file.Read(&byte), platform::kDosFileNotOpen);
  EXPECT_EQ(file.Close(), platform::kDosFileNotOpen);
}

}  // namespace
