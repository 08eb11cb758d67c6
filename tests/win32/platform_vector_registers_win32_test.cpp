// The SSE2 decision on Windows: the system's own feature query decides, a system without the
// query (or one that says no) gets the plain loops, and the DLL's engine follows the answer.
#include <windows.h>

#include <gtest/gtest.h>

#include "bin_kernels.h"
#include "platform/vector_registers.h"
#include "platform/win32/vector_registers.h"

namespace {

using platform::win32::FeatureQuery;
using platform::win32::KeepsSse2Registers;

BOOL WINAPI SaysNo(DWORD) { return FALSE; }
BOOL WINAPI SaysYesToAll(DWORD) { return TRUE; }
BOOL WINAPI SaysYesOnlyToSse2(DWORD feature) {
  return feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE ? TRUE : FALSE;
}
BOOL WINAPI SaysYesToAllButSse2(DWORD feature) {
  return feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE ? FALSE : TRUE;
}

TEST(VectorRegisters, OnlyTheSystemsYesToSse2LetsTheKernelsRun) {
  const struct {
    const char* System;
    FeatureQuery Query;
    bool Expected;
  } cases[] = {
      {"without the query (Windows 95)", nullptr, false},
      {"that knows no such feature (NT 4)", SaysNo, false},
      {"that saves the SSE registers but has no SSE2", SaysYesToAllButSse2, false},
      {"that says yes to SSE2", SaysYesOnlyToSse2, true},
      {"that says yes to everything", SaysYesToAll, true},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepsSse2Registers(c.Query), c.Expected) << c.System;
}

TEST(VectorRegisters, TheEngineFollowsThisSystemsAnswer) {
  // Wine has the query and answers for the processor it runs on.
  const FeatureQuery query = platform::win32::SystemFeatureQuery();
  ASSERT_NE(query, nullptr);
  EXPECT_EQ(platform::SystemKeepsSseRegisters(), query(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE);
  EXPECT_EQ(kivrel::engine_detail::VectorKernelsUsable(), platform::SystemKeepsSseRegisters());
}

}  // namespace
