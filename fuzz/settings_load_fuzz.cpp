// The plug-in's settings load from a hostile registry: any of its values missing, of another
// kind, of any size or number, then Init, engine ticks on any spectrum, and Quit. Beyond what
// the sanitizers catch, a load must be stable: a second Init and Quit on what the first run
// saved saves the same again, so no setting drifts from run to run; and no port write goes below
// 0x100.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fakes/memory_registry.h"
#include "fakes/recording_port_output.h"
#include "fuzz_check.h"
#include "plugin_host.h"

namespace {

constexpr std::string_view Key = "KivrelByTorvan";

// The values the plug-in reads and writes.
constexpr std::array<const char*, 26> Names = {"Config",
                                               "Duration",
                                               "Kivrel",
                                               "RL",
                                               "CE",
                                               "Sens",
                                               "DownLimit",
                                               "UseAuto",
                                               "Auto",
                                               "Level",
                                               "Save",
                                               "EffectLevel",
                                               "EffectCMU",
                                               "EffectStreamy",
                                               "EffectInversion",
                                               "CMU",
                                               "Freq",
                                               "SensCMU",
                                               "Steps",
                                               "Interval",
                                               "Speed",
                                               "Job1",
                                               "RunningFires",
                                               "Graphics",
                                               "Timer",
                                               "Data"};

bool SameValues(const std::vector<platform::fake::StoredValue>& a,
                const std::vector<platform::fake::StoredValue>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Name != b[i].Name || a[i].Kind != b[i].Kind || a[i].Bytes != b[i].Bytes) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  platform::fake::MemoryRegistry registry;
  if (in.ConsumeBool()) registry.AddKey(Key);
  const int records = in.ConsumeIntegralInRange(0, 40);
  for (int r = 0; r < records && in.remaining_bytes() > 0; ++r) {
    const std::size_t which = in.ConsumeIntegralInRange<std::size_t>(0, Names.size());
    const std::string name =
        which < Names.size() ? std::string(Names[which]) : in.ConsumeRandomLengthString(16);
    switch (in.ConsumeIntegralInRange(0, 4)) {
      case 0: registry.SetDword(Key, name, in.ConsumeIntegral<uint32_t>()); break;
      case 1: {
        // Extreme numbers are what hand edits and broken tools leave.
        static constexpr uint32_t edges[] = {
            0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x80000001, 0x7FFFFFFE, 0xFFFF, 0x10000};
        registry.SetDword(Key, name, edges[in.ConsumeIntegralInRange<std::size_t>(0, 8)]);
        break;
      }
      case 2:
        registry.SetBinary(Key, name, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 2400)));
        break;
      case 3:
        registry.SetOther(Key, name, in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 16)));
        break;
      default: registry.RemoveValue(Key, name); break;
    }
  }

  platform::fake::RecordingPortOutput port;
  {
    kivrel::host::LinuxPluginHost host(registry, port);
    host.Init();
    const int frames = in.ConsumeIntegralInRange(0, 12);
    for (int f = 0; f < frames; ++f) {
      kivrel::host::StreamFrame frame{};
      const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(frame.size());
      std::copy(bytes.begin(), bytes.end(), frame.begin());
      host.Render(frame);
      host.RunUntil(host.Now() + static_cast<uint64_t>(in.ConsumeIntegralInRange(1, 60)));
    }
    host.Quit();
  }
  // The system board's devices below 0x100 are never written, whatever "Data" holds.
  for (const platform::fake::PortWrite& w : port.Writes()) FUZZ_CHECK(w.Address >= 0x100);
  const std::vector<platform::fake::StoredValue> saved = registry.Values(Key);
  {
    kivrel::host::LinuxPluginHost host(registry, port);
    host.Init();
    host.Quit();
  }
  FUZZ_CHECK(SameValues(registry.Values(Key), saved));
  return 0;
}
