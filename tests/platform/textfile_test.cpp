// Text files: line ends, the end of the file, long lines, appending, writing
// to the disk, and telling another program's change to the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/program.h"
#include "support/file_size_limit.h"
#include "support/virtual_pc.h"

using platform::TextFile;

namespace {

class TextFileTest : public VirtualPcTest {
 protected:
  // Every line ReadLn gives until Eof.
  std::vector<std::string> LinesOf(const std::string& bytes) {
    const std::string path = WriteScratchFile("lines.txt", bytes);
    TextFile file;
    EXPECT_EQ(file.Reset(path), 0);
    std::vector<std::string> lines;
    for (int guard = 0; !file.Eof() && guard < 1000; ++guard) {
      std::string line;
      EXPECT_EQ(file.ReadLn(line), 0);
      lines.push_back(line);
    }
    return lines;
  }
};

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(TextFileTest, LineEndsAndTheEndOfTheFile) {
  const std::string nul_line("a\0b", 3);
  const std::vector<LineCase> cases = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone CR", "one\rtwo\r", {"one", "two"}},
      {"lone LF", "one\ntwo\n", {"one", "two"}},
      {"mixed, empty lines kept", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z in the middle ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"Ctrl-Z at a line start", "one\r\n\x1Atwo", {"one"}},
      {"empty file", "", {}},
      {"NUL bytes are data", nul_line + "\r\n", {nul_line}},
      {"bytes above 127 are data", "\xFE\xB0\xDB\r\n", {"\xFE\xB0\xDB"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.what;
}

TEST_F(TextFileTest, LongLinesAreCutTo255AndTheirRestSkipped) {
  const std::vector<LineCase> cases = {
      {"300 characters", std::string(300, 'x') + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      // A CR LF split across two reads from the disk is still one line end.
      {"longer than the read buffer", std::string(4095, 'a') + "\r\nb\r\n", {std::string(255, 'a'), "b"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.what;
}

TEST_F(TextFileTest, ReadTakesBandsOfALineAndStopsAtItsEnd) {
  const std::string path = WriteScratchFile("list.lst", "FILE.ZIP  1234 A fine file\r\nnext\r\n");
  TextFile file;
  ASSERT_EQ(file.Reset(path), 0);
  std::string band;
  EXPECT_EQ(file.Read(band, 10), 0);
  EXPECT_EQ(band, "FILE.ZIP  ");
  EXPECT_EQ(file.Read(band, 5), 0);
  EXPECT_EQ(band, "1234 ");
  EXPECT_FALSE(file.Eoln());
  EXPECT_EQ(file.Read(band, 200), 0);
  EXPECT_EQ(band, "A fine file");
  EXPECT_TRUE(file.Eoln());
  EXPECT_EQ(file.Read(band, 5), 0);
  EXPECT_EQ(band, "") << "Read never passes a line end";
  EXPECT_EQ(file.SkipLn(), 0);
  EXPECT_EQ(file.ReadLn(band), 0);
  EXPECT_EQ(band, "next");
  EXPECT_TRUE(file.Eof());
  EXPECT_TRUE(file.Eoln());
}

TEST_F(TextFileTest, ReadCharGivesLineEndsAndStopsAtCtrlZ) {
  const std::string path = WriteScratchFile("c.txt", "a\r\x1Az");
  TextFile file;
  ASSERT_EQ(file.Reset(path), 0);
  uint8_t c = 0;
  EXPECT_EQ(file.ReadChar(c), 0);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(file.ReadChar(c), 0);
  EXPECT_EQ(c, 13);
  EXPECT_EQ(file.ReadChar(c), platform::kDosReadPastEnd);
}

TEST_F(TextFileTest, MissingFileAndWrongDirection) {
  TextFile file;
  EXPECT_EQ(file.Reset(ScratchDir() + "/none.txt"), platform::kDosFileNotFound);
  EXPECT_EQ(file.Reset(ScratchDir()), platform::kDosAccessDenied) << "a directory is no file";
  std::string line;
  EXPECT_EQ(file.ReadLn(line), platform::kDosFileNotOpen);
  EXPECT_EQ(file.Close(), platform::kDosFileNotOpen);

  ASSERT_EQ(file.Rewrite(ScratchDir() + "/out.txt"), 0);
  EXPECT_EQ(file.ReadLn(line), platform::kDosFileNotOpenForInput);
  ASSERT_EQ(file.Reset(ScratchDir() + "/out.txt"), 0);
  EXPECT_EQ(file.Write("x"), platform::kDosFileNotOpenForOutput);
}

TEST_F(TextFileTest, AppendNeverCreates) {
  TextFile file;
  const std::string path = ScratchDir() + "/flagged.dat";
  EXPECT_EQ(file.Append(path), platform::kDosFileNotFound);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(TextFileTest, AppendWritesAtTheEndAndFlushPutsItOnTheDisk) {
  const std::string path = WriteScratchFile("flagged.dat", "old\r\n");
  TextFile file;
  ASSERT_EQ(file.Append(path), 0);
  EXPECT_EQ(file.Write("NEW.ZIP\r"), 0);
  EXPECT_EQ(ReadHostFile(path), "old\r\n") << "Write only buffers";
  EXPECT_EQ(file.Flush(), 0);
  EXPECT_EQ(ReadHostFile(path), "old\r\nNEW.ZIP\r");
  EXPECT_EQ(file.WriteLn("last"), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadHostFile(path), "old\r\nNEW.ZIP\rlast\r\n");
}

TEST_F(TextFileTest, AppendStartsAtAnEndOfFileMarkButKeepsTextAfterACtrlZ) {
  // A caller may type Ctrl-Z into a request: the requests after it are data,
  // and opening the log for the next caller must not cut them off.
  const std::string typed_ctrl_z = "\r\nAnn  wants the following file from: A,:\r\n\r\nX\x1AY.ZIP\rNEXT.ZIP\r";
  const struct {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"a mark at the end", "made by hand\r\n\x1A", "made by hand\r\nLAST.ZIP\r"},
      {"a Ctrl-Z with text after it", typed_ctrl_z, typed_ctrl_z + "LAST.ZIP\r"},
  };
  for (const auto& c : cases) {
    const std::string path = WriteScratchFile("flagged.dat", c.before);
    TextFile file;
    ASSERT_EQ(file.Append(path), 0) << c.what;
    EXPECT_EQ(file.Write("LAST.ZIP\r"), 0) << c.what;
    EXPECT_EQ(file.Close(), 0) << c.what;
    EXPECT_EQ(ReadHostFile(path), c.after) << c.what;
  }
}

TEST_F(TextFileTest, RewriteEmptiesAndLargeWritesArriveWhole) {
  const std::string path = WriteScratchFile("flagged.bak", "previous contents");
  TextFile file;
  ASSERT_EQ(file.Rewrite(path), 0);
  const std::string line(200, 'y');
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(file.WriteLn(line), 0);
    expected += line + "\r\n";
  }
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadHostFile(path), expected);
}

TEST_F(TextFileTest, WriteToAFullDiskIsDiskWriteErrorAndCutsBack) {
  const std::string path = WriteScratchFile("flagged.dat", "OLD.ZIP\r");
  TextFile file;
  ASSERT_EQ(file.Append(path), 0);
  {
    const ScopedFileSizeLimit full_disk(12);
    EXPECT_EQ(file.Write("REQ0308.ZIP\r"), 0);
    EXPECT_EQ(file.Flush(), platform::kDosDiskWriteError);
    EXPECT_EQ(ReadHostFile(path), "OLD.ZIP\rREQ0");
    EXPECT_EQ(file.CutBackTo(8), 0);
  }
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(ReadHostFile(path), "OLD.ZIP\r");
}

TEST_F(TextFileTest, RegressionFilesThatNeverEndWereOpened) {
  const std::string fifo = ScratchDir() + "/board.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = ScratchDir();
  struct Case {
    const char* what;
    std::string path;
  } const cases[] = {{"endless device", "/dev/zero"},
                     {"full device", "/dev/full"},
                     {"FIFO without a writer", fifo},
                     {"directory", directory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFile text;
    EXPECT_EQ(text.Reset(c.path), platform::kDosAccessDenied);
    EXPECT_EQ(text.Append(c.path), platform::kDosAccessDenied);  // would block on a FIFO
    EXPECT_EQ(text.Rewrite(c.path), platform::kDosAccessDenied);
    platform::RecordFile records;
    EXPECT_EQ(records.Reset(c.path, 1), platform::kDosAccessDenied);
  }
}

TEST_F(TextFileTest, StampTellsAnotherProgramsAppendAndReplacement) {
  const std::string path = WriteScratchFile("flagged.dat", "");
  TextFile log;
  ASSERT_EQ(log.Append(path), 0);
  ASSERT_EQ(log.Write("MINE.ZIP\r"), 0);
  ASSERT_EQ(log.Flush(), 0);
  const TextFile::Stamp after_mine = log.CurrentStamp();
  EXPECT_EQ(after_mine.size, 9u);
  EXPECT_EQ(log.CurrentStamp(), after_mine);

  {
    TextFile other;
    ASSERT_EQ(other.Append(path), 0);
    ASSERT_EQ(other.Write("THEIRS.ZIP\r"), 0);
  }
  EXPECT_NE(log.CurrentStamp(), after_mine);

  const TextFile::Stamp before_replace = log.CurrentStamp();
  const std::string fresh = WriteScratchFile("fresh.dat", "THEIRS.ZIP\rMINE.\r");  // same size, new inode
  ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  EXPECT_NE(log.CurrentStamp().inode, before_replace.inode);
}

TEST_F(TextFileTest, StampTellsALogEmptiedAndRefilledToTheSameSize) {
  const std::string path = WriteScratchFile("flagged.dat", "");
  TextFile log;
  ASSERT_EQ(log.Append(path), 0);
  ASSERT_EQ(log.Write("AAAA.ZIP\r"), 0);
  ASSERT_EQ(log.Flush(), 0);
  const TextFile::Stamp after_mine = log.CurrentStamp();
  {
    TextFile other;  // flaglist's fresh log, then another node's request of the same size
    ASSERT_EQ(other.Rewrite(path), 0);
    ASSERT_EQ(other.Write("BBBB.ZIP\r"), 0);
  }
  // Set the other program's write a second later, beyond the file system's clock granularity.
  const timespec later[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(after_mine.modified_ns / 1'000'000'000) + 1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  const TextFile::Stamp now = log.CurrentStamp();
  EXPECT_EQ(now.size, after_mine.size);
  EXPECT_EQ(now.inode, after_mine.inode);
  EXPECT_NE(now, after_mine);
}

TEST_F(TextFileTest, LockWritesWhatWasBufferedBeforeUnlocking) {
  const std::string path = WriteScratchFile("flagged.dat", "");
  TextFile log;
  ASSERT_EQ(log.Append(path), 0);
  ASSERT_EQ(log.Lock(), 0);
  ASSERT_EQ(log.Write("A.ZIP\r"), 0);
  ASSERT_EQ(log.Unlock(), 0);
  EXPECT_EQ(ReadHostFile(path), "A.ZIP\r");
}

TEST_F(TextFileTest, LockWaitsForTheOtherHolder) {
  const std::string path = WriteScratchFile("flagged.dat", "");
  TextFile holder;
  TextFile waiter;
  ASSERT_EQ(holder.Append(path), 0);
  ASSERT_EQ(waiter.Append(path), 0);
  ASSERT_EQ(holder.Lock(), 0);
  // The waiter retries in DelayMs; a signal ending the program gets it out.
  platform::InstallProgramSignalHandlers();
  std::raise(SIGTERM);
  try {
    waiter.Lock();
    ADD_FAILURE() << "Lock returned while the other holder kept the lock";
  } catch (const platform::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 0);
  }
  ASSERT_EQ(holder.Unlock(), 0);
  EXPECT_EQ(waiter.Lock(), 0);
  EXPECT_EQ(waiter.Unlock(), 0);
}

}  // namespace
