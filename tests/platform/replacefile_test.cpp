// A file written anew beside the old one: what lands on the disk, what a
// failure leaves, the scratch file's name and mode, and links at the names.
#include "platform/dos/replacefile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/program.h"
#include "screentext.h"
#include "support/file_size_limit.h"
#include "support/virtual_pc.h"

using platform::ReplacementFile;

namespace {

namespace fs = std::filesystem;

class ReplacementFileTest : public VirtualPcTest {
 protected:
  std::string Path(const std::string& name) { return ScratchDir() + "/" + name; }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ScratchDir())) names.push_back(entry.path().filename());
    return names;
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
};

TEST_F(ReplacementFileTest, CommitReplacesTheFileWholeAndLeavesNoScratchFile) {
  WriteScratchFile("archive", "old archive\r\n");
  ReplacementFile file;
  ASSERT_EQ(file.Create(Path("archive"), platform::kPrivateFileMode), 0);
  ASSERT_EQ(file.Write(std::string(200000, 'n')), 0);
  EXPECT_EQ(ReadHostFile(Path("archive")), "old archive\r\n") << "the old file stands until the commit";
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(ReadHostFile(Path("archive")), std::string(200000, 'n'));
  EXPECT_EQ(Names(), std::vector<std::string>{"archive"});
}

// The file kept open reads what was written, and knows itself at the name
// only while the name is still it.
TEST_F(ReplacementFileTest, FileKeptOpenReadsItsOwnBytesWhateverHappensAtTheName) {
  struct Case {
    const char* name;
    bool replaced, removed;
  } const cases[] = {{"untouched", false, false}, {"replaced", true, false}, {"removed", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RecordFile kept;
    {
      ReplacementFile file;
      ASSERT_EQ(file.Create(Path("art"), platform::kPrivateFileMode), 0);
      ASSERT_EQ(file.Write("0123456789"), 0);
      ASSERT_EQ(file.CommitKeepingOpen(kept, 5, platform::Durability::kInCacheOnly), 0);
    }
    if (c.replaced) fs::rename(WriteScratchFile("art.other", "another file"), Path("art"));
    if (c.removed) fs::remove(Path("art"));
    EXPECT_EQ(kept.IsAt(Path("art")), !c.replaced && !c.removed);
    uint32_t records = 0;
    EXPECT_EQ(kept.FileSize(records), 0);
    EXPECT_EQ(records, 2u);
    char record[5];
    EXPECT_EQ(kept.Seek(1), 0);
    EXPECT_EQ(kept.Read(record), 0);
    EXPECT_EQ(std::string(record, sizeof record), "56789");
    EXPECT_EQ(Names().size(), c.removed ? 0u : 1u) << "no scratch file left";
    fs::remove(Path("art"));
  }
}

TEST_F(ReplacementFileTest, ScratchNamesAreUnpredictableAndNeverAnExistingFile) {
  std::set<std::string> scratch_names;
  for (int i = 0; i < 8; ++i) {
    ReplacementFile file;
    ASSERT_EQ(file.Create(Path("dump"), platform::kPrivateFileMode), 0);
    for (const std::string& name : Names()) scratch_names.insert(name);
  }
  EXPECT_EQ(scratch_names.size(), 8u) << "a fresh random name each time";
  for (const std::string& name : scratch_names) {
    EXPECT_TRUE(name.starts_with("dump.")) << name;
    EXPECT_EQ(name.size(), std::string("dump.XXXXXX").size()) << name;
  }
  EXPECT_TRUE(Names().empty()) << "an uncommitted scratch file is removed";
}

TEST_F(ReplacementFileTest, ModesAreDeliberate) {
  const mode_t saved = ::umask(027);
  for (const auto& [mode, expected] :
       {std::pair{platform::kPrivateFileMode, mode_t{0600}}, std::pair{platform::kUmaskFileMode, mode_t{0640}}}) {
    ReplacementFile file;
    ASSERT_EQ(file.Create(Path("file"), mode), 0);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(ModeOf(Path("file")), expected);
  }
  ::umask(saved);
}

TEST_F(ReplacementFileTest, FailureLeavesTheOldFileExactlyAsItWas) {
  WriteScratchFile("archive", "old archive\r\n");
  {
    const ScopedFileSizeLimit full_disk(100);
    ReplacementFile file;
    ASSERT_EQ(file.Create(Path("archive"), platform::kUmaskFileMode), 0);
    int error = file.Write(std::string(70000, 'n'));
    if (error == 0) error = file.Commit();
    EXPECT_EQ(error, platform::kDosDiskWriteError);
  }
  EXPECT_EQ(ReadHostFile(Path("archive")), "old archive\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"archive"});
}

// The program's I/O-error end unwinds nothing: the scratch file goes with the exit chain.
TEST_F(ReplacementFileTest, ScratchFileIsRemovedWhenTheProgramEndsBeforeTheCommit) {
  ReplacementFile file;  // still alive after the end, as at a real end
  ASSERT_EQ(file.Create(Path("archive"), platform::kUmaskFileMode), 0);
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_THROW(platform::IoErrorExit(platform::kDosDiskWriteError, "archive"), platform::ProgramEnded);
  EXPECT_TRUE(Names().empty());
}

TEST_F(ReplacementFileTest, LinkAtTheNameIsRefusedOrReplacedButNeverWrittenThrough) {
  WriteScratchFile("target", "the sysop's file");
  fs::create_symlink(Path("target"), Path("link"));
  ReplacementFile refused;
  EXPECT_EQ(refused.Create(Path("link"), platform::kUmaskFileMode), platform::kDosAccessDenied);
  EXPECT_TRUE(fs::is_symlink(Path("link")));

  ReplacementFile replaced;
  ASSERT_EQ(replaced.Create(Path("link"), platform::kPrivateFileMode, platform::LinkAtName::kReplace), 0);
  ASSERT_EQ(replaced.Write("new"), 0);
  ASSERT_EQ(replaced.Commit(), 0);
  EXPECT_FALSE(fs::is_symlink(Path("link")));
  EXPECT_EQ(ReadHostFile(Path("link")), "new");
  EXPECT_EQ(ReadHostFile(Path("target")), "the sysop's file");
}

TEST_F(ReplacementFileTest, OpensThatRefuseLinksNameTheLinkInTheMessage) {
  WriteScratchFile("target", "the sysop's file");
  fs::create_symlink(Path("target"), Path("log"));
  platform::TextFile file;
  EXPECT_EQ(file.Append(Path("log"), platform::SymbolicLink::kRefuse), platform::kDosAccessDenied);
  EXPECT_EQ(file.Rewrite(Path("log"), platform::SymbolicLink::kRefuse), platform::kDosAccessDenied);
  EXPECT_EQ(file.Reset(Path("log"), platform::SymbolicLink::kRefuse), platform::kDosAccessDenied);
  platform::RecordFile records;
  EXPECT_EQ(records.Reset(Path("log"), 1, platform::SymbolicLink::kRefuse), platform::kDosAccessDenied);
  EXPECT_EQ(file.Reset(Path("log")), 0) << "input files follow the sysop's links";
  EXPECT_EQ(ReadHostFile(Path("target")), "the sysop's file");
  try {
    platform::CheckIoNoFollow(platform::kDosAccessDenied, Path("log"));
    ADD_FAILURE() << "no end";
  } catch (const platform::ProgramEnded& end) {
    EXPECT_EQ(end.code, 5);
  }
  std::string screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) screen += platform::testing::ScreenRow(row);
  EXPECT_NE(screen.find("/log is a symbolic link, not followed"), std::string::npos) << screen;
}

}  // namespace
