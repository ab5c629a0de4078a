// The door application's test fixture: the door library's virtual PC working
// in its scratch directory, with a fresh request session, the caller
// "Ann Smith" and the application's window as DoorStart leaves it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door/request_session.h"
#include "doorlib/doorlib_test.h"
#include "platform/pc/keyboard.h"

class DoorAppTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    previous_directory_ = std::filesystem::current_path();
    std::filesystem::current_path(ScratchDir());
    UseApplicationWindow();
    platform::SetTextAttr(7);
    DoorSession().UserName = "Ann Smith";
    DoorSession().StartHour = 12;  // the virtual clock's start: the caller's hour has just begun
  }
  void TearDown() override {
    unsetenv("DOOR_LOG");
    std::filesystem::current_path(previous_directory_);
    DoorlibTest::TearDown();
  }

  // Files in the working directory, by relative path (directories made as needed).
  static void WriteFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path(name);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string ReadFile(const std::string& name) { return ReadHostFile(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // DOOR_LOG in the working directory, for a test that reads what was logged.
  static void LogToFile() { setenv("DOOR_LOG", "door.log", 1); }
  static std::string Logged() { return Exists("door.log") ? ReadFile("door.log") : std::string(); }

 private:
  std::filesystem::path previous_directory_;
};
