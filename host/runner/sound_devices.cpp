/*
 * Asks a PulseAudio-protocol server for its name, its defaults, its sources and its sinks, and
 * lays the answer out as text. ListSoundDevices drives a main loop of its own: once the context is
 * ready it sends three queries together and keeps turning the loop until they are answered or the
 * deadline passes. The callbacks run inside the loop's dispatch step, on the calling thread, so
 * the Query they share needs no lock. Each finished query lowers its Pending count, and zero means
 * that the listing is complete.
 */
#include "sound_devices.h"

#include <chrono>

#include "services.h"

namespace kivrel::host {

namespace {

// Handed to the callbacks as `userdata`. It lives on the stack of ListSoundDevices, which lets go
// of the context before it returns.
struct Query {
  SoundDevices* Devices;
  int Pending = 0;
  bool Failed = false;
};

void OnServer(pa_context*, const pa_server_info* info, void* userdata) {
  auto* q = static_cast<Query*>(userdata);
  if (info != nullptr) {
    q->Devices->Server = std::string(info->server_name ? info->server_name : "?") + " " +
                         (info->server_version ? info->server_version : "");
    q->Devices->DefaultSource = info->default_source_name ? info->default_source_name : "";
    q->Devices->DefaultSink = info->default_sink_name ? info->default_sink_name : "";
  }
  --q->Pending;
}

// Called once for each source with `eol` 0, then once more with a nonzero `eol` and no source.
// Only that last call lowers Pending, so a list counts as one answer however long it is.
void OnSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* q = static_cast<Query*>(userdata);
  if (eol != 0) {
    --q->Pending;
    return;
  }
  if (info == nullptr) return;
  // A source that is no monitor carries PA_INVALID_INDEX instead of a sink's index.
  q->Devices->Sources.push_back({info->name ? info->name : "",
                                 info->description ? info->description : "",
                                 info->monitor_of_sink != PA_INVALID_INDEX});
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
  auto* q = static_cast<Query*>(userdata);
  if (eol != 0) {
    --q->Pending;
    return;
  }
  if (info == nullptr) return;
  q->Devices->Sinks.push_back(
      {info->name ? info->name : "", info->description ? info->description : "", false});
}

}  // namespace

std::string NoSoundServerHint(const std::string& cause) {
  return "no sound server answers (" + cause +
         "): start one with 'pulseaudio --start', or on a PipeWire system "
         "'systemctl --user start pipewire-pulse'";
}

bool ListSoundDevices(SoundDevices* devices, std::string* error) {
  *devices = SoundDevices{};
  const Services* services = LoadServices(error);
  if (services == nullptr) return false;
  const PulseCalls& pa = services->Pulse;
  pa_mainloop* loop = pa.MainloopNew();
  if (loop == nullptr) {
    *error = "cannot start the sound server client";
    return false;
  }
  pa_proplist* props = pa.ProplistNew();
  pa.ProplistSets(props, PA_PROP_APPLICATION_NAME, "kivrel");
  pa_context* context = pa.ContextNewWithProplist(pa.MainloopGetApi(loop), "kivrel", props);
  pa.ProplistFree(props);
  Query query{devices};
  bool ok = false;
  // One limit for connecting and answering together. The steady clock keeps it at five seconds
  // even when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // NOAUTOSPAWN keeps the client library from starting a server itself, so a missing one is
  // reported with the hint.
  if (context != nullptr &&
      pa.ContextConnect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    bool asked = false;
    while (std::chrono::steady_clock::now() < deadline) {
      const pa_context_state_t state = pa.ContextGetState(context);
      if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) break;
      if (state == PA_CONTEXT_READY && !asked) {
        // The context stays ready on later turns of the loop; without this flag the queries would
        // be sent again each time.
        asked = true;
        query.Pending = 3;
        // Unref gives up only our handle; the query itself goes on and still calls back.
        pa.OperationUnref(pa.ContextGetServerInfo(context, OnServer, &query));
        pa.OperationUnref(pa.ContextGetSourceInfoList(context, OnSource, &query));
        pa.OperationUnref(pa.ContextGetSinkInfoList(context, OnSink, &query));
      }
      if (asked && query.Pending == 0) {
        ok = true;
        break;
      }
      // The timeout is in microseconds, so a silent server holds the loop for at most 100 ms
      // before the deadline is looked at again.
      if (pa.MainloopPrepare(loop, 100 * 1000) >= 0) {
        pa.MainloopPoll(loop);
        pa.MainloopDispatch(loop);
      }
    }
    // A count above zero means that queries went out and were not all answered; otherwise the
    // context's own error tells the cause.
    if (!ok)
      *error = NoSoundServerHint(query.Pending > 0 ? "no answer"
                                                   : pa.StrError(pa.ContextErrno(context)));
    pa.ContextDisconnect(context);
  } else {
    *error = NoSoundServerHint(context ? pa.StrError(pa.ContextErrno(context))
                                       : "cannot create a client");
  }
  // The context uses the loop's API, so it is released before the loop is freed.
  if (context != nullptr) pa.ContextUnref(context);
  pa.MainloopFree(loop);
  return ok;
}

std::string FormatSoundDevices(const SoundDevices& d) {
  std::string out =
      "Sound server: " + d.Server + "\n\nCapture sources (kivrel listen --source NAME):\n";
  auto list = [&](const std::vector<SoundDevice>& devices, const std::string& def) {
    if (devices.empty()) out += "  (none)\n";
    for (const SoundDevice& s : devices) {
      out += (s.Name == def ? "* " : "  ") + s.Name;
      if (!s.Description.empty()) out += "  (" + s.Description + ")";
      if (s.Monitor) out += "  [what an output plays]";
      out += "\n";
    }
  };
  list(d.Sources, d.DefaultSource);
  out += "\nOutputs (kivrel play --sink NAME):\n";
  list(d.Sinks, d.DefaultSink);
  out +=
      "\n* = the default. listen without --source captures the monitor of the default output,\n"
      "that is what the system plays.\n";
  return out;
}

}  // namespace kivrel::host
