#pragma once
// What the sound server offers: its capture sources (for `listen --source`) and its outputs
// (for `play --sink`), with the defaults; and the message that says how to get a sound server
// when there is none.
#include <string>
#include <vector>

namespace kivrel::host {

struct SoundDevice {
  std::string Name;         // what --source / --sink take
  std::string Description;  // the server's human-readable name
  bool Monitor = false;     // a source that captures what an output plays
};

struct SoundDevices {
  std::string Server;  // e.g. "pulseaudio 16.1" or "PulseAudio (on PipeWire 1.0.5)"
  std::vector<SoundDevice> Sources, Sinks;
  std::string DefaultSource, DefaultSink;
};

// Asks the sound server (PulseAudio, or PipeWire's PulseAudio service); false with a message
// when none answers within a few seconds.
bool ListSoundDevices(SoundDevices* devices, std::string* error);

// "no sound server is running (...): start one with ..." for the error text `cause`.
std::string NoSoundServerHint(const std::string& cause);

// The listing as `kivrel sources` prints it.
std::string FormatSoundDevices(const SoundDevices& devices);

}  // namespace kivrel::host
