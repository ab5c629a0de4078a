// Drop-file tests: the fixture files of tests/fixtures/dropfiles, patched line
// by line or byte by byte, written into a scratch directory that DropPath
// names (with the final backslash the dispatch gives it), and the bytes a
// start-up failure wrote on the local screen.
#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "doorlib/dropfile_walker.h"
#include "doorlib/dropfiles.h"
#include "doorlib_test.h"
#include "support/doorlib/fresh_state.h"

// The caller facts a drop file gives, for comparing a whole reading at once.
struct DropFields {
  std::string UserName, UserCity, UserPhone;
  int16_t SecurityLevel = 0;
  int16_t MinutesLeft = 60;
  int32_t BaudRate = 0;
  int16_t ComPort = 0;
  bool AnsiEnabled = true;
  bool operator==(const DropFields&) const = default;

  static DropFields FromSession() {
    return {DoorSession().UserName,    DoorSession().UserCity, DoorSession().UserPhone, DoorSession().SecurityLevel,
            DoorSession().MinutesLeft, DoorSession().BaudRate, DoorSession().ComPort,   DoorSession().AnsiEnabled};
  }
  friend std::ostream& operator<<(std::ostream& out, const DropFields& f) {
    return out << "{name '" << f.UserName << "', city '" << f.UserCity << "', phone '" << f.UserPhone << "', security "
               << f.SecurityLevel << ", minutes " << f.MinutesLeft << ", rate " << f.BaudRate << ", port " << f.ComPort
               << ", ansi " << f.AnsiEnabled << "}";
  }
};

class DropFileTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    Echoed().clear();
    platform::SetScreenEcho([](uint8_t byte) { Echoed() += static_cast<char>(byte); });
  }
  void TearDown() override {
    platform::SetScreenEcho(nullptr);
    DoorlibTest::TearDown();
  }

  static std::string Fixture(const std::string& name) {
    const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "dropfiles";
    return ReadHostFile((dir / name).string());
  }
  // A drop file as a Linux BBS wrote it, from tests/fixtures/hosts/<host>/.
  static std::string HostDir(const std::string& host) {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "hosts" / host).string();
  }
  static std::string HostFixture(const std::string& host, const std::string& name) {
    return ReadHostFile(HostDir(host) + "/" + name);
  }
  // The text with its line `number` (from 1) replaced; line ends are kept.
  static std::string WithLine(std::string text, int number, const std::string& replacement) {
    std::size_t start = 0;
    for (int line = 1; line < number; ++line) start = text.find('\n', start) + 1;
    std::size_t end = text.find_first_of("\r\n", start);
    return text.replace(start, end - start, replacement);
  }
  // The first `count` lines of the text, line ends included.
  static std::string FirstLines(const std::string& text, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) end = text.find('\n', end) + 1;
    return text.substr(0, end);
  }
  static std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
  }
  static std::string WithoutLineFeeds(std::string text) {
    std::erase(text, '\n');
    return text;
  }

  // Puts the drop file into the scratch directory and points DropPath there.
  void PutDropFile(const std::string& name, const std::string& bytes) {
    WriteScratchFile(name, bytes);
    DoorSession().DropPath = ScratchDir() + "\\";
  }
  void UseEmptyDropDirectory() { DoorSession().DropPath = ScratchDir() + "\\"; }

  // Runs a reader that must fail; gives what it wrote on the local screen.
  static std::string FailureOf(void (*reader)()) {
    FreshSessionKeepingDropPath();
    Echoed().clear();
    EXPECT_EQ(ExitCodeOf(reader), 0);
    return Echoed();
  }
  // Two BELs, the message, a line end: the whole of a start-up failure.
  static std::string FailureText(const std::string& first, const std::string& last) {
    return "\a\a" + first + ShownDropPath() + last + "\r\n";
  }
  // Runs a reader that must succeed; gives the fields it left.
  static DropFields ReadWith(void (*reader)()) {
    FreshSessionKeepingDropPath();
    EXPECT_EQ(ExitCodeOf(reader), -1) << "ended with: " << Echoed();
    return DropFields::FromSession();
  }

  // Each case of a table reads into a record at its load values.
  static void FreshSessionKeepingDropPath() {
    const std::string path = DoorSession().DropPath;
    test_support::RenewLibraryState<DoorSessionRecord>();
    DoorSession().DropPath = path;
  }
  static std::string& Echoed() {
    static std::string bytes;
    return bytes;
  }
};
