// The launcher that begins a standalone program file. It is linked statically
// and runs on any x86-64 Linux: it checks the runtime its file carries against
// the runtime's hash, unpacks it once into the user's cache, and starts the
// player through the runtime's own dynamic loader and libraries, telling it the
// program file it was started as. Nothing is run or unpacked unverified.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/self_path.h"
#include "tools/standalone/runtime_cache.h"
#include "tools/standalone/runtime_section.h"
#include "tools/standalone/sha256.h"

namespace {

constexpr int kExitBroken = 125;  // the program file cannot be run
constexpr const char* kLoaderPath = "/lib/ld-linux-x86-64.so.2";

struct Mapping {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  ~Mapping() {
    if (bytes != nullptr) ::munmap(const_cast<std::uint8_t*>(bytes), size);
  }
};

[[noreturn]] void Refuse(const std::string& program, const std::string& why) {
  std::cerr << "ploxa: " << program << ": " << why << ". Nothing was started.\n";
  std::exit(kExitBroken);
}

// The runtime's bytes in the mapped program file, once its hash matches.
std::span<const std::uint8_t> VerifiedRuntime(const Mapping& file, const std::string& program, std::string* name) {
  const std::span<const std::uint8_t> bytes(file.bytes, file.size);
  std::string why;
  const std::optional<std::uint64_t> bundleStart =
      standalone::BundleStart(bytes.size(), bytes.last(std::min(bytes.size(), standalone::kBundleTrailerSize)), &why);
  if (!bundleStart) Refuse(program, why);
  if (*bundleStart < standalone::kSectionTrailerSize) Refuse(program, "it carries no runtime");
  const std::uint64_t trailerOffset = *bundleStart - standalone::kSectionTrailerSize;
  const std::optional<standalone::RuntimeSection> section = standalone::ReadSectionTrailer(
      trailerOffset, bytes.subspan(trailerOffset, standalone::kSectionTrailerSize), &why);
  if (!section) Refuse(program, why);
  const std::span<const std::uint8_t> runtime = bytes.subspan(section->offset, section->size);
  if (Sha256Of(runtime) != section->hash) {
    Refuse(program, "its runtime is damaged (its bytes do not match its hash); copy or build the quiz again");
  }
  *name = "runtime-" + HexOf(section->hash);
  return runtime;
}

void SetEnvironment(const std::string& runtime, const std::string& cache, const std::string& name,
                    const std::string& program) {
  ::setenv("PLOXA_PROGRAM_FILE", program.c_str(), 1);
  ::setenv("QT_PLUGIN_PATH", (runtime + "/plugins").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM_PLUGIN_PATH", (runtime + "/plugins/platforms").c_str(), 1);
  // The runtime carries the X11 platform only; Wayland desktops run it through XWayland.
  const bool platformChosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
  ::setenv("QT_QPA_PLATFORM", "xcb", 0);
  ::setenv("FONTCONFIG_FILE", (runtime + "/fonts/fonts.conf").c_str(), 1);
  ::unsetenv("FONTCONFIG_PATH");
  ::unsetenv("FONTCONFIG_SYSROOT");
  // GStreamer's plugins are the runtime's only; their registry is kept in the
  // cache, and is made in-process, without a scanner program that the host's
  // dynamic loader would have to start.
  for (const char* variable : {"GST_PLUGIN_SYSTEM_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH"}) {
    ::setenv(variable, (runtime + "/gstreamer").c_str(), 1);
  }
  for (const char* variable : {"GST_PLUGIN_PATH_1_0", "GST_PLUGIN_PATH", "GST_PLUGIN_SCANNER_1_0", "GST_PLUGIN_SCANNER"}) {
    ::unsetenv(variable);
  }
  for (const char* variable : {"GST_REGISTRY_1_0", "GST_REGISTRY"}) {
    ::setenv(variable, (cache + "/" + name + ".gst-registry").c_str(), 1);
  }
  ::setenv("GST_REGISTRY_FORK", "no", 1);
  // What the player takes out again for the programs it starts (a browser
  // for the quiz's link): those are the desktop's, not the runtime's.
  std::string names =
      "PLOXA_PROGRAM_FILE:QT_PLUGIN_PATH:QT_QPA_PLATFORM_PLUGIN_PATH:FONTCONFIG_FILE:"
      "GST_PLUGIN_SYSTEM_PATH_1_0:GST_PLUGIN_SYSTEM_PATH:GST_REGISTRY_1_0:GST_REGISTRY:GST_REGISTRY_FORK";
  if (!platformChosen) names += ":QT_QPA_PLATFORM";
  ::setenv("PLOXA_RUNTIME_VARIABLES", names.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = RunningProgramPath();
  if (program.empty()) Refuse(argc > 0 ? argv[0] : "ploxa", "cannot find its own file");
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    Refuse(program, std::string("cannot read its own file: ") + std::strerror(errno));
  }
  Mapping file;
  file.size = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) Refuse(program, std::string("cannot map its own file: ") + std::strerror(errno));
  file.bytes = static_cast<const std::uint8_t*>(mapped);

  std::string name;
  const std::span<const std::uint8_t> runtime = VerifiedRuntime(file, program, &name);
  std::string why;
  const std::string cache = standalone::CacheFolderPath(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"), &why);
  if (cache.empty()) Refuse(program, why);
  const int cacheFd = standalone::OpenCacheFolder(cache, &why);
  if (cacheFd < 0 || !standalone::EnsureRuntime(cacheFd, name, runtime, &why)) Refuse(program, why);
  ::close(cacheFd);

  const std::string folder = cache + "/" + name;
  SetEnvironment(folder, cache, name, program);
  const std::string loader = folder + kLoaderPath;
  const std::string libraries = folder + "/lib";
  const std::string player = folder + "/ploxa";
  std::vector<const char*> arguments = {loader.c_str(), "--library-path", libraries.c_str(),
                                        "--argv0",      argc > 0 ? argv[0] : program.c_str(), player.c_str()};
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  arguments.push_back(nullptr);
  ::execv(loader.c_str(), const_cast<char* const*>(arguments.data()));
  Refuse(program, "cannot start the player through " + loader + ": " + std::strerror(errno));
}
