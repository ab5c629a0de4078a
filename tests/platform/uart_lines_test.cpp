// The line backends on real descriptors, which line each port gets, and the
// whole port (UART, 8259, vector, the wait's passes) driven through inb/outb.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/line/line_fd.h"
#include "platform/line/line_open.h"
#include "platform/line/line_telnet.h"
#include "platform/line/line_tty.h"
#include "platform/pc/cga_ports.h"
#include "platform/pc/idle.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio.h"
#include "support/com_ports.h"
#include "support/line_memory.h"
#include "support/virtual_clock.h"
#include "support/virtual_pc.h"

namespace {

using namespace std::string_literals;

using platform::FdLine;

std::string ReadAll(platform::LineBackend& line) {
  std::string got;
  uint8_t bytes[64];
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    const size_t count = line.Read(bytes, sizeof bytes);
    got.append(reinterpret_cast<char*>(bytes), count);
    if (count == 0 && !got.empty()) break;
    if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return got;
}

std::string ReadPeer(int fd) {
  char bytes[256];
  const ssize_t count = read(fd, bytes, sizeof bytes);
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : std::string();
}

class SocketPairTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void HangUpPeer() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};  // [0] the door's line, [1] the caller
};

TEST_F(SocketPairTest, CarrierStaysUntilThePeerHangsUp) {
  FdLine line(fds_[0], fds_[0]);
  uint8_t byte = 0;
  EXPECT_EQ(line.Read(&byte, 1), 0u);
  EXPECT_TRUE(line.Modem().carrier) << "no input is no hang-up";
  EXPECT_TRUE(line.Modem().cts);
  ASSERT_EQ(write(fds_[1], "hi", 2), 2);
  EXPECT_EQ(ReadAll(line), "hi");
  EXPECT_EQ(line.Write(reinterpret_cast<const uint8_t*>("ok"), 2), 2u);
  EXPECT_EQ(ReadPeer(fds_[1]), "ok");
  HangUpPeer();
  EXPECT_EQ(line.Read(&byte, 1), 0u);
  EXPECT_FALSE(line.Modem().carrier);
  EXPECT_EQ(line.ReadFd(), -1) << "a hung-up line is not polled again";
  EXPECT_EQ(line.Write(reinterpret_cast<const uint8_t*>("lost"), 4), 4u) << "output after a hang-up is discarded";
}

// stdin and stdout are the BBS's too: they stay blocking, and a read that
// found nothing must still come back at once, or the program would sit in
// it and the caller would see nothing until typing a key. (The reader is a
// thread of the test's own only so that a stuck read fails the test.)
TEST(StdioLineTest, BorrowedBlockingPipeReadWithNothingWaitingReturnsAtOnce) {
  int to_door[2], from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  {
    FdLine line(to_door[0], from_door[1], true);
    std::atomic<bool> returned{false};
    std::thread reader([&] {
      uint8_t byte = 0;
      EXPECT_EQ(line.Read(&byte, 1), 0u);
      returned = true;
    });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!returned && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool came_back = returned;
    if (!came_back) {
      EXPECT_EQ(write(to_door[1], "\r", 1), 1);  // let a stuck read go
    }
    reader.join();
    EXPECT_TRUE(came_back) << "the read waited for input";
    EXPECT_TRUE(line.Modem().carrier);
    ASSERT_EQ(write(to_door[1], "k", 1), 1);
    EXPECT_EQ(ReadAll(line), came_back ? "k" : "\rk");
    EXPECT_EQ(line.Write(reinterpret_cast<const uint8_t*>("ok"), 2), 2u);
    EXPECT_EQ(ReadPeer(from_door[0]), "ok");
  }
  for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1]}) {
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "borrowed descriptors stay open";
    close(fd);
  }
}

TEST_F(SocketPairTest, TelnetLineNegotiatesAndTranslatesBothWays) {
  platform::TelnetLine line(std::make_unique<FdLine>(fds_[0], fds_[0]));
  EXPECT_EQ(ReadPeer(fds_[1]),
            "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB" + std::string(1, '\0') + "\xFF\xFD\x03\xFF\xFD" + std::string(1, '\0'));
  const std::string typed =
      "\xFF\xFD\x18"
      "a\r\n\xFF\xFF";
  ASSERT_EQ(write(fds_[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(ReadAll(line), "a\r\xFF");
  EXPECT_EQ(ReadPeer(fds_[1]), "\xFF\xFC\x18") << "WONT for an option we do not have";
  EXPECT_EQ(line.Write(reinterpret_cast<const uint8_t*>("\xFF"), 1), 1u);
  EXPECT_EQ(ReadPeer(fds_[1]), "\xFF\xFF");
}

// A hostile client that sends option requests and never reads our answers:
// the answers must not pile up without end. Once the socket takes no more,
// an answer waits unsent, and a request there again cannot have seen it:
// it is not answered, so what waits stays within one answer per side of
// each option (and a backlog of the door's own bytes stops the reading).
TEST_F(SocketPairTest, TelnetAnswersTheClientNeverReadsStayBounded) {
  platform::TelnetLine line(std::make_unique<FdLine>(fds_[0], fds_[0]));
  fcntl(fds_[1], F_SETFL, fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
  std::string requests;
  // DO and WILL for every option: most refused, each answered.
  for (int option = 0; option < 256; ++option) {
    for (const char* command : {"\xFF\xFD", "\xFF\xFB"})
      requests += command + std::string(1, static_cast<char>(option));
  }
  constexpr size_t kFlood = 4 << 20;  // far beyond what the socket buffers hold
  size_t taken = 0;
  uint8_t bytes[16];
  while (taken < kFlood) {
    const ssize_t put = write(fds_[1], requests.data(), requests.size());
    if (put > 0) taken += static_cast<size_t>(put);
    const size_t got = line.Read(bytes, sizeof bytes);
    EXPECT_EQ(got, 0u);
    if (put <= 0 && line.ReadFd() < 0) break;  // backed up: the line waits for the client to read
  }
  int send_buffer = 0, receive_buffer = 0;
  socklen_t size = sizeof send_buffer;
  getsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &send_buffer, &size);
  size = sizeof receive_buffer;
  getsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &receive_buffer, &size);
  // Everything the line holds, read out: the socket's worth, then what waited.
  size_t answered = 0;
  for (bool more = true; more;) {
    more = line.FlushPending();
    for (std::string got = ReadPeer(fds_[1]); !got.empty(); got = ReadPeer(fds_[1])) answered += got.size();
  }
  constexpr size_t kOneAnswerPerSide = 2 * 256 * 3;
  EXPECT_LE(answered, static_cast<size_t>(send_buffer) + static_cast<size_t>(receive_buffer) + kOneAnswerPerSide)
      << "answers to " << taken << " bytes of requests";
}

TEST(PtyLineTest, PtyAsASerialDeviceHasCarrierUntilTheOtherSideCloses) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  platform::TtyLine line(slave);
  line.SetFormat({.rate_bps = 38400, .data_bits = 8, .parity = 'N', .stop_bits = 1});
  line.Poll();
  uint8_t byte = 0;
  EXPECT_EQ(line.Read(&byte, 1), 0u);
  EXPECT_TRUE(line.Modem().carrier) << "a raw tty read that finds nothing is no hang-up";
  ASSERT_EQ(write(master, "\r\x13\xFF", 3), 3);
  EXPECT_EQ(ReadAll(line), "\r\x13\xFF") << "raw: no CR translation, no flow control by the kernel";
  close(master);
  line.Read(&byte, 1);
  EXPECT_FALSE(line.Modem().carrier);
}

// The lines DOOR_COMn names, opened for real: a TCP connection to a caller
// and a pipe pair, each carrying bytes both ways.
class OpenComLineTest : public VirtualPcTest {
 protected:
  void TearDown() override {
    unsetenv("DOOR_COM4");
    VirtualPcTest::TearDown();
  }
};

TEST_F(OpenComLineTest, TcpConnectsToTheCaller) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  setenv("DOOR_COM4", ("tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str(), 1);
  auto line = platform::OpenComLine(4);
  const int caller = accept(listener, nullptr, nullptr);
  ASSERT_GE(caller, 0);
  EXPECT_TRUE(line->Modem().carrier);
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("hi"), 2), 2u);
  EXPECT_EQ(ReadPeer(caller), "hi");
  close(caller);
  close(listener);
}

TEST_F(OpenComLineTest, PipePairCarriesBothWays) {
  int to_door[2], from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  setenv("DOOR_COM4", ("fd:" + std::to_string(to_door[0]) + "," + std::to_string(from_door[1])).c_str(), 1);
  auto line = platform::OpenComLine(4);
  ASSERT_EQ(write(to_door[1], "k", 1), 1);
  EXPECT_EQ(ReadAll(*line), "k");
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("ok"), 2), 2u);
  EXPECT_EQ(ReadPeer(from_door[0]), "ok");
  close(to_door[1]);
  uint8_t byte = 0;
  line->Read(&byte, 1);
  EXPECT_FALSE(line->Modem().carrier) << "the caller's end closed";
  close(from_door[0]);
}

// A caller who types and hangs up at once: the door's echo fails, but the
// keys sent before the hang-up are still read before the carrier drops.
TEST_F(OpenComLineTest, KeysSentBeforeAHangUpOutliveTheFailedEcho) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  setenv("DOOR_COM4", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  auto line = platform::OpenComLine(4);
  ASSERT_EQ(write(pair[1], "NAME\r", 5), 5);
  close(pair[1]);
  EXPECT_EQ(line->Write(reinterpret_cast<const uint8_t*>("N"), 1), 1u) << "taken and dropped";
  EXPECT_TRUE(line->Modem().carrier) << "keys still waiting";
  EXPECT_EQ(ReadAll(*line), "NAME\r");
  uint8_t byte = 0;
  line->Read(&byte, 1);
  EXPECT_FALSE(line->Modem().carrier);
}

TEST_F(OpenComLineTest, BadSettingsGiveALineWithoutCarrier) {
  // A descriptor just closed is one no number guessed in advance could be.
  const int closed = dup(STDERR_FILENO);
  ASSERT_GE(closed, 0);
  close(closed);
  const std::string long_socket_path = "unix:/tmp/" + std::string(200, 's');
  for (const std::string& setting : {std::string("fd:x"), "fd:" + std::to_string(closed), std::string("tcp:nowhere"),
                                     std::string("door32"), std::string("/nonexistent/ttyS9"),
                                     std::string("unix:/nonexistent/socket"), std::string("unix:"), long_socket_path}) {
    setenv("DOOR_COM4", setting.c_str(), 1);
    auto line = platform::OpenComLine(4);
    EXPECT_FALSE(line->Modem().carrier) << setting;
    EXPECT_TRUE(line->Modem().cts) << setting;
  }
}

struct SettingCase {
  const char* env;
  const char* handed;
  const char* setting;
};

class ComLineSettingTest : public ::testing::TestWithParam<SettingCase> {
 protected:
  void TearDown() override { unsetenv("DOOR_COM2"); }
};

TEST_P(ComLineSettingTest, EnvironmentOrTheBbsHandleAndNoDeviceGuessed) {
  const SettingCase& c = GetParam();
  if (c.env != nullptr) setenv("DOOR_COM2", c.env, 1);
  if (c.handed != nullptr) platform::SetComLineOverride(2, c.handed);
  EXPECT_EQ(platform::ComLineSetting(2), c.setting);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComLineSettingTest,
    ::testing::Values(SettingCase{nullptr, nullptr, ""},
                      SettingCase{"telnet:listen:127.0.0.1:2323", nullptr, "telnet:listen:127.0.0.1:2323"},
                      SettingCase{nullptr, "fd:5", "fd:5"}, SettingCase{"listen:127.0.0.1:2323", "fd:5", "fd:5"},
                      SettingCase{"telnet:door32", "fd:5", "telnet:fd:5"},
                      SettingCase{"utf8:door32", "fd:5", "utf8:fd:5"},
                      SettingCase{"telnet:utf8:door32", "fd:5", "telnet:utf8:fd:5"}));

// The whole port through the bus, with a handler of the test's own, on the
// virtual clock and an in-memory line: the test drives the port's passes.
class PortIoTest : public VirtualPcTest {
 protected:
  void SetUp() override {
    VirtualPcTest::SetUp();
    line_ = std::make_shared<platform::MemoryLine>();
    test_support::AttachComLine(2, line_);
    Handled = 0;
  }
  static void CountingHandler() {
    while (platform::inb(0x2FD) & 0x01) platform::inb(0x2F8);
    ++Handled;
    platform::outb(0x20, 0x20);
  }
  static void OpenCom2WithFifoTrigger1() {
    platform::SetIntVec(0x0B, CountingHandler);
    platform::outb(0x2FB, 0x83);
    platform::outb(0x2F8, 1);
    platform::outb(0x2FB, 0x03);
    platform::outb(0x2FC, 0x0B);
    platform::outb(0x2F9, 0x01);
    platform::outb(0x2FA, 0x01);
    platform::outb(0x21, platform::inb(0x21) & ~0x08);
  }
  static bool Com2RequestRaised() { return (platform::inb(platform::kPicCommandPort) & 0x08) != 0; }
  std::shared_ptr<platform::MemoryLine> line_;
  static inline int Handled = 0;
};

TEST_F(PortIoTest, HandlerRunsInTheWaitOrAtEnableAndNeverWhileInterruptsAreDisabled) {
  OpenCom2WithFifoTrigger1();
  platform::DisableInterrupts();
  line_->Type("a");
  platform::WaitForEvent(0);
  // The byte is in the UART and its request is up at the 8259: only the
  // disabled interrupts keep the handler from running.
  ASSERT_TRUE(Com2RequestRaised());
  EXPECT_EQ(Handled, 0);
  platform::EnableInterrupts();
  EXPECT_EQ(Handled, 1) << "taken as interrupts are enabled again";
  line_->Type("b");
  platform::WaitForEvent(0);
  EXPECT_EQ(Handled, 2) << "taken in the wait's pass";
}

TEST_F(PortIoTest, MaskedIrqRaisesNothingUntilUnmasked) {
  OpenCom2WithFifoTrigger1();
  platform::outb(0x21, platform::inb(0x21) | 0x08);
  line_->Type("a");
  test_support::ServiceComPorts();
  EXPECT_EQ(Handled, 0);
  platform::outb(0x21, platform::inb(0x21) & ~0x08);
  test_support::ServiceComPorts();
  EXPECT_EQ(Handled, 1);
}

TEST_F(PortIoTest, UnhookedInterruptIsMaskedRatherThanRepeatedForever) {
  OpenCom2WithFifoTrigger1();
  platform::SetIntVec(0x0B, nullptr);
  line_->Type("a");
  test_support::ServiceComPorts();
  EXPECT_EQ(platform::inb(0x21) & 0x08, 0x08);
}

// A program busy elsewhere (no wait) still sees the caller's byte as soon as
// it reads the line status; a line it has just found empty is looked at
// again a millisecond on, so a status poll costs no read of the line each.
TEST_F(PortIoTest, LineStatusReadTakesWhatTheLineHolds) {
  OpenCom2WithFifoTrigger1();
  platform::DisableInterrupts();
  line_->Type("x");
  EXPECT_EQ(platform::inb(0x2FD) & 0x01, 0x01);
  EXPECT_EQ(platform::inb(0x2F8), 'x');
  line_->Type("y");
  EXPECT_EQ(platform::inb(0x2FD) & 0x01, 0x00) << "the line was found empty just now";
  platform::AdvanceVirtualClockMs(1);
  EXPECT_EQ(platform::inb(0x2FD) & 0x01, 0x01);
  EXPECT_EQ(platform::inb(0x2F8), 'y');
  platform::EnableInterrupts();
}

// A flood is taken a kilobyte or two a pass (the pass's own, and what the
// handler's status reads take): neither a pass nor one interrupt holds the
// program for good.
TEST_F(PortIoTest, FloodIsTakenABoundedAmountAPass) {
  OpenCom2WithFifoTrigger1();
  line_->Type(std::string(5000, 'f'));
  test_support::ServiceComPorts();
  EXPECT_GT(Handled, 0);
  std::string left(5000, '\0');
  const size_t still_in_line = line_->Read(reinterpret_cast<uint8_t*>(left.data()), left.size());
  EXPECT_EQ(still_in_line, 5000u - 2 * 1024);
}

// A line with a descriptor wakes the wait itself when bytes come: one found
// empty is not read again by every pass (a key wait makes several a key),
// only a millisecond on, or when the program must take what it holds now.
class LineWithADescriptor : public platform::MemoryLine {
 public:
  explicit LineWithADescriptor(int fd) : fd_(fd) {}
  int ReadFd() const override { return fd_; }
  size_t Read(uint8_t* bytes, size_t max) override {
    ++reads;
    return MemoryLine::Read(bytes, max);
  }
  int reads = 0;

 private:
  int fd_;
};

TEST_F(PortIoTest, LineFoundEmptyIsNotReadAgainByEveryPass) {
  int never_readable[2] = {-1, -1};
  ASSERT_EQ(pipe(never_readable), 0);
  auto line = std::make_shared<LineWithADescriptor>(never_readable[0]);
  test_support::AttachComLine(2, line);
  OpenCom2WithFifoTrigger1();
  const int before = line->reads;
  for (int pass = 0; pass < 3; ++pass) test_support::ServiceComPorts();
  EXPECT_EQ(line->reads - before, 1);
  platform::AdvanceVirtualClockMs(1);
  test_support::ServiceComPorts();
  EXPECT_EQ(line->reads - before, 2);
  platform::TakeLinesInput();
  EXPECT_EQ(line->reads - before, 3) << "taken now, as before an end";
  test_support::AttachComLine(2, nullptr);
  close(never_readable[0]);
  close(never_readable[1]);
}

// The caller's last key and the end of the line: a wait's pass that reads
// the end before the wait blocks takes the line's descriptor out of the
// poll, and the key wait slept on to its next minute with the caller gone.
class LineEndedAfterItsBytes : public platform::MemoryLine {
 public:
  size_t Read(uint8_t* bytes, size_t max) override {
    const size_t got = MemoryLine::Read(bytes, max);
    if (got == 0 && ended) SetCarrier(false);  // as a socket's read meets its end
    return got;
  }
  bool ended = false;
};

TEST_F(PortIoTest, RegressionHangUpMetByTheWaitsOwnPassLeftTheWaitBlocked) {
  auto line = std::make_shared<LineEndedAfterItsBytes>();
  test_support::AttachComLine(2, line);
  OpenCom2WithFifoTrigger1();
  line->Type("C");
  platform::WaitForEvent(0);  // the key, taken before the door draws its next page
  ASSERT_EQ(Handled, 1);
  line->ended = true;  // the caller hangs up while the page goes out
  const uint64_t blocked_before = platform::WaitsBlockedSoFar();
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::WaitsBlockedSoFar(), blocked_before) << "the wait ends with the hang-up it met";
  EXPECT_EQ(platform::inb(0x2FE) & 0x80, 0x00) << "no carrier";
  platform::WaitForEvent(1000);
  EXPECT_EQ(platform::WaitsBlockedSoFar(), blocked_before + 1) << "news once: the next wait blocks";
  test_support::AttachComLine(2, nullptr);
}

TEST_F(PortIoTest, TransmittedBytesReachTheLineAtOnce) {
  OpenCom2WithFifoTrigger1();
  for (char c : std::string("hello")) platform::outb(0x2F8, static_cast<uint8_t>(c));
  EXPECT_EQ(line_->TakeSent(), "hello");
  EXPECT_EQ(platform::inb(0x2FD) & 0x60, 0x60);
}

// What the line does not take waits in the UART, the holding register full
// once the queue is; the wait hands it on when the line takes it again.
TEST_F(PortIoTest, OutputTheLineRefusesWaitsForTheNextPass) {
  OpenCom2WithFifoTrigger1();
  line_->HoldTransmitter(true);
  const std::string page(platform::Uart16550::kOutputQueueBytes + 10, 'p');
  const size_t taken = platform::outsb(0x2F8, reinterpret_cast<const uint8_t*>(page.data()), page.size());
  EXPECT_EQ(taken, platform::Uart16550::kOutputQueueBytes);
  EXPECT_EQ(platform::inb(0x2FD) & 0x60, 0x00) << "holding register full";
  line_->HoldTransmitter(false);
  platform::ReleaseTimeSlice();
  EXPECT_EQ(line_->TakeSent(), page.substr(0, taken));
  EXPECT_EQ(platform::inb(0x2FD) & 0x60, 0x60);
}

TEST_F(PortIoTest, UnopenableLineHasNoCarrier) {
  test_support::AttachComLine(3, nullptr);
  setenv("DOOR_COM3", "/nonexistent/ttyS9", 1);
  EXPECT_EQ(platform::inb(0x3EE) & 0x90, 0x10) << "CTS but no carrier";
  unsetenv("DOOR_COM3");
}

TEST_F(PortIoTest, CgaStatusAlternatesRetraceAndModeWritesAreKept) {
  const uint8_t first = platform::inb(0x3DA) & 0x08;
  const uint8_t second = platform::inb(0x3DA) & 0x08;
  EXPECT_NE(first, second);
  platform::outb(0x3D8, 0x25);
  platform::outb(0x3D8, 0x29);
  EXPECT_EQ(platform::CgaModeControlWrites(), (std::vector<uint8_t>{0x25, 0x29}));
}

// The caller on a socket pair and the real clock: the program's wait polls
// the line and takes its bytes and their interrupt.
class WaitTakesLineInputTest : public PortIoTest {
 protected:
  void SetUp() override {
    PortIoTest::SetUp();
    test_support::UseRealClock();
    int fds[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    caller_ = fds[1];
    test_support::AttachComLine(2, std::make_shared<FdLine>(fds[0], fds[0]));
    OpenCom2WithFifoTrigger1();
    platform::SetIntVec(0x0B, RecordingHandler);
    Received.clear();
    // As the driver's ring ends a key wait: what the handler took is waiting.
    platform::EventSource received;
    received.ready = [](void*) { return Received.size() >= Wanted; };
    received_source_ = platform::AddEventSource(received);
  }
  void TearDown() override {
    platform::RemoveEventSource(received_source_);
    test_support::AttachComLine(2, nullptr);
    if (caller_ >= 0) close(caller_);
    PortIoTest::TearDown();
  }
  static void RecordingHandler() {
    while (platform::inb(0x2FD) & 0x01) Received += static_cast<char>(platform::inb(0x2F8));
    platform::outb(0x20, 0x20);
  }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits as the door's key loop does, until the handler has seen count bytes.
  static bool WaitUntilReceived(size_t count) {
    Wanted = count;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Received.size() < count) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      platform::WaitForEvent(1000);
    }
    return true;
  }
  int caller_ = -1;
  platform::EventSourceId received_source_ = 0;
  static inline std::string Received;
  static inline size_t Wanted = 0;
};

// Bursts of every size, from one byte to more than a pass takes, arrive in
// the caller's order.
TEST_F(WaitTakesLineInputTest, BurstsOfAnySizeArriveInOrder) {
  std::string sent;
  for (size_t burst : {1, 2, 15, 16, 17, 100, 1023, 1024, 1025, 3000}) {
    std::string bytes;
    for (size_t i = 0; i < burst; ++i) bytes += static_cast<char>('a' + (sent.size() + i) % 26);
    Type(bytes);
    sent += bytes;
    ASSERT_TRUE(WaitUntilReceived(sent.size()));
  }
  EXPECT_EQ(Received, sent);
}

TEST_F(WaitTakesLineInputTest, WaitWithInterruptsDisabledLeavesTheByteForLater) {
  platform::DisableInterrupts();
  Type("x");
  platform::WaitForEvent(20);  // neither takes the interrupt here nor blocks on it
  EXPECT_EQ(Received.size(), 0u);
  platform::EnableInterrupts();
  ASSERT_TRUE(WaitUntilReceived(1));
  EXPECT_EQ(Received, "x");
}

// A caller gone before the wait began is read by the wait's first pass,
// which leaves it no descriptor to block on: the wait ends at once, as a
// slow machine (a Pi, qemu) sees it, instead of sleeping to its deadline.
TEST_F(WaitTakesLineInputTest, HangUpReadInTheWaitsFirstPassEndsTheWait) {
  Wanted = 1;                 // a key would end the wait; none comes
  platform::WaitForEvent(0);  // takes the wake-ups the set-up left
  close(std::exchange(caller_, -1));
  constexpr uint32_t kDeadlineMs = 20'000;
  const auto start = std::chrono::steady_clock::now();
  platform::WaitForEvent(kDeadlineMs);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kDeadlineMs));
  EXPECT_EQ(platform::inb(0x2FE) & 0x80, 0) << "the carrier is gone";
}

}  // namespace
