// The GPIO output through a recording fake of the chip's side, and the real chip side against
// the kernel's GPIO simulator where this machine has it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "output_gpio.h"
#include "outputs.h"

namespace kivrel::host {
namespace {

namespace fs = std::filesystem;
using Values = std::array<int, 8>;

// Stands in for the chip side and logs each call as one string, so a test can compare the whole
// order of calls with a single vector. GpioOutput owns the object after the move; a raw pointer
// kept by a test is good only while that GpioOutput lives.
class RecordingLines : public GpioLines {
 public:
  bool Request(const std::string& chip, const std::array<unsigned, 8>& offsets, bool activeLow,
               std::string* error) override {
    std::lock_guard<std::mutex> lock(mutex);
    Calls.push_back("request " + chip + (activeLow ? " active-low" : " active-high"));
    Offsets = offsets;
    // The call is logged before the outcome is decided, so a refused request still counts. On
    // success *error is left untouched.
    if (!RequestError.empty()) *error = RequestError;
    return RequestError.empty();
  }
  bool Set(const Values& values, std::string* error) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Index 0 is written first and belongs to the byte's top bit: 0x40 is logged as "set
    // 01000000".
    std::string s = "set ";
    for (int v : values) s += std::to_string(v);
    Calls.push_back(s);
    if (FailSets) *error = "gpio: cannot set the lines: No such device";
    return !FailSets;
  }
  void Release() override {
    std::lock_guard<std::mutex> lock(mutex);
    Calls.push_back("release");
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return Calls;
  }
  // Waits until `n` calls have been recorded.
  bool WaitFor(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Snapshot().size() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Counts afresh, so a call recorded just as the deadline passes is still accepted.
    return Snapshot().size() >= n;
  }

  std::mutex mutex;
  std::vector<std::string> Calls;
  std::array<unsigned, 8> Offsets{};
  // Empty means the request succeeds; any other text refuses it and becomes the reported error.
  std::string RequestError;
  bool FailSets = false;
};

OutputSpec Spec(const std::string& text) {
  OutputSpec spec;
  std::string error;
  // EXPECT, not ASSERT, because gtest's fatal checks only work in functions returning void. A bad
  // spec therefore fails the test but still returns.
  EXPECT_TRUE(ParseOutputSpec(text, &spec, &error)) << error;
  return spec;
}

TEST(GpioOutput, SetsTheLinesOnChangeAndReleasesThemOffAtTheEnd) {
  auto lines = std::make_unique<RecordingLines>();
  // Taken before the move, which leaves `lines` empty.
  RecordingLines* fake = lines.get();
  GpioOutput out(std::move(lines), nullptr);
  std::string error;
  ASSERT_TRUE(out.Open(Spec("gpio:gpiochip0,17,18,27,22,23,24,25,4,active-low"), &error));
  EXPECT_EQ(fake->Offsets, (std::array<unsigned, 8>{17, 18, 27, 22, 23, 24, 25, 4}));
  out.WriteByte(0x378, 0x81);
  // The request and the first set make two. Waiting here lets 0x81 reach the lines before another
  // byte can replace it.
  ASSERT_TRUE(fake->WaitFor(2));
  out.WriteByte(0x378, 0x81);  // the next tick, unchanged
  out.WriteByte(0x378, 0x40);
  ASSERT_TRUE(fake->WaitFor(3));
  out.BeginQuit();
  out.WriteByte(0x378, 0xFF);
  ASSERT_TRUE(out.Close(&error)) << error;
  // The polarity goes into the request and not into the values, so 0x81 is logged as 10000001 even
  // though the spec is active-low. The repeated 0x81 leaves no entry, and the 0xFF written after
  // BeginQuit shows up as all lines off.
  EXPECT_EQ(fake->Snapshot(),
            (std::vector<std::string>{"request gpiochip0 active-low", "set 10000001",
                                      "set 01000000", "set 00000000", "release"}));
}

TEST(GpioOutput, ALostChipEndsTheRunAndTheLinesAreStillReleased) {
  auto lines = std::make_unique<RecordingLines>();
  RecordingLines* fake = lines.get();
  // Declared before `out`, whose callback holds a reference to it, so it is destroyed later.
  std::atomic<bool> stop{false};
  GpioOutput out(std::move(lines), [&] { stop = true; });
  std::string error;
  ASSERT_TRUE(out.Open(Spec("gpio:1,0,1,2,3,4,5,6,7"), &error));
  fake->FailSets = true;
  out.WriteByte(0x378, 0x01);
  ASSERT_TRUE(fake->WaitFor(2));
  // The fake records the failed set before returning it, so the callback may still be on its way
  // when WaitFor succeeds; hence this second wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!stop && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(stop);
  out.WriteByte(0x378, 0x02);  // after the failure: ignored, no crash
  EXPECT_FALSE(out.Close(&error));
  EXPECT_NE(error.find("No such device"), std::string::npos) << error;
  EXPECT_EQ(fake->Snapshot().back(), "release");
}

TEST(GpioOutput, ARefusedRequestIsReportedAsIs) {
  auto lines = std::make_unique<RecordingLines>();
  lines->RequestError = "gpio: cannot request the lines: Device or resource busy (line 4 ...)";
  GpioOutput out(std::move(lines), nullptr);
  std::string error;
  EXPECT_FALSE(out.Open(Spec("gpio:0,0,1,2,3,4,5,6,7"), &error));
  EXPECT_NE(error.find("line 4"), std::string::npos);
  EXPECT_TRUE(out.Close(&error)) << "nothing was opened";
}

TEST(GpioOutput, AMissingChipSaysWhatToDo) {
  std::string error;
  auto lines = MakeChipLines();
  EXPECT_FALSE(lines->Request("no-such-gpiochip", {0, 1, 2, 3, 4, 5, 6, 7}, false, &error));
  EXPECT_NE(error.find("cannot open chip 'no-such-gpiochip'"), std::string::npos) << error;
  EXPECT_NE(error.find("/dev/gpiochip"), std::string::npos) << error;
}

// The kernel's GPIO simulator: a chip made through configfs, whose lines' driven values are
// readable in sysfs.
class SimulatedChip {
 public:
  // A constructor cannot skip a test, so a failure is kept as text in why_ for the test to check.
  SimulatedChip() {
    const fs::path root = "/sys/kernel/config/gpio-sim";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
      why_ = "the kernel's GPIO simulator is not available here (no " + root.string() +
             "; it needs CONFIG_GPIO_SIM, configfs and root)";
      // dir_ is still empty here, which tells the destructor that there is nothing to remove.
      return;
    }
    // The process id keeps simultaneous runs from sharing a directory.
    dir_ = root / ("kivrel-test-" + std::to_string(getpid()));
    fs::create_directory(dir_, ec);
    fs::create_directory(dir_ / "bank0", ec);
    // The number of lines must be set before "live" brings the chip up. `ec` holds only the second
    // call's result, but bank0 cannot be made if its parent is missing.
    if (ec || !Write(dir_ / "bank0" / "num_lines", "8") || !Write(dir_ / "live", "1")) {
      why_ = "the GPIO simulator did not make a chip: " + ec.message();
      return;
    }
    // The kernel picks both names, so they are read once the chip is live.
    chip_ = Read(dir_ / "bank0" / "chip_name");
    device_ = Read(dir_ / "dev_name");
    if (chip_.empty() || device_.empty()) why_ = "the GPIO simulator's chip has no name";
  }
  ~SimulatedChip() {
    if (dir_.empty()) return;
    // The chip is taken down first, then the directories go from the inside out. configfs removes
    // its own attribute files with them.
    Write(dir_ / "live", "0");
    std::error_code ec;
    fs::remove(dir_ / "bank0", ec);
    fs::remove(dir_, ec);
  }
  const std::string& Unavailable() const { return why_; }
  const std::string& Chip() const { return chip_; }
  // The level the line is driven to, 0 or 1.
  int Level(int offset) const {
    const std::string v = Read(fs::path("/sys/devices/platform") / device_ / chip_ /
                               ("sim_gpio" + std::to_string(offset)) / "value");
    // -1 means the value could not be read; it equals neither level, so a comparison with 0 or 1
    // fails.
    return v.empty() ? -1 : v[0] - '0';
  }

 private:
  static bool Write(const fs::path& p, const std::string& v) {
    std::ofstream f(p);
    f << v;
    // The stream is buffered, so a refusal by the kernel may only show once close() flushes it.
    f.close();
    return !f.fail();
  }
  static std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::string s;
    std::getline(f, s);
    return s;
  }
  fs::path dir_;
  std::string chip_, device_, why_;
};

TEST(GpioOutput, DrivesTheKernelsSimulatedChip) {
  SimulatedChip sim;
  if (!sim.Unavailable().empty()) GTEST_SKIP() << sim.Unavailable();
  GpioOutput out(MakeChipLines(), nullptr);
  std::string error;
  ASSERT_TRUE(out.Open(Spec("gpio:" + sim.Chip() + ",7,6,5,4,3,2,1,0,active-low"), &error))
      << error;
  for (int line = 0; line < 8; ++line) EXPECT_EQ(sim.Level(line), 1) << "off = high";
  out.WriteByte(0x378, 0x80);  // lamp 1 = line 7
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (sim.Level(7) != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(sim.Level(7), 0) << "on = low";
  EXPECT_EQ(sim.Level(0), 1);
  ASSERT_TRUE(out.Close(&error)) << error;
  EXPECT_EQ(sim.Level(7), 1) << "released off";
}

}  // namespace
}  // namespace kivrel::host
