// ploxa-runtime-archive FOLDER OUTPUT: packs a runtime's staged files into
// the compressed runtime archive the packer puts into standalone program files.
#include <iostream>

#include "tools/standalone/runtime_archive.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: ploxa-runtime-archive FOLDER OUTPUT\n";
    return 2;
  }
  std::string error;
  if (!standalone::PackArchive(argv[1], argv[2], &error)) {
    std::cerr << "ploxa-runtime-archive: " << error << '\n';
    return 1;
  }
  return 0;
}
