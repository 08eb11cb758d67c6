/*
 * Pins how access to the parallel port is decided at start and given up at quit, with recording
 * fakes in place of the system and the port. Deciding asks for the version word, then takes the
 * port as ready at once, opens the giveio device, or falls back on a port library, and leaves the
 * outcome in EngineState. Releasing works from that same state, so the tests that run both calls
 * check the hand-over between them. The order at quit depends on the route: a giveio handle is
 * closed before the last byte goes out, a port library after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_state.h"
#include "fakes/recording_port_access.h"
#include "fakes/recording_port_output.h"
#include "port_permission.h"

namespace kivrel {
namespace {

using platform::fake::PortAccessCall;
using platform::fake::RecordingPortAccess;
using platform::fake::RecordingPortOutput;
using Kind = PortAccessCall::Kind;

constexpr platform::Handle DeviceHandle = 0x1234;

// VersionWord, OpenResult and LibraryResult are fed to the fake system; the fields from PortReady
// on are the expected outcome.
struct Decision {
  const char* Name;
  uint32_t VersionWord;
  platform::Handle OpenResult;
  bool LibraryResult;
  bool PortReady;
  platform::Handle GiveIoHandle;
  // Means that an open was attempted, not that it worked: the row NtWithoutGiveIo has true here
  // together with an invalid handle.
  bool DeviceOpened;
  bool LibraryAsked;
  bool CaptionSet;
};

class DecisionTest : public ::testing::TestWithParam<Decision> {};

TEST_P(DecisionTest, SetsReadinessHandleAndCaption) {
  const Decision& d = GetParam();
  RecordingPortAccess system;
  system.VersionWord = d.VersionWord;
  system.OpenResult = d.OpenResult;
  system.PortLibraryResult = d.LibraryResult;
  EngineState state;
  state.PortReady = !d.PortReady;  // the decision must set it either way
  std::vector<std::string> captions;

  DecidePortAccess(state, system, [&](std::string_view c) { captions.emplace_back(c); });

  EXPECT_EQ(state.PortReady, d.PortReady);
  EXPECT_EQ(state.GiveIoHandle, d.GiveIoHandle);
  EXPECT_EQ(system.Count(Kind::QueryVersion), 1);
  EXPECT_EQ(system.Count(Kind::OpenDevice), d.DeviceOpened ? 1 : 0);
  // A handle that was obtained stays open after the decision; closing it is left to
  // ReleasePortAccess.
  EXPECT_EQ(system.Count(Kind::CloseDevice), 0);
  EXPECT_EQ(system.Count(Kind::OpenPortLibrary), d.LibraryAsked ? 1 : 0);
  // Both conditions are needed: the Win9x row offers a working library, but as it is not asked
  // for, the flag must stay false.
  EXPECT_EQ(state.PortLibraryOpen, d.LibraryAsked && d.LibraryResult);
  if (d.CaptionSet) {
    // Comparing the whole vector also checks that the caption is set exactly once.
    EXPECT_EQ(captions,
              std::vector<std::string>{
                  "vis_Kivrel v1.2 by TORVAN-DQS - [Не удалось подключиться к LPT-порту]"});
  } else {
    EXPECT_TRUE(captions.empty());
  }
}

// The top bit of the version word picks the family: 0xC0000A04 and 0x80000000 have it set,
// 0x0A280105 and 0x23F00206 do not. The low byte is the major version and the next one the minor,
// so 0x0105 at the end reads as 5.1 and 0x0206 as 6.2.
INSTANTIATE_TEST_SUITE_P(
    Families, DecisionTest,
    ::testing::Values(
        // Windows 98 (4.10): high bit set; even a device that would open is never asked for.
        Decision{"Win9x", 0xC0000A04u, DeviceHandle, true, true, platform::InvalidHandle, false,
                 false, false},
        Decision{"Win9xHighBitOnly", 0x80000000u, platform::InvalidHandle, false, true,
                 platform::InvalidHandle, false, false, false},
        // giveio first: a port library that is there too is never loaded.
        Decision{"NtWithGiveIo", 0x0A280105u, DeviceHandle, true, true, DeviceHandle, true, false,
                 false},
        Decision{"NtWithoutGiveIo", 0x0A280105u, platform::InvalidHandle, false, false,
                 platform::InvalidHandle, true, true, true},
        // 64-bit Windows with the user's port I/O library: ready, and no failure caption.
        Decision{"NtWithPortLibrary", 0x23F00206u, platform::InvalidHandle, true, true,
                 platform::InvalidHandle, true, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PortAccess, OpensGiveIoWithTheDriversParameters) {
  RecordingPortAccess system;
  system.OpenResult = DeviceHandle;
  EngineState state;
  // No caption callback is supplied, since this path succeeds and has no failure to announce.
  DecidePortAccess(state, system, nullptr);

  // Two calls in all: once the device opens, the port library is not asked for. The assertion also
  // guards the indexing below.
  ASSERT_EQ(system.Calls().size(), 2u);
  EXPECT_EQ(system.Calls()[0].What, Kind::QueryVersion);
  ASSERT_EQ(system.Calls()[1].What, Kind::OpenDevice);
  const platform::DeviceOpenRequest& r = system.Calls()[1].Request;
  EXPECT_EQ(r.Path, "\\\\.\\giveio");
  EXPECT_EQ(r.DesiredAccess, 0x80000000u);  // GENERIC_READ
  EXPECT_EQ(r.ShareMode, 0u);
  EXPECT_FALSE(r.WithSecurityAttributes);
  EXPECT_EQ(r.CreationDisposition, 3u);    // OPEN_EXISTING
  EXPECT_EQ(r.FlagsAndAttributes, 0x80u);  // FILE_ATTRIBUTE_NORMAL
  EXPECT_FALSE(r.WithTemplate);
}

// A port output that notes how many system calls had happened when each byte went out, so the
// order across the two interfaces is visible.
class OrderedPortOutput : public platform::PortOutput {
 public:
  // Keeps a reference, so the recording system must be declared before this object and outlive it.
  explicit OrderedPortOutput(const RecordingPortAccess& system) : system_(system) {}
  void WriteByte(uint16_t address, uint8_t value) override {
    // Both vectors grow together, so the same index in each describes the same write.
    writes.push_back({address, value});
    systemCallsBefore.push_back(system_.Calls().size());
  }
  std::vector<platform::fake::PortWrite> writes;
  std::vector<std::size_t> systemCallsBefore;

 private:
  const RecordingPortAccess& system_;
};

// PortReady, Handle and Inversion set up the state. The close is expected where there is a handle
// and the write where the port is ready, independently of each other.
struct Release {
  const char* Name;
  bool PortReady;
  platform::Handle Handle;
  bool Inversion;
  bool ExpectClose;
  bool ExpectWrite;
};

class ReleaseTest : public ::testing::TestWithParam<Release> {};

TEST_P(ReleaseTest, ClosesThenLeavesAllLinesHigh) {
  const Release& r = GetParam();
  RecordingPortAccess system;
  OrderedPortOutput port(system);
  EngineState state;
  state.PortReady = r.PortReady;
  state.GiveIoHandle = r.Handle;
  state.EffectInversion = r.Inversion;
  // Differs from 0xFF, so a release that sent the current lamp byte would show. The inverted rows
  // likewise expect 0xFF, not its complement.
  state.LampByte = 0x5A;
  state.PortAddress = 0x278;

  ReleasePortAccess(state, system, port);

  ASSERT_EQ(system.Count(Kind::CloseDevice), r.ExpectClose ? 1 : 0);
  if (r.ExpectClose) {
    // No decision was run on this system, so the close is the first call on record.
    EXPECT_EQ(system.Calls()[0].Device, r.Handle);
  }
  // Holds in every row; the reset is what keeps a second release from closing the handle again.
  EXPECT_EQ(state.GiveIoHandle, platform::InvalidHandle);
  if (r.ExpectWrite) {
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0], (platform::fake::PortWrite{0x278, 0xFF}));
    // The handle is closed before the byte goes out.
    EXPECT_EQ(port.systemCallsBefore[0], system.Calls().size());
  } else {
    EXPECT_TRUE(port.writes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseTest,
    ::testing::Values(Release{"NtReady", true, DeviceHandle, false, true, true},
                      Release{"NtReadyInverted", true, DeviceHandle, true, true, true},
                      Release{"Win9xNoHandle", true, platform::InvalidHandle, true, false, true},
                      Release{"NotReady", false, platform::InvalidHandle, false, false, false},
                      Release{"NotReadyInverted", false, platform::InvalidHandle, true, false,
                              false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PortAccess, WithoutGiveIoTheRunEndsWithoutAnyPortWrite) {
  RecordingPortAccess system;  // NT family, no driver
  RecordingPortOutput port;
  EngineState state;
  state.PortAddress = 0x378;
  DecidePortAccess(state, system, [](std::string_view) {});
  ReleasePortAccess(state, system, port);
  EXPECT_TRUE(port.Writes().empty());
  EXPECT_EQ(system.Count(Kind::CloseDevice), 0);
}

TEST(PortAccess, ThroughThePortLibraryQuitWritesFirstThenUnloadsIt) {
  RecordingPortAccess system;
  system.PortLibraryResult = true;
  OrderedPortOutput port(system);
  EngineState state;
  state.PortAddress = 0x3BC;
  DecidePortAccess(state, system, nullptr);
  const std::size_t callsBeforeQuit = system.Calls().size();

  // Released twice on purpose: the port stays ready, so the byte goes out both times, but the
  // library is unloaded just once.
  ReleasePortAccess(state, system, port);
  ReleasePortAccess(state, system, port);

  ASSERT_EQ(port.writes.size(), 2u);
  EXPECT_EQ(port.writes[0], (platform::fake::PortWrite{0x3BC, 0xFF}));
  // No system call comes between the start of the release and the first byte, so the library is
  // still loaded when it is written.
  EXPECT_EQ(port.systemCallsBefore[0], callsBeforeQuit);
  ASSERT_EQ(system.Calls().size(), callsBeforeQuit + 1);
  EXPECT_EQ(system.Calls().back().What, Kind::ClosePortLibrary);
  EXPECT_FALSE(state.PortLibraryOpen);
  EXPECT_EQ(system.Count(Kind::CloseDevice), 0);
}

TEST(PortAccess, SecondReleaseDoesNotCloseTheHandleAgain) {
  RecordingPortAccess system;
  system.OpenResult = DeviceHandle;
  RecordingPortOutput port;
  EngineState state;
  DecidePortAccess(state, system, nullptr);
  ReleasePortAccess(state, system, port);
  ReleasePortAccess(state, system, port);
  EXPECT_EQ(system.Count(Kind::CloseDevice), 1);
}

}  // namespace
}  // namespace kivrel
