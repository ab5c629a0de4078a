// The table of formats against the readers: the file a row names is the one
// its reader looks for, so the fuzz target and its seeds, which write the
// file under the row's name, reach the reader.
#include <filesystem>

#include "doorlib/dropfile_formats.h"
#include "dropfiles_fixture.h"

namespace {

using DropFileFormatTest = DropFileTest;

TEST_F(DropFileFormatTest, EachReaderLooksForTheFileItsRowNames) {
  for (const DropFileFormat& format : DropFileFormats()) {
    SCOPED_TRACE(format.bbs_type);
    UseEmptyDropDirectory();
    const std::string name(format.names.shown);
    EXPECT_EQ(FailureOf(format.read), FailureText("\xFE ERROR: ", name + " not found!"));
    // Read or refused as a bad file, but found.
    PutDropFile(name, "\r\n");
    FreshSessionKeepingDropPath();
    Echoed().clear();
    ExitCodeOf(format.read);
    EXPECT_EQ(Echoed().find(name + " not found!"), std::string::npos) << Echoed();
    std::filesystem::remove(std::filesystem::path(ScratchDir()) / name);
  }
}

TEST_F(DropFileFormatTest, KeywordsAreCapitalsAndEachNamesOneFormat) {
  for (const DropFileFormat& format : DropFileFormats()) {
    EXPECT_EQ(UpperStr(format.bbs_type), format.bbs_type);
    EXPECT_EQ(DropFileFormatOf(format.bbs_type)->names.shown, format.names.shown);
  }
  EXPECT_FALSE(DropFileFormatOf("gap"));
  EXPECT_FALSE(DropFileFormatOf("QBBS"));
}

}  // namespace
