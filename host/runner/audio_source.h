#pragma once
// Stereo 44.1 kHz audio in blocks, from a file or from memory (the demo clip).
#include <memory>
#include <string>
#include <vector>

#include "audio_file.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Appends about `frames` frames (interleaved stereo, 44.1 kHz) to `out`; false once the audio
  // has ended (whatever was appended still counts) or failed (Error() then says why).
  virtual bool Read(std::size_t frames, std::vector<float>& out) = 0;
  virtual std::string Error() const { return {}; }
};

class FileAudioSource : public AudioSource {
 public:
  static std::unique_ptr<FileAudioSource> Open(const std::string& path, std::string* error);
  bool Read(std::size_t frames, std::vector<float>& out) override;
  std::string Error() const override { return reader_->Error(); }
  double DurationSeconds() const { return reader_->DurationSeconds(); }

 private:
  std::unique_ptr<AudioFileReader> reader_;
};

class MemoryAudioSource : public AudioSource {
 public:
  explicit MemoryAudioSource(const std::vector<float>* samples) : samples_(samples) {}
  bool Read(std::size_t frames, std::vector<float>& out) override;

 private:
  const std::vector<float>* samples_;
  std::size_t pos_ = 0;  // in frames
};

// Every frame of the source through a SpectrumFramer.
bool FramesOf(AudioSource& source, int frameMs, std::vector<StreamFrame>* frames,
              std::string* error);

}  // namespace kivrel::host
