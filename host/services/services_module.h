#pragma once
// The pieces of the services module (see host/runner/services.h).
#include <memory>

#include "services.h"

namespace kivrel::host {

std::unique_ptr<HttpServer> MakeLibraryHttpServer();

}  // namespace kivrel::host
