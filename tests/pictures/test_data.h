// The public test files in tests/data, whose folder CMake gives every test as
// PLOXA_TEST_DATA_DIR. A test that needs one checks it with Present() first,
// so that a missing file fails the test by name instead of reading as empty.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace testdata {

inline std::filesystem::path Path(const std::filesystem::path& relative) {
  const char* dir = std::getenv("PLOXA_TEST_DATA_DIR");
  return std::filesystem::path(dir != nullptr ? dir : "") / relative;
}

inline ::testing::AssertionResult Present(const std::filesystem::path& path) {
  if (std::filesystem::exists(path)) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "missing test file " << path;
  if (std::getenv("PLOXA_TEST_DATA_DIR") == nullptr) failure << " (PLOXA_TEST_DATA_DIR is not set: run the test through ctest)";
  return failure;
}

}  // namespace testdata
