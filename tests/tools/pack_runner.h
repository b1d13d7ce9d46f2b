// The packer run in process, as its command line would run it.
#pragma once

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
