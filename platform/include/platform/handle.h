#pragma once
// An OS object handle as the portable code sees it: wide enough for a Win32 HANDLE and for a
// POSIX file descriptor, with the Win32 "invalid" value (all bits set) as the empty handle.
#include <cstdint>

namespace platform {

using Handle = std::uintptr_t;
inline constexpr Handle InvalidHandle = ~Handle{0};

}  // namespace platform
