/*
 * Reads a spectrum stream whole into frames, and writes frames to a file or to standard output.
 * The reader learns the size of a regular file beforehand and reads it straight into the frames;
 * standard input, pipes and the like go through a byte buffer and are checked once their end is
 * reached. The writer goes through Open, Write and Close, with `open_` telling whether a stream is
 * under way; whatever Close has not committed is dropped by Discard.
 */
#include "spectrum_stream.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace kivrel::host {

bool CheckSpectrumStreamSize(uint64_t size, const std::string& what, std::string* error) {
  // 3000 bytes are refused as 2 frames and 696 bytes left over; 0 bytes pass as a stream without
  // frames.
  if (size % FrameBytes == 0) return true;
  *error = what + ": not a spectrum stream: its size, " + std::to_string(size) +
           " bytes, is not a whole number of " + std::to_string(FrameBytes) + "-byte frames (" +
           std::to_string(size / FrameBytes) + " frames and " + std::to_string(size % FrameBytes) +
           " bytes left over)";
  return false;
}

bool ReadSpectrumStream(const std::filesystem::path& path, std::vector<StreamFrame>* frames,
                        std::string* error) {
  frames->clear();
  std::string bytes;
  const std::string name = path.string();
  if (name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      *error = "standard input: read error";
      return false;
    }
  } else {
    std::error_code ec;
    // Opening a folder for reading can succeed on Linux and fail only at the first read, so it is
    // told apart beforehand. The error_code forms report trouble without throwing.
    if (std::filesystem::is_directory(path, ec)) {
      *error = name + ": is a folder, not a spectrum stream";
      return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      *error = name + ": cannot be opened: " + std::strerror(errno);
      return false;
    }
    // A regular file is checked by its size before anything is read, and read straight into
    // the frames.
    const uint64_t size =
        std::filesystem::is_regular_file(path, ec) ? std::filesystem::file_size(path, ec) : 0;
    // Pipes and devices have no size to go by; they fall through to the buffered read below.
    if (!ec && std::filesystem::is_regular_file(path, ec)) {
      if (!CheckSpectrumStreamSize(size, name, error)) return false;
      frames->resize(size / FrameBytes);
      // Frames are plain byte arrays lying one after another in the vector, so one read fills them
      // all.
      in.read(reinterpret_cast<char*>(frames->data()), static_cast<std::streamsize>(size));
      // A file that shrank after its size was taken comes up short here.
      if (static_cast<uint64_t>(in.gcount()) != size) {
        frames->clear();
        *error = name + ": read error (the file changed while it was read?)";
        return false;
      }
      return true;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      *error = name + ": read error";
      return false;
    }
  }
  if (!CheckSpectrumStreamSize(bytes.size(), name == "-" ? "standard input" : name, error))
    return false;
  frames->resize(bytes.size() / FrameBytes);
  if (!bytes.empty()) std::memcpy(frames->data(), bytes.data(), bytes.size());
  return true;
}

SpectrumStreamWriter::~SpectrumStreamWriter() { Discard(); }

bool SpectrumStreamWriter::Open(const std::filesystem::path& path, std::string* error) {
  // Opening again drops a stream that was not closed.
  Discard();
  name_ = path.string();
  isStdout_ = name_ == "-";
  if (!isStdout_ && !file_.Begin(path, 0666, error)) return false;
  open_ = true;
  return true;
}

bool SpectrumStreamWriter::Write(const std::vector<StreamFrame>& frames, std::string* error) {
  if (frames.empty()) return true;
  if (!open_) {
    *error = name_ + ": write error: the stream is not open";
    return false;
  }
  if (!isStdout_) return file_.Write(frames.data(), frames.size() * FrameBytes, error);
  // The item size is a frame, so fwrite returns whole frames and is compared with their number,
  // not with bytes.
  if (std::fwrite(frames.data(), FrameBytes, frames.size(), stdout) != frames.size()) {
    *error = "standard output: write error: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool SpectrumStreamWriter::Close(std::string* error) {
  if (!open_) return true;
  // Cleared whatever the outcome, so a second Close does nothing.
  open_ = false;
  if (!isStdout_) return file_.Commit(error);
  if (std::fflush(stdout) != 0) {
    *error = "standard output: write error: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

void SpectrumStreamWriter::Discard() {
  // What went to standard output cannot be taken back, so it is flushed rather than dropped.
  if (open_ && isStdout_) std::fflush(stdout);
  open_ = false;
  file_.Discard();
}

}  // namespace kivrel::host
