// The spectrum stream reader on any file: a stream of whole frames reads back byte for byte,
// anything else (a torn last frame) is refused with a message and no frames.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "spectrum_stream.h"

namespace {

// One file per fuzzing process, in a folder of its own.
const std::filesystem::path& StreamPath() {
  static const std::filesystem::path path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "kivrel-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
    return std::filesystem::path(folder) / "input.spec";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kivrel::host;
  {
    std::ofstream out(StreamPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<StreamFrame> frames(3);  // a reader must not keep what was there
  std::string error;
  const bool ok = ReadSpectrumStream(StreamPath(), &frames, &error);
  FUZZ_CHECK(ok == (size % FrameBytes == 0));
  if (!ok) {
    FUZZ_CHECK(frames.empty());
    FUZZ_CHECK(error.find(StreamPath().string()) != std::string::npos);
    return 0;
  }
  FUZZ_CHECK(frames.size() == size / FrameBytes);
  for (std::size_t k = 0; k < frames.size(); ++k)
    FUZZ_CHECK(std::memcmp(frames[k].data(), data + k * FrameBytes, FrameBytes) == 0);
  return 0;
}
