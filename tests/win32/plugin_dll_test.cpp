// Loads the real plug-in DLL from the build tree the way the media player does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "vis_module.h"

namespace {

// Loads the built DLL afresh for each test, finds its one entry point by name and walks from the
// header to module 0, checking the fields and the exported name a player relies on.
std::string DllPath() { return std::string(KIVREL_BINARY_DIR) + "/plugin/vis_Kivrel.dll"; }

class PluginDll : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = LoadLibraryA(DllPath().c_str());
    ASSERT_NE(lib_, nullptr) << "LoadLibrary " << DllPath() << " error " << GetLastError();
  }
  void TearDown() override {
    // TearDown runs even when the ASSERT in SetUp failed, and then there is no library to free.
    if (lib_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(lib_));
    }
  }
  HMODULE lib_ = nullptr;
};

TEST_F(PluginDll, HeaderAndModuleZero) {
  auto getHeader = reinterpret_cast<VisGetHeaderProc>(
      reinterpret_cast<void*>(GetProcAddress(lib_, "winampVisGetHeader")));
  ASSERT_NE(getHeader, nullptr);
  VisHeader* header = getHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->version, 0x120);
  EXPECT_STREQ(header->description, "vis_Kivrel v1.2 by TORVAN-DQS");
  // Repeated calls must hand out the same header, not a new one.
  EXPECT_EQ(getHeader(), header);

  VisModule* module = header->getModule(0);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->latencyMs, 25);
  EXPECT_EQ(module->delayMs, 5);
  EXPECT_EQ(module->spectrumNch, 2);
  EXPECT_EQ(module->waveformNch, 0);
  EXPECT_EQ(module->userData, nullptr);
  EXPECT_STREQ(module->description, "vis_Kivrel v1.2 by TORVAN-DQS");
  // Equal text, but each structure has its own copy.
  EXPECT_NE(static_cast<const void*>(module->description),
            static_cast<const void*>(header->description));
  // Null tells the player that there are no more modules.
  EXPECT_EQ(header->getModule(1), nullptr);
}

TEST_F(PluginDll, NoOtherNamesExported) {
  // GetProcAddress matches names exactly, so the decorated cdecl and stdcall spellings must not be
  // found.
  EXPECT_EQ(GetProcAddress(lib_, "_winampVisGetHeader"), nullptr);
  EXPECT_EQ(GetProcAddress(lib_, "winampVisGetHeader@0"), nullptr);
}

}  // namespace
