#pragma once
// The file a path finally names once its symbolic links are followed, so that a program saving
// through a link replaces the file the link points to and keeps the link.
#include <filesystem>

namespace platform {

// `path` with every symbolic link of its last component followed (relative links taken from
// the link's folder), also when the final target does not exist yet; `path` itself when it is
// no link or the links loop.
std::filesystem::path LinkTarget(const std::filesystem::path& path);

}  // namespace platform
