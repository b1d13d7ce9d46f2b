// The packer run in process, as its command line would run it, and the
// temporary folder each packer test works in.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pack/pack_commands.h"

struct PackRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline PackRun Pack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  PackRun run;
  run.status = RunPack(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A folder under the temporary one for the running test: PREFIX, the process
// and the test's name, whose "/" (a parameterised test's) becomes "-" so that
// removing the folder leaves nothing behind.
inline std::filesystem::path TestFolder(const std::string& prefix) {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + name);
}
