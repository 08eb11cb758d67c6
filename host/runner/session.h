#pragma once
// How the Linux hosts drive the plug-in in time. A session is the plug-in after Init, on its
// virtual millisecond clock; the drivers decide when frames go to Render and how far the clock
// (and with it the window's timers) runs.
//
// At every millisecond t a frame that is due goes to Render first, then the timers due at t run
// (in their creation order: Timer1, Timer2, Timer3), like a player that calls Render and then
// dispatches the window's messages. Frame k is due at t = k x frameMs.
#include <atomic>
#include <cstdint>
#include <vector>

#include "pulse_audio.h"
#include "spectrum_analyzer.h"

namespace kivrel::host {

class PluginSession {
 public:
  virtual ~PluginSession() = default;
  // The module's Render with this frame in its spectrum data.
  virtual void Render(const StreamFrame& frame) = 0;
  // Runs the virtual clock on to `ms` (every timer due up to and including it fires).
  virtual void RunUntil(uint64_t ms) = 0;
  virtual uint64_t Now() const = 0;
};

// Deterministic: frame 0 at t = 0, then t = 1 .. frames x frameMs. Nothing when there are no
// frames.
void RunVirtualClock(PluginSession& session, const std::vector<StreamFrame>& frames, int frameMs);

// Follows the listener: the clock runs to what `clock` says has been heard, frames rendered as
// they fall due, until every frame has been heard and its slice played out, `stop` is set or the
// playback fails (the run then ends where the listener is, not at the end of the audio).
// Sleeps a millisecond at a time in between.
//
// `offsetMs` moves the lamps against the sound: the clock runs to what has been heard minus the
// offset, so a positive offset shows each moment later (the run then ends that much after the
// audio), and a negative one earlier: the frames of a file are all there, so the engine may look
// ahead (set-ups whose lamps answer late: relays, network outputs).
void RunRealTime(PluginSession& session, AudioClock& clock, const std::vector<StreamFrame>& frames,
                 int frameMs, const std::atomic<bool>& stop, int offsetMs = 0);

// No audio: a silent frame goes to Render every frameMs of real time, and the clock follows real
// time until `stop` is set, so the timers (engine, running fires, display) run as with music.
void RunSilence(PluginSession& session, int frameMs, const std::atomic<bool>& stop);

// Live input: every new captured frame goes to Render at once, or `delayMs` later (live sound
// cannot be looked ahead of, so the offset of a live run only delays); the clock follows real
// time until `stop` is set (or capture fails: false then).
bool RunLive(PluginSession& session, PulseCapture& capture, const std::atomic<bool>& stop,
             int delayMs = 0);

}  // namespace kivrel::host
