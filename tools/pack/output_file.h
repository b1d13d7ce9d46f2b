// The files the packer writes. Each is made under a new name in its folder,
// never through a link or over a file that is there, and takes its real name
// only once it is whole: a failed write leaves nothing, and a link planted
// under the name is replaced, not written through.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

// An open folder, the one every file of an extract goes into, whatever its
// path comes to name meanwhile.
class OutputFolder {
 public:
  // `path` itself may be a link to a folder: the user named it.
  static std::optional<OutputFolder> Open(const std::filesystem::path& path, std::string* error);

  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&&) = delete;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  const std::filesystem::path& Path() const { return path_; }

 private:
  friend class OutputFile;
  OutputFolder() = default;

  int fd_ = -1;
  std::filesystem::path path_;
};

class OutputFile {
 public:
  // What a new file's permissions are: those of an ordinary file as the user's
  // umask leaves them, or exactly rwxr-xr-x for a program.
  enum class Kind { Document, Program };

  // A file that will be `name` in `folder` once committed.
  static std::optional<OutputFile> Create(const OutputFolder& folder, const std::string& name, Kind kind,
                                          std::string* error);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the file unless it was committed.
  ~OutputFile();

  bool Write(std::span<const std::uint8_t> bytes, std::string* error);
  // Closes the file and gives it its name, replacing what had the name.
  bool Commit(std::string* error);
  std::uint64_t Written() const { return written_; }

 private:
  OutputFile() = default;
  std::string Where() const;

  int fd_ = -1;
  int folderFd_ = -1;
  std::filesystem::path folderPath_;
  std::string name_;
  std::string temporaryName_;
  std::uint64_t written_ = 0;
  bool committed_ = false;
};
