// The companion's Windows backends against the real system functions under Wine: the INI file
// through the private-profile functions (and our own text implementation giving the same
// answers for the same file), and the port connection's service set-up through entry points
// fetched from ADVAPI32.
#include <windows.h>
#include <winsvc.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fakes/ini_file_text.h"
#include "lptio.h"
#include "platform/win32/ini_file.h"
#include "platform/win32/lpt_system.h"

namespace {

std::string TempFile(const char* name) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* const kSample =
    "[Pos]\r\n"
    "Left=191\r\n"
    "  top  =   -40   \r\n"
    "; Right=5\r\n"
    "Quoted=\"  12 \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "Left=999\r\n"
    "[ uroven ]\r\n"
    "U1=300\r\n"
    "[Fon]\r\n"
    "F9=1\r\n";

TEST(CompanionIni, TextImplementationReadsAsTheSystemDoes) {
  const std::string path = TempFile("kivrel_ini_semantics.ini");
  WriteBytes(path, kSample);
  platform::win32::Win32IniFileSystem system;
  platform::IniFileTextSystem text;
  auto a = system.Open(path);
  auto b = text.Open(path);
  const struct {
    const char* Section;
    const char* Key;
    const char* Expected;
  } cases[] = {
      {"Pos", "Left", "191"},    {"POS", "LEFT", "191"},     {"pos", "Top", "-40"},
      {"Pos", "Right", "dflt"},  {"Pos", "Quoted", "  12 "}, {"Pos", "Single", "x"},
      {"Pos", "Empty", ""},      {"Uroven", "U1", "300"},    {"fon", "f9", "1"},
      {"Missing", "U1", "dflt"}, {"Fon", "F10", "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    EXPECT_EQ(a->ReadString(c.Section, c.Key, "dflt"), c.Expected);
    EXPECT_EQ(b->ReadString(c.Section, c.Key, "dflt"), c.Expected);
  }
  DeleteFileA(path.c_str());
}

TEST(CompanionIni, SystemWritesCreateReplaceAndFailAsExpected) {
  const std::string path = TempFile("kivrel_ini_write.ini");
  DeleteFileA(path.c_str());
  platform::win32::Win32IniFileSystem system;
  auto ini = system.Open(path);
  EXPECT_TRUE(ini->WriteString("Pos", "Top", "113"));
  EXPECT_TRUE(ini->WriteString("Pos", "Left", "191"));
  EXPECT_TRUE(ini->WriteString("pos", "TOP", "-7"));
  EXPECT_EQ(ini->ReadString("Pos", "Top", ""), "-7");
  EXPECT_EQ(ini->ReadString("Pos", "Left", ""), "191");
  // A line break would smuggle a section into the file: refused, nothing changes.
  const std::string before = ReadBytes(path);
  EXPECT_FALSE(ini->WriteString("Pos", "Top", "1\r\n[Evil]"));
  EXPECT_EQ(ReadBytes(path), before);
  DeleteFileA(path.c_str());

  auto missing = system.Open("C:\\kivrel-no-such-folder\\Setup.ini");
  EXPECT_FALSE(missing->WriteString("Pos", "Top", "1"));
  EXPECT_EQ(GetFileAttributesA("C:\\kivrel-no-such-folder"), INVALID_FILE_ATTRIBUTES);
}

// The real service functions, reached through the entry points the connection fetched. The
// driver file is not there, so the start fails and the connection stays closed; the destructor
// then removes the registration.
TEST(CompanionLpt, ServiceSetUpRunsThroughTheFetchedEntryPoints) {
  ASSERT_EQ(GetFileAttributesA(companion::DriverFilePath), INVALID_FILE_ATTRIBUTES)
      << "no driver may be installed for this test";
  platform::win32::Win32LptSystem system;
  {
    companion::TLptPortConnection connection(system);
    EXPECT_TRUE(connection.IsNT());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.DeviceHandle(), platform::InvalidHandle);
    EXPECT_NE(connection.AdvapiLib(), 0u);
    EXPECT_TRUE(connection.ServiceStarted());
    EXPECT_EQ(connection.DriverPath(), companion::DriverFilePath);
    EXPECT_FALSE(connection.Present378());
    EXPECT_EQ(connection.ReadRegister(companion::PortCode378, companion::RegStatus), 0);

    // The registration is there, with the fixed driver path.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE service = OpenServiceA(manager, "lptwdmio", SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    alignas(QUERY_SERVICE_CONFIGA) char buffer[8192];
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer);
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceConfigA(service, config, sizeof buffer, &needed));
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_KERNEL_DRIVER));
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_EQ(config->dwErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    EXPECT_NE(std::string(config->lpBinaryPathName).find("LPTWDMIO.SYS"), std::string::npos)
        << config->lpBinaryPathName;
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  SC_HANDLE service = OpenServiceA(manager, "lptwdmio", SERVICE_QUERY_STATUS);
  EXPECT_EQ(service, nullptr) << "the registration should be gone";
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
}

}  // namespace
