// DOOR32.SYS: the comm type decides local or remote; a remote session runs on
// COM1 (the handle) and never at rate 0.
#include <stdlib.h>

#include "dropfiles_fixture.h"

namespace {

class Door32Test : public DropFileTest {};

TEST_F(Door32Test, FieldsAndConnection) {
  const std::string f = Fixture("DOOR32.SYS");
  const DropFields telnet{"Marta Quill", "", "", 110, 42, 57600, 1, true};
  struct Case {
    const char* name;
    std::string file;
    DropFields expected;
    int16_t comm_type;
    int32_t handle;
  } const cases[] = {
      {"telnet", f, telnet, 2, 1234},
      {"LF line ends", Fixture("door32_lf.sys"), telnet, 2, 1234},
      {"serial", WithLine(WithLine(f, 1, "1"), 2, "3"), telnet, 1, 3},
      {"local whatever the rate",
       WithLine(WithLine(f, 1, "0"), 2, "0"),
       {"Marta Quill", "", "", 110, 42, 0, 0, true},
       0,
       0},
      {"rate 0 on a caller's line", WithLine(f, 3, "0"), {"Marta Quill", "", "", 110, 42, 115200, 1, true}, 2, 1234},
      {"no rate on a caller's line", WithLine(f, 3, ""), {"Marta Quill", "", "", 110, 42, 115200, 1, true}, 2, 1234},
      {"ASCII", WithLine(f, 10, "0"), {"Marta Quill", "", "", 110, 42, 57600, 1, false}, 2, 1234},
      {"MAX graphics", WithLine(f, 10, "4"), telnet, 2, 1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutDropFile("DOOR32.SYS", c.file);
    EXPECT_EQ(ReadWith(ReadDoor32Sys), c.expected);
    EXPECT_EQ(DoorSession().Door32CommType, c.comm_type);
    EXPECT_EQ(DoorSession().Door32Handle, c.handle);
  }
}

// A host that runs the door over stdio writes comm type 0 with handle 0: a
// line the sysop names says where the caller is.
TEST_F(Door32Test, LocalTypeWithANamedLineIsRemoteOnIt) {
  const std::string local = WithLine(WithLine(Fixture("DOOR32.SYS"), 1, "0"), 2, "0");
  struct Case {
    const char* com2;
    std::string file;
    int16_t port;
    int32_t rate;
  } const cases[] = {
      {"stdio", WithLine(local, 3, "0"), 2, 115200},
      {"fd:5", local, 2, 57600},
      {"", local, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com2);
    setenv("DOOR_COM2", c.com2, 1);
    PutDropFile("DOOR32.SYS", c.file);
    ReadWith(ReadDoor32Sys);
    EXPECT_EQ(DoorSession().ComPort, c.port);
    EXPECT_EQ(DoorSession().BaudRate, c.rate);
    EXPECT_FALSE(Door32HandleGiven());
  }
  unsetenv("DOOR_COM2");
}

TEST_F(Door32Test, Failures) {
  DoorSession().DropPath = "c:\\bbs\\node1\\";
  EXPECT_EQ(FailureOf(ReadDoor32Sys), "\a\a\xFE ERROR: C:\\BBS\\NODE1\\DOOR32.SYS not found!\r\n");

  const std::string f = Fixture("DOOR32.SYS");
  const std::string first = "\xFE ERROR reading from file: ";
  for (const std::string& file :
       {WithLine(f, 1, "3"), WithLine(f, 1, "-1"), WithLine(f, 3, "fast"), WithLine(f, 8, "10,")}) {
    PutDropFile("DOOR32.SYS", file);
    EXPECT_EQ(FailureOf(ReadDoor32Sys), FailureText(first, "DOOR32.SYS!")) << file;
  }
}

}  // namespace
