#pragma once
// The spectrum stream file: raw frames of FrameBytes (1152) bytes each, channel 0's 576 bins
// then channel 1's, one frame per Render, no header. A file whose size is not a whole number of
// frames is refused rather than read with a torn last frame.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "file_replacement.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {

// True when `size` bytes are a whole number of frames; otherwise false with a message naming
// `what` (usually the path) and the stray bytes.
bool CheckSpectrumStreamSize(uint64_t size, const std::string& what, std::string* error);

// Reads a whole stream ("-" = standard input). False with a message when the file cannot be read
// or its size is not a multiple of FrameBytes; `frames` is then left empty.
bool ReadSpectrumStream(const std::filesystem::path& path, std::vector<StreamFrame>* frames,
                        std::string* error);

// Writes frames to a file ("-" = standard output). A file is written beside its path and takes
// the path's place only at Close (see FileReplacement), so an existing stream or any other file
// of that name stays as it was until the new stream is complete.
class SpectrumStreamWriter {
 public:
  SpectrumStreamWriter() = default;
  ~SpectrumStreamWriter();  // a writer never closed discards what it wrote
  SpectrumStreamWriter(const SpectrumStreamWriter&) = delete;
  SpectrumStreamWriter& operator=(const SpectrumStreamWriter&) = delete;

  bool Open(const std::filesystem::path& path, std::string* error);
  bool Write(const std::vector<StreamFrame>& frames, std::string* error);
  // Flushes and puts the file in place; false when anything failed to reach the file.
  bool Close(std::string* error);
  // Drops what was written; a file at the path stays as it was.
  void Discard();

 private:
  bool isStdout_ = false;
  bool open_ = false;
  std::string name_;
  FileReplacement file_;
};

}  // namespace kivrel::host
