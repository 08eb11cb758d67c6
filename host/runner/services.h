#pragma once
// The libraries only some commands use (the sound server's client, GPIO lines, the HTTP server
// of the settings page) live in a module of the program's own, `kivrel-services.so`, loaded the
// first time a command needs one of them. Every other command (analyze, simulate, settings...)
// then starts without loading them and all that they load in turn (TLS, compression, D-Bus, X11).
// The module hands out the libraries' functions in tables; the program calls through them.
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>
#include <gpiod.h>

#include <cstddef>
#include <memory>
#include <string>

#include "http_server.h"

namespace kivrel::host {

struct PulseCalls {
  decltype(&::pa_simple_new) SimpleNew;
  decltype(&::pa_simple_free) SimpleFree;
  decltype(&::pa_simple_write) SimpleWrite;
  decltype(&::pa_simple_read) SimpleRead;
  decltype(&::pa_simple_drain) SimpleDrain;
  decltype(&::pa_simple_flush) SimpleFlush;
  decltype(&::pa_simple_get_latency) SimpleGetLatency;
  decltype(&::pa_strerror) StrError;
  decltype(&::pa_usec_to_bytes) UsecToBytes;
  decltype(&::pa_mainloop_new) MainloopNew;
  decltype(&::pa_mainloop_free) MainloopFree;
  decltype(&::pa_mainloop_get_api) MainloopGetApi;
  decltype(&::pa_mainloop_prepare) MainloopPrepare;
  decltype(&::pa_mainloop_poll) MainloopPoll;
  decltype(&::pa_mainloop_dispatch) MainloopDispatch;
  decltype(&::pa_proplist_new) ProplistNew;
  decltype(&::pa_proplist_free) ProplistFree;
  decltype(&::pa_proplist_sets) ProplistSets;
  decltype(&::pa_context_new_with_proplist) ContextNewWithProplist;
  decltype(&::pa_context_connect) ContextConnect;
  decltype(&::pa_context_disconnect) ContextDisconnect;
  decltype(&::pa_context_unref) ContextUnref;
  decltype(&::pa_context_get_state) ContextGetState;
  decltype(&::pa_context_errno) ContextErrno;
  decltype(&::pa_context_get_server_info) ContextGetServerInfo;
  decltype(&::pa_context_get_source_info_list) ContextGetSourceInfoList;
  decltype(&::pa_context_get_sink_info_list) ContextGetSinkInfoList;
  decltype(&::pa_operation_unref) OperationUnref;
};

struct GpioCalls {
  decltype(&::gpiod_chip_open_lookup) ChipOpenLookup;
  decltype(&::gpiod_chip_close) ChipClose;
  decltype(&::gpiod_chip_num_lines) ChipNumLines;
  decltype(&::gpiod_chip_get_lines) ChipGetLines;
  decltype(&::gpiod_line_request_bulk_output_flags) LineRequestBulkOutputFlags;
  decltype(&::gpiod_line_is_used) LineIsUsed;
  decltype(&::gpiod_line_consumer) LineConsumer;
  decltype(&::gpiod_line_set_value_bulk) LineSetValueBulk;
  decltype(&::gpiod_line_release_bulk) LineReleaseBulk;
};

struct Services {
  // Changes whenever this layout does: a module left from another build is refused.
  int Layout;
  std::size_t Size;  // sizeof(Services) where the module was built
  PulseCalls Pulse;
  GpioCalls Gpio;
  std::unique_ptr<HttpServer> (*MakeHttpServer)();
};

inline constexpr int ServicesLayout = 1;
inline constexpr const char* ServicesModule = "kivrel-services.so";
inline constexpr const char* ServicesEntry = "KivrelServices";

// The module's tables, loaded on the first call (from any thread); null with `*error` saying
// what is missing when the module cannot be loaded.
const Services* LoadServices(std::string* error);

}  // namespace kivrel::host
