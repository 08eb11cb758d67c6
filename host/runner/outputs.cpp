#include "outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/dev_port_output.h"
#include "platform/posix/ppdev_port_output.h"

namespace kivrel::host {

namespace {

bool LocaleIsUtf8() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v != nullptr && *v != '\0') {
      std::string s(v);
      std::transform(s.begin(), s.end(), s.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
    }
  }
  return false;
}

constexpr int BarWidth = 25;

}  // namespace

TerminalOutput::TerminalOutput(const EngineState* state, std::FILE* out,
                               std::chrono::milliseconds minInterval)
    : state_(state), out_(out), minInterval_(minInterval), utf8_(LocaleIsUtf8()) {}

TerminalOutput::~TerminalOutput() { Finish(); }

std::string TerminalOutput::Line(uint8_t portByte) const {
  const uint8_t lamps =
      state_ != nullptr && state_->EffectInversion ? uint8_t(~portByte) : portByte;
  std::string line = "  ";
  for (int k = 1; k <= LampCount; ++k) {
    const bool lit = (lamps >> (8 - k)) & 1;
    line += utf8_ ? (lit ? "\u25CF" : "\u00B7") : (lit ? "O" : ".");
    line += ' ';
  }
  int level = 0;
  if (state_ != nullptr) {
    int32_t loudest = 0;
    for (int32_t a : state_->Amplitude) loudest = std::max(loudest, a);
    level = std::clamp(loudest, 0, FullScale) * BarWidth / FullScale;
  }
  line += " [";
  for (int i = 0; i < BarWidth; ++i) line += i < level ? (utf8_ ? "\u2588" : "#") : " ";
  char hex[16];
  std::snprintf(hex, sizeof hex, "]  0x%02X", portByte);
  line += hex;
  return line;
}

void TerminalOutput::WriteByte(uint16_t, uint8_t value) {
  last_ = value;
  any_ = true;
  finished_ = false;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < minInterval_) return;
  lastDraw_ = now;
  std::fprintf(out_, "\r%s", Line(value).c_str());
  std::fflush(out_);
}

void TerminalOutput::Finish() {
  if (!any_ || finished_) return;
  std::fprintf(out_, "\r%s\n", Line(last_).c_str());
  std::fflush(out_);
  finished_ = true;
}

BytesOutput::~BytesOutput() {
  std::string ignored;
  Close(&ignored);
}

bool BytesOutput::Open(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    file_ = stdout;
    isStdout_ = true;
    return true;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    *error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

void BytesOutput::WriteByte(uint16_t, uint8_t value) {
  if (file_ == nullptr) return;
  if (std::fputc(value, file_) == EOF) failed_ = true;
  if (live_) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFlush_ >= std::chrono::milliseconds(10)) {
      if (std::fflush(file_) != 0) failed_ = true;
      lastFlush_ = now;
    }
  }
}

bool BytesOutput::Close(std::string* error) {
  if (file_ == nullptr) return !failed_;
  bool ok = std::fflush(file_) == 0 && !failed_;
  if (!isStdout_) ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) *error = (isStdout_ ? std::string("standard output") : path_) + ": write error";
  return ok;
}

void FanoutOutput::Add(std::unique_ptr<platform::PortOutput> output) {
  outputs_.push_back(std::move(output));
}

void FanoutOutput::WriteByte(uint16_t address, uint8_t value) {
  for (auto& o : outputs_) o->WriteByte(address, value);
}

bool FanoutOutput::Close(std::string* error) {
  bool ok = true;
  auto note = [&](const std::string& message) {
    if (ok && !message.empty()) {
      *error = message;
      ok = false;
    }
  };
  for (auto& o : outputs_) {
    if (auto* t = dynamic_cast<TerminalOutput*>(o.get())) t->Finish();
    if (auto* b = dynamic_cast<BytesOutput*>(o.get())) {
      std::string e;
      if (!b->Close(&e)) note(e);
    }
    if (auto* p = dynamic_cast<platform::posix::PpdevPortOutput*>(o.get())) {
      note(p->WriteError());
      p->Close();
    }
    if (auto* d = dynamic_cast<platform::posix::DevPortOutput*>(o.get())) {
      note(d->WriteError());
      d->Close();
    }
  }
  return ok;
}

std::unique_ptr<FanoutOutput> OpenOutputs(const std::vector<OutputSpec>& specs,
                                          const EngineState* state, std::string* error) {
  auto fanout = std::make_unique<FanoutOutput>();
  std::vector<OutputSpec> wanted = specs;
  if (wanted.empty()) wanted.push_back(OutputSpec{});
  for (const OutputSpec& spec : wanted) {
    switch (spec.Type) {
      case OutputSpec::Kind::Terminal:
        fanout->Add(std::make_unique<TerminalOutput>(state, stdout));
        break;
      case OutputSpec::Kind::Bytes: {
        auto b = std::make_unique<BytesOutput>(/*live=*/true);
        if (!b->Open(spec.Path, error)) return nullptr;
        fanout->Add(std::move(b));
        break;
      }
      case OutputSpec::Kind::Ppdev: {
        auto p = std::make_unique<platform::posix::PpdevPortOutput>();
        if (!p->Open(spec.Path, error)) return nullptr;
        fanout->Add(std::move(p));
        break;
      }
      case OutputSpec::Kind::IoPort: {
        auto d = std::make_unique<platform::posix::DevPortOutput>();
        if (!d->Open(error)) return nullptr;
        fanout->Add(std::move(d));
        break;
      }
    }
  }
  return fanout;
}

}  // namespace kivrel::host
