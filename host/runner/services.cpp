#include "services.h"

#include <dlfcn.h>

#include <mutex>

namespace kivrel::host {

const Services* LoadServices(std::string* error) {
  static std::once_flag once;
  static const Services* services = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    // Found beside the program in its build tree and in the program's library folder once
    // installed: both are on the program's own search path.
    void* module = dlopen(ServicesModule, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      failure = std::string("cannot load the program's module ") + ServicesModule + " (" +
                (why != nullptr ? why : "not found") + "); reinstall kivrel";
      return;
    }
    using Entry = const Services* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, ServicesEntry));
    const Services* found = entry != nullptr ? entry() : nullptr;
    if (found == nullptr || found->Layout != ServicesLayout || found->Size != sizeof(Services)) {
      failure = std::string("the module ") + ServicesModule +
                " is from another build of kivrel; reinstall kivrel";
      return;  // left loaded: unloading a library that may have started threads is not safe
    }
    services = found;
  });
  if (services == nullptr && error != nullptr) *error = failure;
  return services;
}

}  // namespace kivrel::host
