#pragma once
// The spectrum stream file: raw frames of FrameBytes (1152) bytes each, channel 0's 576 bins
// then channel 1's, one frame per Render, no header. A file whose size is not a whole number of
// frames is refused rather than read with a torn last frame.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "spectrum_analyzer.h"

namespace kivrel::host {

// True when `size` bytes are a whole number of frames; otherwise false with a message naming
// `what` (usually the path) and the stray bytes.
bool CheckSpectrumStreamSize(uint64_t size, const std::string& what, std::string* error);

// Reads a whole stream ("-" = standard input). False with a message when the file cannot be read
// or its size is not a multiple of FrameBytes; `frames` is then left empty.
bool ReadSpectrumStream(const std::filesystem::path& path, std::vector<StreamFrame>* frames,
                        std::string* error);

// Writes frames to a file ("-" = standard output) through a large buffer.
class SpectrumStreamWriter {
 public:
  SpectrumStreamWriter() = default;
  ~SpectrumStreamWriter();
  SpectrumStreamWriter(const SpectrumStreamWriter&) = delete;
  SpectrumStreamWriter& operator=(const SpectrumStreamWriter&) = delete;

  bool Open(const std::filesystem::path& path, std::string* error);
  bool Write(const std::vector<StreamFrame>& frames, std::string* error);
  // Flushes and closes; false when anything failed to reach the file.
  bool Close(std::string* error);

 private:
  std::FILE* file_ = nullptr;
  bool isStdout_ = false;
  std::string name_;
  std::vector<char> buffer_;
};

}  // namespace kivrel::host
