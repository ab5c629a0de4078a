// A file one program at a time works on: the claim refused while another
// holds it, the data an open never empties, removal, and links at the name.
#include "platform/dos/heldfile.h"

#include <filesystem>
#include <string>

#include "platform/dos/doserror.h"
#include "support/virtual_pc.h"

namespace {

namespace fs = std::filesystem;

// Exercises the claim, write, read and release cycle of a held file on real files in the scratch
// directory. Each test claims a path, works through the holder's calls and checks the DOS error
// code each returns. Steps that later ones depend on use ASSERT, so a failed claim ends the test
// before its data is examined.
class HeldFileTest : public VirtualPcTest {
 protected:
  std::string Path(const std::string& name) { return ScratchDir() + "/" + name; }
};

TEST_F(HeldFileTest, SecondClaimIsRefusedAtOnceAndEmptiesNothing) {
  platform::HeldFile first, second;
  ASSERT_EQ(first.Claim(Path("run.tak"), 0666), platform::kDosOk);
  ASSERT_EQ(first.Append("taken"), platform::kDosOk);
  ASSERT_EQ(first.Sync(), platform::kDosOk);
  // Both holders live in one process, so the refusal has to work between objects, not just between
  // programs.
  EXPECT_EQ(second.Claim(Path("run.tak"), 0666), platform::kDosLockViolation);
  EXPECT_FALSE(second.IsOpen());
  ASSERT_EQ(first.Close(), platform::kDosOk);
  ASSERT_EQ(second.Claim(Path("run.tak"), 0666), platform::kDosOk) << "free once the holder let go";
  std::string data;
  ASSERT_EQ(second.ReadAt(0, 100, data), platform::kDosOk);
  EXPECT_EQ(data, "taken") << "a claim never empties the file";
}

TEST_F(HeldFileTest, DataIsAppendedCutAndReadBack) {
  platform::HeldFile file;
  ASSERT_EQ(file.Claim(Path("run.tak"), 0666), platform::kDosOk);
  ASSERT_EQ(file.Append("abc"), platform::kDosOk);
  ASSERT_EQ(file.Append("def"), platform::kDosOk);
  uint64_t size = 0;
  ASSERT_EQ(file.Size(size), platform::kDosOk);
  EXPECT_EQ(size, 6u);
  std::string data;
  ASSERT_EQ(file.ReadAt(4, 100, data), platform::kDosOk);
  EXPECT_EQ(data, "ef") << "fewer bytes at the end";
  // Offset 6 is exactly the end: the read succeeds and replaces the earlier "ef" with nothing.
  ASSERT_EQ(file.ReadAt(6, 10, data), platform::kDosOk);
  EXPECT_EQ(data, "");
  // Leaves "ab". A write position still at 6 would put a gap of zero bytes before the X.
  ASSERT_EQ(file.CutTo(2), platform::kDosOk);
  ASSERT_EQ(file.Append("X"), platform::kDosOk) << "appends go to the end after a cut";
  ASSERT_EQ(file.ReadAt(0, 100, data), platform::kDosOk);
  EXPECT_EQ(data, "abX");
}

TEST_F(HeldFileTest, RemoveLetsGoAndTheNextClaimMakesAFileOfItsOwn) {
  platform::HeldFile first, second;
  ASSERT_EQ(first.Claim(Path("run.tak"), 0666), platform::kDosOk);
  ASSERT_EQ(first.Append("old"), platform::kDosOk);
  ASSERT_EQ(first.Remove(), platform::kDosOk);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_FALSE(fs::exists(Path("run.tak")));
  ASSERT_EQ(second.Claim(Path("run.tak"), 0666), platform::kDosOk);
  // Starts at 1 so that the 0 expected below can only come from Size.
  uint64_t size = 1;
  ASSERT_EQ(second.Size(size), platform::kDosOk);
  EXPECT_EQ(size, 0u);
}

TEST_F(HeldFileTest, LinkAtTheNameIsRefusedAndItsTargetLeftAlone) {
  // The target has contents, so a claim that followed the link and emptied it would show.
  WriteScratchFile("target", "the sysop's file");
  fs::create_symlink(Path("target"), Path("run.tak"));
  platform::HeldFile file;
  EXPECT_EQ(file.Claim(Path("run.tak"), 0666), platform::kDosAccessDenied);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadHostFile(Path("target")), "the sysop's file");
}

}  // namespace
