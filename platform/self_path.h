// The path of the running program's own file, as the kernel names it
// (/proc/self/exe), whatever its length; empty when it cannot be read.
// Header-only and standard library with POSIX, so that the static launcher
// of standalone program files uses it too.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

inline std::string RunningProgramPath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}
