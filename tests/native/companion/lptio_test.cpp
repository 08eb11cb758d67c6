/*
 * Checks how TLptPortConnection picks its route to the parallel port registers, what it asks of
 * the system on the way, and how its probe tells a port from a floating address. The constructor
 * does the whole start: version query, device open, service steps and a second open where needed,
 * then three probes. So a test sets the fake system's flags first, builds the connection and
 * compares the fake's logs of call texts and port accesses. Clearing the logs separates
 * construction from later register calls and from destruction. The fake must outlive the
 * connection, whose destructor still calls it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_lpt_system.h"
#include "lpt_start.h"
#include "lptio.h"

namespace companion {
namespace {

using kivrel_test::PrepareLptStart;
using platform::fake::FakeLptSystem;
using platform::fake::PortAccess;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Ends before the result, so a test can append " = INVALID" or " = dev1" for the outcome it
// expects. The comparison is on the whole text, so a changed flag or share mode in the open call
// breaks every test that uses it.
const std::string kOpenDevice =
    "CreateFileA(\"\\\\.\\LptAccessAgent\", 0xC0000000, 3, null, 3, 0x80, null)";

// The calls of a log from the first to the one before the first line starting with `stop`.
std::vector<std::string> Until(const std::vector<std::string>& calls, const std::string& stop) {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    // rfind with position 0 matches at the start of the line only, so a line that merely mentions
    // `stop` further in is kept. If no line matches, the whole log comes back.
    if (c.rfind(stop, 0) == 0) break;
    out.push_back(c);
  }
  return out;
}

// An empty log gives false, so a negative check means something only if the log still holds the
// calls in question. A short prefix such as "Port" catches both PortReadByte and PortWriteByte.
bool AnyStartsWith(const std::vector<std::string>& calls, const std::string& prefix) {
  return std::any_of(calls.begin(), calls.end(),
                     [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

// Keeps the values in log order but drops reads and other addresses, so it shows the sequence at
// one register and not how it interleaves with the rest.
std::vector<uint8_t> WritesTo(const std::vector<PortAccess>& log, uint16_t address) {
  std::vector<uint8_t> out;
  for (const PortAccess& a : log) {
    if (a.Write && a.Address == address) out.push_back(a.Value);
  }
  return out;
}

int ReadsOf(const std::vector<PortAccess>& log, uint16_t address) {
  // count_if returns a signed difference type; the cast lets the result be added up and compared
  // with plain int literals.
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const PortAccess& a) {
    return !a.Write && a.Address == address;
  }));
}

// The library load and its six lookups in the exact order the connection makes them. The list is
// compared element by element, so reordering the lookups in the connection means reordering it
// here.
const std::vector<std::string> kFetchEntries = {
    "LoadLibraryA(\"ADVAPI32.DLL\") = ADVAPI32",
    "GetProcAddress(ADVAPI32, \"OpenSCManagerA\") = entry",
    "GetProcAddress(ADVAPI32, \"CloseServiceHandle\") = entry",
    "GetProcAddress(ADVAPI32, \"CreateServiceA\") = entry",
    "GetProcAddress(ADVAPI32, \"StartServiceA\") = entry",
    "GetProcAddress(ADVAPI32, \"OpenServiceA\") = entry",
    "GetProcAddress(ADVAPI32, \"DeleteService\") = entry",
};

// Flattens shared lists and single lines into one expected log, keeping their order, so that
// kFetchEntries can sit in the middle of a sequence.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Also left without its result: " = svc1" when the registration is new, " = null" when creation is
// refused and the connection turns to OpenServiceA.
const std::string kCreateService =
    "CreateServiceA(scm1, \"lptwdmio\", \"LPT port direct access service\", 0xF01FF, 1, 3, 1, "
    "\"C:\\Program Files\\Winamp\\Plugins\\LPTWDMIO.SYS\", null, null, null, null, null)";

// ---- Families and service set-up ----

TEST(LptConnection, NineXWithoutDeviceUsesPortInstructionsAndNoService) {
  FakeLptSystem sys;
  // Platform 1 is the Windows 95/98 family, for which IsNT() is false. With no driver running, the
  // single open fails and the connection still counts as open, through port instructions.
  sys.PlatformId = 1;
  sys.AddPort(0x378, 0x5A);
  {
    TLptPortConnection conn(sys);
    EXPECT_FALSE(conn.IsNT());
    EXPECT_TRUE(conn.IsOpen());
    EXPECT_EQ(conn.DeviceHandle(), platform::InvalidHandle);
    // The first PortReadByte belongs to the first probe, so the lines before it are the complete
    // set-up. One open is expected here, with no second attempt, because no service step could
    // have changed the outcome.
    EXPECT_THAT(
        Until(sys.Calls(), "PortReadByte"),
        ElementsAre("GetVersionExA(148) = TRUE", "SetLastError(0)", kOpenDevice + " = INVALID"));
    EXPECT_FALSE(AnyStartsWith(sys.Calls(), "LoadLibraryA"));
    EXPECT_FALSE(AnyStartsWith(sys.Calls(), "DeviceIoControl"));
    EXPECT_TRUE(AnyStartsWith(sys.Calls(), "PortWriteByte(0x378, 0x55)"));
    EXPECT_FALSE(conn.Present3BC());
    EXPECT_TRUE(conn.Present378());
    EXPECT_FALSE(conn.Present278());
    // Cleared inside the scope, so that whatever the log holds after the closing brace comes from
    // the destructor alone.
    sys.ClearCalls();
  }
  EXPECT_TRUE(sys.Calls().empty());  // nothing to close, no service to remove
}

TEST(LptConnection, NineXWithTheDeviceUsesTheDevice) {
  FakeLptSystem sys;
  sys.PlatformId = 1;
  // A running device wins over port instructions on this family too: the probe of 0x278 must go
  // through DeviceIoControl, and no call starting with "Port" may appear.
  sys.DriverRunning = true;
  sys.AddPort(0x278);
  TLptPortConnection conn(sys);
  EXPECT_TRUE(conn.IsOpen());
  EXPECT_NE(conn.DeviceHandle(), platform::InvalidHandle);
  EXPECT_TRUE(conn.Present278());
  EXPECT_TRUE(AnyStartsWith(sys.Calls(), "DeviceIoControl"));
  EXPECT_FALSE(AnyStartsWith(sys.Calls(), "Port"));
  EXPECT_FALSE(AnyStartsWith(sys.Calls(), "LoadLibraryA"));
}

TEST(LptConnection, NtWithDriverRunningMakesNoServiceCallAndDestructorOnlyCloses) {
  FakeLptSystem sys;
  // The first open succeeds, so the service branch is skipped entirely. That leaves AdvapiLib() at
  // 0 and DriverPath() empty, and the destructor has no library to free and no service to delete.
  sys.DriverRunning = true;
  sys.ServiceRegistered = true;
  sys.AddPort(0x3BC);
  {
    TLptPortConnection conn(sys);
    EXPECT_TRUE(conn.IsNT());
    EXPECT_TRUE(conn.IsOpen());
    EXPECT_FALSE(conn.ServiceStarted());
    EXPECT_EQ(conn.AdvapiLib(), 0u);
    EXPECT_TRUE(conn.DriverPath().empty());
    EXPECT_THAT(sys.Calls(), ::testing::Contains(kOpenDevice + " = dev1"));
    EXPECT_FALSE(AnyStartsWith(sys.Calls(), "LoadLibraryA"));
    EXPECT_FALSE(AnyStartsWith(sys.Calls(), "PortReadByte"));
    EXPECT_TRUE(conn.Present3BC());
    EXPECT_FALSE(conn.Present378());
    sys.ClearCalls();
  }
  EXPECT_THAT(sys.Calls(), ElementsAre("CloseHandle(dev1) = TRUE"));
  // A service that was already running when the connection arrived is left as it was found: still
  // registered and not marked for deletion.
  EXPECT_TRUE(sys.ServiceRegistered);
  EXPECT_FALSE(sys.ServiceMarkedForDeletion);
}

TEST(LptConnection, NtRegisteredButStoppedOpensStartsAndLaterDeletesTheService) {
  FakeLptSystem sys;
  sys.ServiceRegistered = true;
  // Held by pointer so that reset() can run the destructor at a chosen point while the fake and
  // its log stay available.
  auto conn = std::make_unique<TLptPortConnection>(sys);
  // The checks below copy 18 entries and then index up to 20. An ASSERT ends the test here if the
  // log is shorter, where an EXPECT would go on and read past its end.
  ASSERT_GE(sys.Calls().size(), 21u);
  // Eighteen entries make up the set-up: 3 up to the failed open, 7 from kFetchEntries, and 8 from
  // opening the manager to the second open, which now yields dev1.
  const std::vector<std::string> setUp(sys.Calls().begin(), sys.Calls().begin() + 18);
  EXPECT_THAT(
      setUp,
      ElementsAreArray(
          Join({{"GetVersionExA(148) = TRUE", "SetLastError(0)", kOpenDevice + " = INVALID"},
                kFetchEntries,
                {"OpenSCManagerA(null, null, 0xF003F) = scm1", kCreateService + " = null",
                 "OpenServiceA(scm1, \"lptwdmio\", 0xF01FF) = svc1",
                 "StartServiceA(svc1, 0, &null) = TRUE", "CloseServiceHandle(svc1) = TRUE",
                 "CloseServiceHandle(scm1) = TRUE", "SetLastError(0)", kOpenDevice + " = dev1"}})));
  // Then the probe's first request: one pair as in- and out-buffer.
  EXPECT_EQ(sys.Calls()[18], "SetLastError(0)");
  // The two bytes are one register pair: code 0x10, the data register at 0x3BC, and a value byte
  // of 0 for the driver to fill in. This is the probe saving the register before it writes to it.
  EXPECT_EQ(sys.Calls()[19],
            "DeviceIoControl(dev1, 0x220050, [10 00], 2, same, 2, &0, null) = TRUE");
  EXPECT_EQ(sys.Calls()[20], "GetLastError() = 0");
  EXPECT_TRUE(conn->IsOpen());
  EXPECT_TRUE(conn->ServiceStarted());
  EXPECT_EQ(conn->DriverPath(), "C:\\Program Files\\Winamp\\Plugins\\LPTWDMIO.SYS");
  // Both the service and the manager handle were closed during construction. The destructor
  // therefore can't reuse them and opens its own, seen below as scm2 and svc2.
  EXPECT_EQ(sys.OpenServiceHandles(), 0);

  sys.ClearCalls();
  conn.reset();
  // The order matters: the device handle goes first, then the registration, and the library last,
  // because the service functions called before it live in ADVAPI32.
  EXPECT_THAT(sys.Calls(),
              ElementsAre("CloseHandle(dev1) = TRUE", "OpenSCManagerA(null, null, 0xF003F) = scm2",
                          "OpenServiceA(scm2, \"lptwdmio\", 0xF01FF) = svc2",
                          "DeleteService(svc2) = TRUE", "CloseServiceHandle(svc2) = TRUE",
                          "CloseServiceHandle(scm2) = TRUE", "FreeLibrary(ADVAPI32) = TRUE"));
  // The driver keeps running, so the registration is only marked for removal.
  EXPECT_TRUE(sys.DriverRunning);
  EXPECT_TRUE(sys.ServiceMarkedForDeletion);
  EXPECT_EQ(sys.OpenServiceHandles(), 0);
  EXPECT_EQ(sys.OpenDeviceHandles(), 0);
  EXPECT_EQ(sys.LibraryLoads(), 0);
}

TEST(LptConnection, NtUnregisteredCreatesTheServiceWithTheFixedRegistration) {
  FakeLptSystem sys;
  TLptPortConnection conn(sys);
  // The lookup line that names CloseServiceHandle starts with GetProcAddress, so it doesn't end
  // the range; the first real close does. The second string is wrapped in std::string because the
  // braced list needs one element type.
  EXPECT_THAT(Until(sys.Calls(), "CloseServiceHandle"),
              ::testing::IsSupersetOf({kCreateService + " = svc1",
                                       std::string("StartServiceA(svc1, 0, &null) = TRUE")}));
  // OpenServiceA is only the fallback for a refused creation. Here creation returned svc1, so
  // there is nothing to fall back to.
  EXPECT_FALSE(AnyStartsWith(sys.Calls(), "OpenServiceA"));
  EXPECT_EQ(sys.Registered.Name, "lptwdmio");
  EXPECT_EQ(sys.Registered.DisplayName, "LPT port direct access service");
  EXPECT_EQ(sys.Registered.BinaryPath, "C:\\Program Files\\Winamp\\Plugins\\LPTWDMIO.SYS");
  EXPECT_EQ(sys.Registered.Access, 0xF01FFu);
  EXPECT_EQ(sys.Registered.Type, 1u);
  EXPECT_EQ(sys.Registered.StartType, 3u);
  EXPECT_EQ(sys.Registered.ErrorControl, 1u);
  EXPECT_TRUE(conn.IsOpen());
  EXPECT_TRUE(conn.ServiceStarted());
}

// StartServiceA gets the address of the connection's own always-null argument field.
class ArgvCapturingSystem : public FakeLptSystem {
 public:
  // Stays null if StartServiceA is never called, which the ASSERT in the test below tells apart
  // from a wrong address.
  const char** Argv = nullptr;
  bool CallStartServiceA(platform::ProcEntry entry, platform::ServiceHandle service,
                         uint32_t numServiceArgs, const char** serviceArgVectors) override {
    // The pointer is noted before the call is passed on. The base class still performs the start,
    // so construction runs its normal course to an open device.
    Argv = serviceArgVectors;
    return FakeLptSystem::CallStartServiceA(entry, service, numServiceArgs, serviceArgVectors);
  }
};

TEST(LptConnection, StartServiceGetsTheAddressOfTheNullArgumentField) {
  ArgvCapturingSystem sys;
  TLptPortConnection conn(sys);
  ASSERT_NE(sys.Argv, nullptr);
  // Compares addresses, not contents: the pointer must be the connection's own field. The
  // connection is still alive, so reading through the pointer on the next line is valid.
  EXPECT_EQ(sys.Argv, conn.ServiceArgs());
  EXPECT_EQ(*sys.Argv, nullptr);
}

TEST(LptConnection, NtDriverFileMissingLeavesItClosedAndRemovesTheNewRegistration) {
  FakeLptSystem sys;
  // Registration succeeds without the file, but the start returns FALSE. That separates "the
  // service was registered" from "the driver runs".
  sys.DriverFilePresent = false;
  sys.AddPort(0x378);
  auto conn = std::make_unique<TLptPortConnection>(sys);
  EXPECT_THAT(sys.Calls(), ::testing::Contains("StartServiceA(svc1, 0, &null) = FALSE"));
  EXPECT_EQ(sys.Calls().back(), kOpenDevice + " = INVALID");  // second open, then no probe
  EXPECT_FALSE(conn->IsOpen());
  // True although the start call failed: the flag records that a service was there to be started,
  // not that the start worked. The destructor relies on it to remove the registration made above.
  EXPECT_TRUE(conn->ServiceStarted());
  EXPECT_FALSE(conn->Present378());
  // A port does exist at 0x378, so an empty port log proves that the closed connection skipped the
  // probe, not that the probe found nothing.
  EXPECT_TRUE(sys.PortLog().empty());

  sys.ClearCalls();
  conn.reset();
  // No CloseHandle line comes first here, since the second open also failed and there is no device
  // handle to give back.
  EXPECT_THAT(sys.Calls(),
              ElementsAre("OpenSCManagerA(null, null, 0xF003F) = scm2",
                          "OpenServiceA(scm2, \"lptwdmio\", 0xF01FF) = svc2",
                          "DeleteService(svc2) = TRUE", "CloseServiceHandle(svc2) = TRUE",
                          "CloseServiceHandle(scm2) = TRUE", "FreeLibrary(ADVAPI32) = TRUE"));
  EXPECT_FALSE(sys.ServiceRegistered);  // not running, so the registration is gone
}

TEST(LptConnection, NtWithoutAdministratorRightsClosesNothingAndStaysClosed) {
  FakeLptSystem sys;
  sys.Administrator = false;
  auto conn = std::make_unique<TLptPortConnection>(sys);
  EXPECT_THAT(Until(sys.Calls(), "GetProcAddress"),
              ElementsAre("GetVersionExA(148) = TRUE", "SetLastError(0)",
                          kOpenDevice + " = INVALID", "LoadLibraryA(\"ADVAPI32.DLL\") = ADVAPI32"));
  // The three last entries show that a null manager is not passed to CloseServiceHandle or any
  // other service call, and that the second open is tried all the same.
  const std::vector<std::string> tail(sys.Calls().end() - 3, sys.Calls().end());
  EXPECT_THAT(tail, ElementsAre("OpenSCManagerA(null, null, 0xF003F) = null", "SetLastError(0)",
                                kOpenDevice + " = INVALID"));
  EXPECT_FALSE(conn->IsOpen());
  EXPECT_FALSE(conn->ServiceStarted());
  EXPECT_TRUE(conn->DriverPath().empty());
  // 0 is the answer for "no access", yet a register may also hold 0. A caller that must tell the
  // two apart needs the bool from ReadRegisters.
  EXPECT_EQ(conn->ReadRegister(PortCode378, RegStatus), 0);
  EXPECT_FALSE(conn->WriteRegister(PortCode378, RegData, 1));

  sys.ClearCalls();
  conn.reset();
  EXPECT_TRUE(sys.Calls().empty());
  EXPECT_EQ(sys.LibraryLoads(), 1);  // kept loaded: the service was never started
}

// Set-ups that stop before the service manager: the second open still follows.
struct NoManagerCase {
  const char* Name;
  bool AdvapiLoadable;
  // The entry whose lookup fails, or null when no single lookup is to fail, as in the row where
  // the library itself can't be loaded.
  const char* MissingEntry;
};

TEST(LptConnection, LibraryOrAnyEntryMissingSkipsTheServiceSteps) {
  const NoManagerCase cases[] = {
      {"library", false, nullptr},
      {"OpenSCManagerA", true, "OpenSCManagerA"},
      {"CloseServiceHandle", true, "CloseServiceHandle"},
      {"CreateServiceA", true, "CreateServiceA"},
      {"StartServiceA", true, "StartServiceA"},
      {"OpenServiceA", true, "OpenServiceA"},
      {"DeleteService", true, "DeleteService"},
  };
  for (const NoManagerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FakeLptSystem sys;
    sys.AdvapiLoadable = c.AdvapiLoadable;
    if (c.MissingEntry) sys.MissingEntries.insert(c.MissingEntry);
    auto conn = std::make_unique<TLptPortConnection>(sys);
    // One absent entry is enough to skip everything, even DeleteService, which is needed only in
    // the destructor. Without this rule a connection could register a service that it has no means
    // of removing.
    EXPECT_FALSE(AnyStartsWith(sys.Calls(), "OpenSCManagerA"));
    const std::vector<std::string> tail(sys.Calls().end() - 2, sys.Calls().end());
    EXPECT_THAT(tail, ElementsAre("SetLastError(0)", kOpenDevice + " = INVALID"));
    EXPECT_FALSE(conn->IsOpen());
    EXPECT_FALSE(conn->ServiceStarted());
    sys.ClearCalls();
    conn.reset();
    // With no device opened and no service started, destruction makes no call at all, not even
    // FreeLibrary in the rows where the library did load.
    EXPECT_TRUE(sys.Calls().empty());
  }
}

TEST(LptConnection, ServiceNeitherCreatedNorOpenedStartsNothingButClosesTheManager) {
  FakeLptSystem sys;
  sys.ServiceMarkedForDeletion = true;  // creation refused, and nothing left to open
  TLptPortConnection conn(sys);
  // The manager handle was obtained before both service calls failed, so it still has to be
  // closed. The matcher ignores order and extra lines; it only requires that these three calls
  // took place.
  EXPECT_THAT(sys.Calls(), ::testing::IsSupersetOf(
                               {kCreateService + " = null",
                                std::string("OpenServiceA(scm1, \"lptwdmio\", 0xF01FF) = null"),
                                std::string("CloseServiceHandle(scm1) = TRUE")}));
  EXPECT_FALSE(AnyStartsWith(sys.Calls(), "StartServiceA"));
  EXPECT_FALSE(conn.ServiceStarted());
  EXPECT_EQ(sys.OpenServiceHandles(), 0);
}

TEST(LptConnection, FailedVersionQueryNeverUsesPortInstructions) {
  FakeLptSystem sys;
  // The platform number is set to 1 but can't be fetched, and the connection then takes itself to
  // be on NT. Making the library unloadable keeps the device closed, so a wrong choice of family
  // would show up as port instructions.
  sys.VersionQueryFails = true;
  sys.PlatformId = 1;
  sys.AdvapiLoadable = false;
  TLptPortConnection conn(sys);
  EXPECT_TRUE(conn.IsNT());
  EXPECT_FALSE(conn.IsOpen());
  EXPECT_FALSE(AnyStartsWith(sys.Calls(), "Port"));
}

// ---- Register access ----

// A connection on the chosen path, with the log cleared after construction.
struct Rig {
  explicit Rig(bool device) {
    PrepareLptStart(sys, device);
    conn = std::make_unique<TLptPortConnection>(sys);
    // Construction has already run three probes, so both logs are full of their accesses. A test
    // adds its ports after this point, which means the Present flags don't reflect them.
    sys.ClearCalls();
    sys.ClearPortLog();
  }
  // Declared before the connection so that it is destroyed after it: members go in reverse order,
  // and the connection's destructor still calls the fake.
  FakeLptSystem sys;
  std::unique_ptr<TLptPortConnection> conn;
};

TEST(LptConnection, RegisterCodesAddressTheirPortAndIgnoreBitThree) {
  // The high half of a code picks the port: 1 is 0x3BC, 2 is 0x378, and the others listed give
  // 0x278. The low three bits are added to it. 0x8B gives 0x278 + 3 = 0x27B, and 0x2A gives 0x378
  // + 2 = 0x37A. For 0x1F the sum 0x3BC + 7 is 0x3C3, which OR-ing the bits in would miss.
  const struct {
    uint8_t Code;
    uint16_t Address;
  } cases[] = {
      {0x10, 0x3BC}, {0x11, 0x3BD}, {0x12, 0x3BE}, {0x1F, 0x3BC + 7}, {0x18, 0x3BC}, {0x20, 0x378},
      {0x2A, 0x37A}, {0x27, 0x37F}, {0x00, 0x278}, {0x09, 0x279},     {0x30, 0x278}, {0x32, 0x27A},
      {0x45, 0x27D}, {0x8B, 0x27B}, {0xF0, 0x278}, {0xFF, 0x27F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(RegisterCodeAddress(c.Code), c.Address);
    for (bool device : {false, true}) {
      Rig rig(device);
      rig.sys.AddFixed(c.Address, 0x3C);
      TRegisterPair pair{c.Code, 0};
      EXPECT_TRUE(rig.conn->ReadRegisters(&pair, 1));
      EXPECT_EQ(pair.Value, 0x3C);
      // Exactly one access is allowed. Reading a neighbouring register as well would go unnoticed
      // in the value but not in the log.
      EXPECT_THAT(rig.sys.PortLog(), ElementsAre(PortAccess{false, c.Address, 0x3C}));
    }
  }
}

TEST(LptConnection, SeveralPairsGoInOneRequestInListOrder) {
  Rig rig(true);
  // The values after the address are the starting contents of the data, status and control
  // registers, as the reads below show: 0x7F comes from 0x379, and 0xC4 from 0x3BE on the other
  // port.
  rig.sys.AddPort(0x378, 0x00, 0x7F, 0xCC);
  rig.sys.AddPort(0x3BC, 0x00, 0x5F, 0xC4);
  // Code 0x20 appears twice on purpose. The later value must win, so the read-back is 0x66; a list
  // that was sorted or stripped of duplicates would fail.
  TRegisterPair writes[] = {{0x20, 0x11}, {0x22, 0x33}, {0x10, 0x44}, {0x20, 0x66}};
  EXPECT_TRUE(rig.conn->WriteRegisters(writes, 4));
  TRegisterPair reads[] = {{0x21, 0}, {0x20, 0}, {0x12, 0}, {0x10, 0}};
  EXPECT_TRUE(rig.conn->ReadRegisters(reads, 4));
  // Four pairs make one request of 8 bytes, code and value alternating, with the same buffer for
  // input and output. Each request is framed by clearing the last-error code and reading it
  // afterwards.
  EXPECT_THAT(rig.sys.Calls(),
              ElementsAre("SetLastError(0)",
                          "DeviceIoControl(dev1, 0x220060, [20 11 22 33 10 44 20 66], 8, same, 8, "
                          "&0, null) = TRUE",
                          "GetLastError() = 0", "SetLastError(0)",
                          "DeviceIoControl(dev1, 0x220050, [21 00 20 00 12 00 10 00], 8, same, 8, "
                          "&0, null) = TRUE",
                          "GetLastError() = 0"));
  EXPECT_THAT(rig.sys.PortLog(),
              ElementsAre(PortAccess{true, 0x378, 0x11}, PortAccess{true, 0x37A, 0x33},
                          PortAccess{true, 0x3BC, 0x44}, PortAccess{true, 0x378, 0x66},
                          PortAccess{false, 0x379, 0x7F}, PortAccess{false, 0x378, 0x66},
                          PortAccess{false, 0x3BE, 0xC4}, PortAccess{false, 0x3BC, 0x44}));
  EXPECT_EQ(reads[0].Value, 0x7F);
  EXPECT_EQ(reads[1].Value, 0x66);
  EXPECT_EQ(reads[2].Value, 0xC4);
  EXPECT_EQ(reads[3].Value, 0x44);
  EXPECT_EQ(reads[3].Code, 0x10);
}

TEST(LptConnection, DirectPathReadsAndWritesPairsInListOrder) {
  Rig rig(false);
  rig.sys.AddPort(0x278, 0x00, 0x7F, 0xCC);
  // 0x30 and 0x02 both select the port at 0x278, since a high half of 3 or 0 leads there. The
  // control register starts at 0xCC and must read back the 0x04 written here.
  TRegisterPair writes[] = {{0x30, 0x81}, {0x02, 0x04}, {0x30, 0x82}};
  EXPECT_TRUE(rig.conn->WriteRegisters(writes, 3));
  TRegisterPair reads[] = {{0x32, 0}, {0x30, 0}};
  EXPECT_TRUE(rig.conn->ReadRegisters(reads, 2));
  // One instruction per pair and no last-error calls: this path has no request that could fail.
  EXPECT_THAT(rig.sys.Calls(),
              ElementsAre("PortWriteByte(0x278, 0x81)", "PortWriteByte(0x27A, 0x4)",
                          "PortWriteByte(0x278, 0x82)", "PortReadByte(0x27A) = 0x4",
                          "PortReadByte(0x278) = 0x82"));
  EXPECT_EQ(reads[0].Value, 0x04);
  EXPECT_EQ(reads[1].Value, 0x82);
}

// Success on the device path is the thread's last-error code, not the request's result.
class ScriptedRequestSystem : public FakeLptSystem {
 public:
  // The defaults leave requests as the base class answers them, so construction succeeds and its
  // probes run normally. The test changes both fields only afterwards.
  bool Returns = true;
  uint32_t ErrorAfter = 0;
  bool DeviceIoControl(platform::Handle device, uint32_t code, const void* in, uint32_t inSize,
                       void* out, uint32_t outSize, uint32_t* bytes, void* ov) override {
    // The real fake runs first, so the registers are still accessed; only the reported outcome is
    // replaced. An ErrorAfter of 0 leaves whatever code the base call left behind.
    FakeLptSystem::DeviceIoControl(device, code, in, inSize, out, outSize, bytes, ov);
    if (ErrorAfter != 0) FakeLptSystem::SetLastError(ErrorAfter);
    return Returns;
  }
};

TEST(LptConnection, DeviceRequestSuccessIsReadFromTheLastErrorCode) {
  // The two middle rows decide it: a FALSE result with code 0 counts as success, and a TRUE result
  // with code 31 counts as failure.
  const struct {
    bool Returns;
    uint32_t ErrorAfter;
    bool Expected;
  } cases[] = {{true, 0, true}, {false, 0, true}, {true, 31, false}, {false, 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Returns << " " << c.ErrorAfter);
    ScriptedRequestSystem sys;
    PrepareLptStart(sys, true);
    TLptPortConnection conn(sys);
    sys.Returns = c.Returns;
    sys.ErrorAfter = c.ErrorAfter;
    // In the rows with ErrorAfter 0, nothing else would overwrite 1234. If the connection didn't
    // clear the code before its request, the first write would be reported as failed.
    sys.FakeLptSystem::SetLastError(1234);  // a stale code from before is cleared first
    TRegisterPair pair{0x20, 0x12};
    EXPECT_EQ(conn.WriteRegisters(&pair, 1), c.Expected);
    EXPECT_EQ(conn.ReadRegisters(&pair, 1), c.Expected);
    EXPECT_EQ(conn.WriteRegister(PortCode378, RegData, 7), c.Expected);
  }
}

TEST(LptConnection, FailedRequestMakesSingleReadReturnZero) {
  Rig rig(true);
  rig.sys.AddPort(0x378, 0x99);
  rig.sys.DeviceRequestsFail = true;
  TRegisterPair pair{0x20, 0x77};
  EXPECT_FALSE(rig.conn->ReadRegisters(&pair, 1));
  EXPECT_EQ(pair.Value, 0x77);  // the driver did not fill it
  // The single read returns 0 instead of the 0x99 in the register, while the list version above
  // leaves the caller's value alone. The two forms report a failure differently.
  EXPECT_EQ(rig.conn->ReadRegister(PortCode378, RegData), 0);
  EXPECT_FALSE(rig.conn->WriteRegister(PortCode378, RegData, 0x01));
  EXPECT_EQ(rig.sys.Peek(0x378), 0x99);
}

TEST(LptConnection, ClosedConnectionTouchesNothing) {
  FakeLptSystem sys;
  // Without the right to open the service manager the device never opens, which is the shortest
  // way to a closed connection on NT.
  sys.Administrator = false;
  TLptPortConnection conn(sys);
  sys.ClearCalls();
  TRegisterPair pairs[] = {{0x20, 0x55}, {0x21, 0x66}};
  EXPECT_FALSE(conn.ReadRegisters(pairs, 2));
  EXPECT_FALSE(conn.WriteRegisters(pairs, 2));
  EXPECT_EQ(pairs[0].Value, 0x55);
  EXPECT_EQ(pairs[1].Value, 0x66);
  EXPECT_EQ(conn.ReadRegister(PortCode278, RegControl), 0);
  EXPECT_FALSE(conn.WriteRegister(PortCode278, RegData, 0xFF));
  EXPECT_FALSE(conn.ProbePort(PortCode278));
  EXPECT_TRUE(sys.Calls().empty());
}

TEST(LptConnection, EmptyListSucceedsWithoutARequest) {
  for (bool device : {false, true}) {
    Rig rig(device);
    // With a count of 0 the pointer isn't used, so null is accepted. The result is true on both
    // paths because no pair failed.
    EXPECT_TRUE(rig.conn->ReadRegisters(nullptr, 0));
    EXPECT_TRUE(rig.conn->WriteRegisters(nullptr, 0));
    EXPECT_TRUE(rig.sys.Calls().empty());
  }
}

// ---- The probe ----

struct ProbeCase {
  // Data and FixedData both describe 0x378, so a row sets at most one of them. The registers are
  // ints because -1 has to lie outside the byte range.
  const char* Name;
  // Registers of the port at 0x378; -1 leaves the address floating (reads 0xFF).
  int Data;       // latching data register with this start value
  int FixedData;  // or a data register that always reads this
  int Control;    // fixed control register
  int Status;     // fixed status register
  bool Present;
};

TEST(LptConnection, ProbeTellsPortsFromFloatingAddresses) {
  // A data register that returns all test values settles it. Otherwise control or status must read
  // something other than 0x00 and 0xFF: 0xC4 or 0x78 in either one is enough, while 0x00 with 0xFF
  // isn't, whichever way round.
  const ProbeCase cases[] = {
      {"absent, all 0xFF", -1, -1, -1, -1, false},
      {"standard port", 0x00, -1, 0xCC, 0x7F, true},
      {"data stuck at 0, control answers", -1, 0x00, 0xC4, 0xFF, true},
      {"data stuck at 0xFF, status answers", -1, 0xFF, 0xFF, 0x78, true},
      {"data stuck, control and status 0x00/0xFF", -1, 0x55, 0x00, 0xFF, false},
      {"data stuck, control and status 0xFF/0x00", -1, 0xAA, 0xFF, 0x00, false},
  };
  for (const ProbeCase& c : cases) {
    for (bool device : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Name << (device ? " (device)" : " (direct)"));
      Rig rig(device);
      if (c.Data >= 0) rig.sys.AddLatch(0x378, static_cast<uint8_t>(c.Data));
      if (c.FixedData >= 0) rig.sys.AddFixed(0x378, static_cast<uint8_t>(c.FixedData));
      if (c.Status >= 0) rig.sys.AddFixed(0x379, static_cast<uint8_t>(c.Status));
      if (c.Control >= 0) rig.sys.AddFixed(0x37A, static_cast<uint8_t>(c.Control));
      EXPECT_EQ(rig.conn->ProbePort(PortCode378), c.Present);
      // Three test values and the restoring write, whatever the outcome. An early exit at the
      // first mismatch would leave a test value in the register.
      EXPECT_EQ(WritesTo(rig.sys.PortLog(), 0x378).size(), 4u);
    }
  }
}

TEST(LptConnection, ProbeMakesAllFourWritesAndSkipsReadBacksAfterAMismatch) {
  // The device path is chosen because it turns every access into one request, which the last check
  // counts.
  Rig rig(true);
  rig.sys.AddFixed(0x378, 0x00);  // reads back 0x00, then fails at 0x55
  rig.sys.AddFixed(0x37A, 0xFF);
  rig.sys.AddFixed(0x379, 0x00);
  EXPECT_FALSE(rig.conn->ProbePort(PortCode378));
  // Nine accesses, since the read-back of 0xAA is dropped. A register that failed only at 0xAA
  // would need all ten: the save, three writes with three read-backs, the restore, then control
  // and status.
  EXPECT_THAT(rig.sys.PortLog(),
              ElementsAre(PortAccess{false, 0x378, 0x00},  // saved
                          PortAccess{true, 0x378, 0x00}, PortAccess{false, 0x378, 0x00},
                          PortAccess{true, 0x378, 0x55}, PortAccess{false, 0x378, 0x00},
                          PortAccess{true, 0x378, 0xAA},  // no read-back any more
                          PortAccess{true, 0x378, 0x00},  // earlier value restored
                          PortAccess{false, 0x37A, 0xFF}, PortAccess{false, 0x379, 0x00}));
  // One request per access on the device path: ten at most.
  EXPECT_EQ(std::count_if(rig.sys.Calls().begin(), rig.sys.Calls().end(),
                          [](const std::string& c) { return c.rfind("DeviceIoControl", 0) == 0; }),
            9);
}

TEST(LptConnection, PresentPortStopsAfterTheDataRegister) {
  Rig rig(false);
  rig.sys.AddPort(0x3BC, 0x42);
  EXPECT_TRUE(rig.conn->ProbePort(PortCode3BC));
  EXPECT_THAT(WritesTo(rig.sys.PortLog(), 0x3BC), ElementsAre(0x00, 0x55, 0xAA, 0x42));
  // One read saves the old value and three check the test values. Control and status aren't read
  // once the data register has answered.
  EXPECT_EQ(ReadsOf(rig.sys.PortLog(), 0x3BC), 4);
  EXPECT_EQ(ReadsOf(rig.sys.PortLog(), 0x3BD) + ReadsOf(rig.sys.PortLog(), 0x3BE), 0);
  EXPECT_EQ(rig.sys.Peek(0x3BC), 0x42);
}

TEST(LptConnection, ConstructionProbesTheThreePortsInOrderAndRestoresTheirData) {
  for (bool device : {false, true}) {
    SCOPED_TRACE(device);
    // Built by hand and not with Rig, because the ports must exist before construction and the
    // logs of the construction are what is checked.
    FakeLptSystem sys;
    PrepareLptStart(sys, device);
    sys.AddPort(0x3BC, 0x11);
    sys.AddPort(0x378, 0x5A);
    // 0x278: nothing there.
    TLptPortConnection conn(sys);
    EXPECT_TRUE(conn.Present3BC());
    EXPECT_TRUE(conn.Present378());
    EXPECT_FALSE(conn.Present278());
    EXPECT_THAT(WritesTo(sys.PortLog(), 0x3BC), ElementsAre(0x00, 0x55, 0xAA, 0x11));
    EXPECT_THAT(WritesTo(sys.PortLog(), 0x378), ElementsAre(0x00, 0x55, 0xAA, 0x5A));
    // The last write is 0xFF because the saving read of a floating address returned that. The
    // restore is done for absent ports as well.
    EXPECT_THAT(WritesTo(sys.PortLog(), 0x278), ElementsAre(0x00, 0x55, 0xAA, 0xFF));
    std::vector<uint16_t> order;
    for (const PortAccess& a : sys.PortLog()) {
      // Maps a register to its port by testing the highest base first: 0x37A is below 0x3BC but
      // not below 0x378, so it counts as 0x378.
      const uint16_t base = a.Address >= 0x3BC ? 0x3BC : a.Address >= 0x378 ? 0x378 : 0x278;
      // Adds a base only when it differs from the previous one. Three entries therefore also prove
      // that no port was revisited after the next had begun.
      if (order.empty() || order.back() != base) order.push_back(base);
    }
    EXPECT_THAT(order, ElementsAre(0x3BC, 0x378, 0x278));
    EXPECT_EQ(sys.Peek(0x3BC), 0x11);
    EXPECT_EQ(sys.Peek(0x378), 0x5A);
  }
}

}  // namespace
}  // namespace companion
