// The services module's entry: the tables of the libraries it links.
#include "services_module.h"

namespace kivrel::host {

namespace {

// Gathers the addresses of PulseAudio and libgpiod functions and an HTTP server factory into one
// constant table, which a single exported function hands out by pointer. A caller reaches the
// libraries through the table's entries. The initializers go by position, so each must stand where
// its struct declares the member: pa_simple_drain and pa_simple_flush have the same signature, and
// swapping them would still compile.
const Services TheServices{
    ServicesLayout,
    sizeof(Services),
    PulseCalls{
        &::pa_simple_new,
        &::pa_simple_free,
        &::pa_simple_write,
        &::pa_simple_read,
        &::pa_simple_drain,
        &::pa_simple_flush,
        &::pa_simple_get_latency,
        &::pa_strerror,
        &::pa_usec_to_bytes,
        &::pa_mainloop_new,
        &::pa_mainloop_free,
        &::pa_mainloop_get_api,
        &::pa_mainloop_prepare,
        &::pa_mainloop_poll,
        &::pa_mainloop_dispatch,
        &::pa_proplist_new,
        &::pa_proplist_free,
        &::pa_proplist_sets,
        &::pa_context_new_with_proplist,
        &::pa_context_connect,
        &::pa_context_disconnect,
        &::pa_context_unref,
        &::pa_context_get_state,
        &::pa_context_errno,
        &::pa_context_get_server_info,
        &::pa_context_get_source_info_list,
        &::pa_context_get_sink_info_list,
        &::pa_operation_unref,
    },
    GpioCalls{
        &::gpiod_chip_open_lookup,
        &::gpiod_chip_close,
        &::gpiod_chip_num_lines,
        &::gpiod_chip_get_lines,
        &::gpiod_line_request_bulk_output_flags,
        &::gpiod_line_is_used,
        &::gpiod_line_consumer,
        &::gpiod_line_set_value_bulk,
        &::gpiod_line_release_bulk,
    },
    &MakeLibraryHttpServer,
};

}  // namespace

}  // namespace kivrel::host

// C linkage keeps the name unmangled for a lookup by name. The table lives inside this module, so
// the pointer holds only while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const kivrel::host::Services* KivrelServices() {
  return &kivrel::host::TheServices;
}
