#include "door/area_menu.h"

#include "door/session_flow.h"
#include "door_test.h"
#include "farewell/farewell_art.h"
#include "support/doorlib/fresh_state.h"
#include "support/keyboard_script.h"

namespace {

const std::string kFrameTop = "\xC9" + std::string(39, '\xCD') + "\xBB";
const std::string kFrameBottom = "\xC8" + std::string(39, '\xCD') + "\xBC";

class AreaMenuTest : public DoorAppTest {
 protected:
  static std::string ListingOf(int number) { return "area" + std::to_string(number) + ".lst"; }
  // An area list of count lines "Board n,LABEL n,arean.lst", each listing on disk.
  static std::string AreaList(int count) {
    std::string list;
    for (int n = 1; n <= count; ++n) {
      list += "Board " + std::to_string(n) + ",LABEL " + std::to_string(n) + "," + ListingOf(n) + "\r\n";
      WriteFile(ListingOf(n), "listing " + std::to_string(n) + "\r\n");
    }
    return list;
  }
  // Draws the menu, then chooses with the given keys; the listing's first line.
  static std::string ChooseWith(const std::string& keys) {
    DrawAreaMenu();
    test_support::ScriptKeys(keys);
    ChooseArea();
    std::string first_line;
    RequestSession().ListingFile.ReadLn(first_line);
    return first_line;
  }
};

TEST_F(AreaMenuTest, ThreeAreasDrawAFramedNumberedMenu) {
  WriteFile("view.lst", AreaList(3));
  DrawAreaMenu();
  EXPECT_EQ(RequestSession().AreaCount, 3);
  EXPECT_EQ(ScreenText(23, 2, 36), "You may order Files from These Areas");
  EXPECT_EQ(AttributeAt(23, 2), 0x0B);
  EXPECT_EQ(ScreenText(20, 4, 41), kFrameTop);
  for (int n = 1; n <= 3; ++n) {
    const int row = 4 + n;
    EXPECT_EQ(ScreenText(20, row, 2), "\xBA ");
    EXPECT_EQ(AttributeAt(20, row), 0x0D);
    EXPECT_EQ(ScreenText(26, row, 11), std::to_string(n) + "...Board " + std::to_string(n));
    EXPECT_EQ(AttributeAt(26, row), 0x0E);
    EXPECT_EQ(ScreenText(60, row, 1), "\xBA");
    EXPECT_EQ(AttributeAt(60, row), 0x0D);
  }
  EXPECT_EQ(ScreenText(20, 8, 41), kFrameBottom);
  EXPECT_EQ(RowText(9), "");
}

TEST_F(AreaMenuTest, IgnoredKeysRedrawOnlyThePromptThenADigitTakesItsArea) {
  WriteFile("view.lst", AreaList(3));
  EXPECT_EQ(ChooseWith("4907xz\r2"), "listing 2");
  EXPECT_EQ(RequestSession().ChoiceKey, '2');
  EXPECT_EQ(RequestSession().AreaLabel, "LABEL 2,") << "the log label keeps its comma";
  EXPECT_EQ(ScreenText(25, 22, 24), "<Q>UIT, OR ENTER CHOICE:");
  EXPECT_EQ(AttributeAt(26, 22), 0x0A);
  EXPECT_EQ(AttributeAt(28, 22), 0x0D);
  EXPECT_EQ(RowText(23), "") << "the prompt is drawn again in the same place";
  EXPECT_EQ(ScreenText(26, 6, 11), "2...Board 2") << "the menu stays";
  EXPECT_EQ(platform::TextAttr(), 0x0E);
}

TEST_F(AreaMenuTest, NineAreasReachRowFourteenAndNineChoosesTheLast) {
  WriteFile("view.lst", AreaList(9));
  EXPECT_EQ(ChooseWith("9"), "listing 9");
  EXPECT_EQ(ScreenText(20, 14, 41), kFrameBottom);
  EXPECT_EQ(RequestSession().AreaLabel, "LABEL 9,");
}

TEST_F(AreaMenuTest, ListingPathWithDirectoryIsOpenedAsItStands) {
  WriteFile("lists/far.lst", "far away\r\n");
  WriteFile("view.lst", "Far Board,FAR,lists\\far.lst\r\n");
  EXPECT_EQ(ChooseWith("1"), "far away");
}

// Lines outside the format: reading always ends, a field never runs into
// the next line, empty lines name no area, lines past the ninth are not shown.
TEST_F(AreaMenuTest, MalformedAreaListsStillDrawAndChooseConsistently) {
  WriteFile("a.lst", "A\r\n");
  WriteFile("b.lst", "B\r\n");
  struct Case {
    const char* what;
    std::string list;
    int count;
    std::string row5;
    std::string label_of_last;
  } const cases[] = {
      {"no final line end", "One,ONE,a.lst\r\nTwo,TWO,b.lst", 2, "1...One", "TWO,"},
      {"trailing empty line", "One,ONE,a.lst\r\nTwo,TWO,b.lst\r\n\r\n", 2, "1...One", "TWO,"},
      {"empty line between", "One,ONE,a.lst\r\n\r\nTwo,TWO,b.lst\r\n", 2, "1...One", "TWO,"},
      {"lone CR and LF line ends", "One,ONE,a.lst\rTwo,TWO,b.lst\n", 2, "1...One", "TWO,"},
      {"Ctrl-Z ends the list", "One,ONE,a.lst\r\n\x1AThree,THREE,c.lst\r\n", 1, "1...One", "ONE,"},
      {"label with no commas", "Lonely\r\nTwo,TWO,b.lst\r\n", 2, "1...Lonely", "TWO,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RenewLibraryState<RequestSessionState>();
    WriteFile("view.lst", c.list);
    DrawAreaMenu();
    EXPECT_EQ(RequestSession().AreaCount, c.count);
    EXPECT_EQ(ScreenText(26, 5, static_cast<int>(c.row5.size())), c.row5);
    EXPECT_EQ(ScreenText(20, 5 + c.count, 41), kFrameBottom);
    test_support::ScriptKeys(std::to_string(c.count));
    ChooseArea();
    EXPECT_EQ(RequestSession().AreaLabel, c.label_of_last);
  }
}

TEST_F(AreaMenuTest, EmptyAreaListDrawsAnEmptyFrameWhereOnlyQuitWorks) {
  LogToFile();
  WriteFile("view.lst", "");
  DrawAreaMenu();
  EXPECT_EQ(RequestSession().AreaCount, 0);
  EXPECT_EQ(ScreenText(20, 4, 41), kFrameTop);
  EXPECT_EQ(ScreenText(20, 5, 41), kFrameBottom);
  EXPECT_EQ(RowText(7), std::string(20, ' ') + "No areas are listed: view.lst is empty.") << "both screens say why";
  EXPECT_NE(Logged().find("failure: view.lst is empty: the area menu shows no areas"), std::string::npos) << Logged();
  test_support::ScriptKeys("1019q");
  EXPECT_EQ(ChooseArea(), AreaChoice::kQuit);
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u);
}

TEST_F(AreaMenuTest, MoreThanNineLinesShowNineAreas) {
  WriteFile("view.lst", AreaList(12));
  DrawAreaMenu();
  EXPECT_EQ(RequestSession().AreaCount, 9);
  EXPECT_EQ(ScreenText(20, 14, 41), kFrameBottom);
  EXPECT_EQ(RowText(15), "");
}

TEST_F(AreaMenuTest, QuitInEitherCaseEndsTheSessionAndDeletesTheArt) {
  for (const char* key : {"Q", "q"}) {
    WriteFile("view.lst", AreaList(2));
    WriteFarewellArt();
    test_support::ScriptKeys(key);
    EXPECT_EQ(ExitCodeOf([] { BrowseOneArea(); }), 0) << key;
    EXPECT_FALSE(Exists(std::string(kFarewellArtName))) << key;
    EXPECT_FALSE(RequestSession().ListingFile.IsOpen());
  }
}

TEST_F(AreaMenuTest, MissingAreaListEndsWithFileNotFound) {
  EXPECT_EQ(ExitCodeOf([] { DrawAreaMenu(); }), 2) << "no view.lst";
}

// A listing that cannot be opened is the sysop's mistake: the caller is told
// that area cannot be shown and chooses again, with the menu still on the
// screen, and DOOR_LOG names the area, the file and the cause. A line short
// of its commas names no listing: the log says which area of the list it was.
TEST_F(AreaMenuTest, AreaThatCannotBeShownIsSaidAndTheCallerChoosesAgain) {
  struct Case {
    const char* what;
    std::string list;
    const char* logged;
  } const cases[] = {
      {"listing missing", "Gone,GONE,gone.lst\r\nHere,HERE,here.lst\r\n",
       "failure: area 1 cannot be shown: view.lst, area 1: gone.lst: file not found"},
      {"no listing named", "Lonely\r\nHere,HERE,here.lst\r\n",
       "failure: area 1 cannot be shown: view.lst, area 1: no listing file named: file not found"},
      {"listing a directory", "Dir,DIR,adir\r\nHere,HERE,here.lst\r\n",
       "failure: area 1 cannot be shown: view.lst, area 1: adir: file access denied"},
  };
  std::filesystem::create_directory("adir");
  WriteFile("here.lst", "here it is\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("door.log");
    test_support::RenewLibraryState<RequestSessionState>();
    LogToFile();
    WriteFile("view.lst", c.list);
    EXPECT_EQ(ChooseWith("12"), "here it is");
    EXPECT_EQ(RequestSession().AreaLabel, "HERE,");
    EXPECT_EQ(RowText(20), std::string(11, ' ') + "Sorry, area 1 cannot be shown now. Please choose another.");
    EXPECT_EQ(AttributeAt(12, 20), 0x0C);
    EXPECT_EQ(ScreenText(20, 4, 41), kFrameTop) << "the menu stays";
    EXPECT_NE(Logged().find(c.logged), std::string::npos) << Logged();
  }
}

}  // namespace
