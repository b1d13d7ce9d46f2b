// FindResourceA and friends over the bundle at the end of the program file.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_image.h"
#include "platform/resource_bundle.h"
#include "platform/self_path.h"
#include "platform/win_resources.h"

namespace {

// One record per resource found; HRSRC is its index + 1, HGLOBAL its bytes.
struct ResourceRecord {
  bundle::ResourceType type;
  std::uint32_t id;
  // Points into the mapped program file or into a built-in's memory, and owns neither.
  const std::uint8_t* bytes;
  std::size_t size;
};

// The caller's bytes are kept by pointer, not copied. They are searched only after the bundle's
// records.
struct BuiltinResource {
  bundle::ResourceType type;
  std::uint32_t id;
  const void* bytes;
  DWORD size;
};

class ProgramResources {
 public:
  // Created on the first call and shared by every resource function in this file.
  static ProgramResources& Instance() {
    static ProgramResources instance;
    return instance;
  }

  // The next lookup remaps the chosen file. Handles given out earlier index the cleared list, so
  // they then resolve to nothing or to whichever record now sits at that index.
  void UseFile(const std::string& path) {
    override_ = path;
    loaded_ = false;
    records_.clear();
    image_ = MappedFile();
  }

  // The override wins. Otherwise the self path is cached, but an empty result is computed again on
  // each call.
  const std::string& Path() {
    if (!override_.empty()) return override_;
    if (selfPath_.empty()) selfPath_ = ReadSelfPath();
    return selfPath_;
  }

  // Bundle records are searched first, so a bundle resource hides a built-in with the same type
  // and id. A built-in found here is appended to records_, so later lookups return the same handle
  // from the first loop.
  HRSRC Find(const bundle::ResourceType& type, std::uint32_t id) {
    Load();
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].id == id && records_[i].type.Matches(type)) return HandleOf(i);
    }
    for (const BuiltinResource& b : builtins_) {
      if (b.id == id && b.type.Matches(type)) {
        records_.push_back({b.type, b.id, static_cast<const std::uint8_t*>(b.bytes), b.size});
        return HandleOf(records_.size() - 1);
      }
    }
    return nullptr;
  }

  // For example, handle 3 gives records_[2]. Zero, which is a null handle, is always rejected.
  const ResourceRecord* Record(HRSRC handle) const {
    const auto index = reinterpret_cast<std::uintptr_t>(handle);
    if (index == 0 || index > records_.size()) return nullptr;
    return &records_[index - 1];
  }

  void AddBuiltin(bundle::ResourceType type, std::uint32_t id, const void* bytes, DWORD size) {
    builtins_.push_back({std::move(type), id, bytes, size});
  }

 private:
  // The +1 keeps the first record distinct from a null handle.
  static HRSRC HandleOf(std::size_t index) { return reinterpret_cast<HRSRC>(static_cast<std::uintptr_t>(index + 1)); }

  static std::string ReadSelfPath() {
    if (const char* named = StandaloneProgramFile()) return named;
    return RunningProgramPath();
  }

  // Maps the program file once; a file without a sound bundle serves only built-ins.
  void Load() {
    // loaded_ is set before mapping, so a file without a bundle is not mapped again until UseFile
    // resets the flag.
    if (loaded_) return;
    loaded_ = true;
    const char* standalone = StandaloneProgramFile();
    // Same precedence as Path: the override, then the standalone program file, then the running
    // executable.
    image_ = MappedFile(!override_.empty() ? override_ : standalone != nullptr ? standalone : "/proc/self/exe");
    const std::optional<bundle::Bundle> found = bundle::ReadBundle(image_.Bytes());
    if (!found) return;
    for (const bundle::Entry& e : found->entries) {
      // These pointers stay valid only while image_ keeps this mapping; e.offset is already
      // file-relative.
      records_.push_back({e.type, e.id, image_.Bytes().data() + e.offset, e.size});
    }
  }

  std::string override_;
  std::string selfPath_;
  bool loaded_ = false;
  MappedFile image_;
  std::vector<ResourceRecord> records_;
  std::vector<BuiltinResource> builtins_;
};

bundle::ResourceType TypeOf(LPCSTR type) {
  // An integer resource carries its number in the low word.
  if (IS_INTRESOURCE(type)) return bundle::ResourceType::Numbered(LOWORD(reinterpret_cast<ULONG_PTR>(type)));
  return bundle::ResourceType::Named(type);
}

// The one module there is: the program itself.
HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x400000)); }

// A null module means the program itself.
bool IsProgramModule(HMODULE module) { return module == nullptr || module == ProgramModule(); }

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  // Only numeric resource names are looked up; a string name yields null.
  if (!IsProgramModule(module) || type == nullptr || !IS_INTRESOURCE(name)) return nullptr;
  // Type 0 is rejected because the bundle format reserves number 0 for named types.
  if (IS_INTRESOURCE(type) && reinterpret_cast<ULONG_PTR>(type) == 0) return nullptr;
  return ProgramResources::Instance().Find(TypeOf(type), LOWORD(reinterpret_cast<ULONG_PTR>(name)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (!IsProgramModule(module)) return nullptr;
  const ResourceRecord* record = ProgramResources::Instance().Record(resource);
  if (record == nullptr) return nullptr;
  // A resource of no bytes still loads: it points at a valid, empty run.
  static const std::uint8_t kEmpty = 0;
  // Returns a non-null address even for a resource of size zero, so that success can be told apart
  // from failure.
  return const_cast<std::uint8_t*>(record->size > 0 ? record->bytes : &kEmpty);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  if (!IsProgramModule(module)) return 0;
  const ResourceRecord* record = ProgramResources::Instance().Record(resource);
  // The size is cast to DWORD.
  return record == nullptr ? 0 : static_cast<DWORD>(record->size);
}

// A loaded resource is already its data pointer.
LPVOID LockResource(HGLOBAL global) { return global; }

// Nothing is freed; the mapping or the built-in memory stays as it is.
BOOL FreeResource(HGLOBAL) { return FALSE; }

// Only a null name, meaning the calling program, resolves.
HMODULE GetModuleHandleA(LPCSTR moduleName) { return moduleName == nullptr ? ProgramModule() : nullptr; }

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!IsProgramModule(module) || buffer == nullptr || size == 0) return 0;
  const std::string& path = ProgramResources::Instance().Path();
  if (path.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  // Truncates to size − 1 characters plus the NUL. For example, size 8 and a 12-character path
  // copy 7 characters and return 7.
  const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

const char* StandaloneProgramFile() {
  // Only an absolute path counts.
  const char* named = std::getenv(PROGRAM_FILE_VARIABLE);
  return named != nullptr && named[0] == '/' ? named : nullptr;
}

void SetProgramFileForResources(const char* path) {
  // A null path clears the override, so lookups fall back to the standalone file or the running
  // executable.
  ProgramResources::Instance().UseFile(path == nullptr ? std::string() : std::string(path));
}

void AddBuiltinResource(LPCSTR type, WORD id, const void* bytes, DWORD size) {
  // Used only when the bundle has no resource with the same type and id.
  ProgramResources::Instance().AddBuiltin(TypeOf(type), id, bytes, size);
}
