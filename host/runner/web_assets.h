#pragma once
// The settings page's files, built into the program (no file is ever read to serve a request).
#include <string_view>

namespace kivrel::host {

struct WebAsset {
  std::string_view Path;  // as requested: "/", "/page.js", ...
  std::string_view ContentType;
  std::string_view Body;
};

// The asset at exactly this path; null for any other.
const WebAsset* FindWebAsset(std::string_view path);

}  // namespace kivrel::host
