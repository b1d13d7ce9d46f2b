/*
 * Reads and writes the resource bundle laid out in the header. ReadBundle works back from the end
 * of the file: it checks the trailer, requires the directory to end exactly where the trailer
 * starts, checks each 32-byte entry, and then rejects any overlap between resources that have
 * bytes. A damaged bundle yields nothing; no partial result is returned. BundleWriter::Add checks
 * each resource and copies it into memory, and Finish writes the data, then the directory, then
 * the trailer in that layout. ResourceType::Matches serves both lookup and duplicate detection, so
 * names compare without case and numbers compare exactly.
 */
#include "platform/resource_bundle.h"

#include <algorithm>
#include <cstring>

namespace bundle {
namespace {

// Little-endian: the caller must have four readable bytes at p. For example, bytes 01 02 00 00
// give 0x0201, which is 513.
std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// Appends the lowest byte first, so ReadU32 reads back the same value.
void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Folds ASCII letters only and does not depend on the locale; bytes outside a to z compare
// exactly.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Ids must fit in 16 bits; both ReadBundle and BundleWriter::Add reject larger ones.
constexpr std::uint32_t kMaxId = 0xFFFF;

}  // namespace

bool ResourceType::Matches(const ResourceType& other) const {
  // A named type never matches a numbered one, whatever its number field holds.
  if (name.empty() != other.name.empty()) return false;
  return name.empty() ? number == other.number : EqualNoCase(name, other.name);
}

// For example, number 10 gives "#10".
std::string ResourceType::Describe() const { return name.empty() ? "#" + std::to_string(number) : name; }

// Linear scan where the first match wins. ReadBundle does not reject a duplicate (type, id), so an
// earlier entry hides a later one.
const Entry* Bundle::Find(const ResourceType& type, std::uint32_t id) const {
  for (const Entry& entry : entries) {
    if (entry.id == id && entry.type.Matches(type)) return &entry;
  }
  return nullptr;
}

std::optional<Bundle> ReadBundle(std::span<const std::uint8_t> file) {
  // A file shorter than the trailer cannot hold a bundle.
  if (file.size() < kTrailerSize) return std::nullopt;
  const std::uint8_t* trailer = file.data() + file.size() - kTrailerSize;
  if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return std::nullopt;
  // The fields follow the magic at offsets 8, 12, 16 and 20 of the trailer.
  if (ReadU32(trailer + 8) != kFormatVersion) return std::nullopt;
  const std::uint32_t count = ReadU32(trailer + 12);
  const std::uint32_t directoryOffset = ReadU32(trailer + 16);
  const std::uint32_t bundleSize = ReadU32(trailer + 20);
  // Bounding count before reserve keeps a forged count from forcing a huge allocation.
  if (count > kMaxEntries) return std::nullopt;
  // A bundle size of at least the trailer keeps the subtraction below from wrapping; a size no
  // larger than the file keeps start inside it.
  if (bundleSize < kTrailerSize || bundleSize > file.size()) return std::nullopt;
  // The directory sits right before the trailer; 64-bit sums cannot wrap here.
  const std::uint64_t directoryEnd = std::uint64_t{directoryOffset} + std::uint64_t{count} * kEntrySize;
  // For example, two entries with directoryOffset 100 end at 164, so bundleSize must be 196. The
  // check also places the whole directory inside the bundle.
  if (directoryEnd != bundleSize - kTrailerSize) return std::nullopt;

  Bundle result;
  // The bundle begins where the executable ends.
  result.start = file.size() - bundleSize;
  result.entries.reserve(count);
  const std::uint8_t* directory = file.data() + result.start + directoryOffset;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* raw = directory + std::size_t{i} * kEntrySize;
    const char* rawName = reinterpret_cast<const char*>(raw);
    // The scan stops at 16 bytes; a length of 16 means there is no NUL inside the field.
    const std::size_t nameLength = strnlen(rawName, kTypeNameSize);
    if (nameLength == kTypeNameSize) return std::nullopt;  // no terminator
    Entry entry;
    entry.type.name.assign(rawName, nameLength);
    entry.type.number = ReadU32(raw + 16);
    entry.id = ReadU32(raw + 20);
    const std::uint32_t offset = ReadU32(raw + 24);
    const std::uint32_t size = ReadU32(raw + 28);
    // Exactly one of name and number must be set: an entry with both or with neither is rejected.
    if (entry.type.name.empty() == (entry.type.number == 0)) return std::nullopt;
    if (entry.id > kMaxId) return std::nullopt;
    // Data must end at or before the directory. The 64-bit sum cannot wrap, and the offset is
    // converted from bundle-relative to file-relative just below.
    if (std::uint64_t{offset} + size > directoryOffset) return std::nullopt;
    entry.offset = result.start + offset;
    entry.size = size;
    result.entries.push_back(std::move(entry));
  }

  // No two resources may share bytes.
  std::vector<const Entry*> byOffset;
  byOffset.reserve(result.entries.size());
  for (const Entry& e : result.entries) {
    // Empty resources occupy no bytes, so they are left out of the overlap check.
    if (e.size > 0) byOffset.push_back(&e);
  }
  // After sorting by offset, comparing neighbours is enough. For example, an entry at 0 of size 10
  // followed by one at 8 overlaps and is rejected; one that ends exactly where the next starts is
  // accepted.
  std::sort(byOffset.begin(), byOffset.end(), [](const Entry* a, const Entry* b) { return a->offset < b->offset; });
  for (std::size_t i = 1; i < byOffset.size(); ++i) {
    if (byOffset[i - 1]->offset + byOffset[i - 1]->size > byOffset[i]->offset) return std::nullopt;
  }
  return result;
}

bool BundleWriter::Add(const ResourceType& type, std::uint32_t id, std::span<const std::uint8_t> bytes) {
  // At most 15 characters, so the 16-byte field keeps the terminator that ReadBundle requires.
  if (type.name.size() >= kTypeNameSize) return false;
  // An embedded NUL would shorten the name when the bundle is read back.
  if (type.name.find('\0') != std::string::npos) return false;
  if (type.name.empty() == (type.number == 0)) return false;
  if (id > kMaxId || bytes.size() > kMaxResourceSize) return false;
  for (const Pending& p : resources_) {
    // Uses Matches, so "img" and "IMG" with the same id count as a duplicate.
    if (p.id == id && p.type.Matches(type)) return false;
  }
  // The bytes are copied, so the caller's span need not outlive the writer.
  resources_.push_back({type, id, {bytes.begin(), bytes.end()}});
  return true;
}

std::vector<std::uint8_t> BundleWriter::Finish() const {
  std::vector<std::uint8_t> out;
  std::vector<std::uint32_t> offsets;
  for (const Pending& p : resources_) {
    // Positions in out are bundle-relative offsets because the data comes first.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < resources_.size(); ++i) {
    const Pending& p = resources_[i];
    // Zero-filled, so the name is padded and terminated.
    char name[kTypeNameSize] = {};
    std::memcpy(name, p.type.name.data(), p.type.name.size());
    out.insert(out.end(), name, name + kTypeNameSize);
    WriteU32(out, p.type.number);
    WriteU32(out, p.id);
    WriteU32(out, offsets[i]);
    WriteU32(out, static_cast<std::uint32_t>(p.bytes.size()));
  }
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  WriteU32(out, kFormatVersion);
  WriteU32(out, static_cast<std::uint32_t>(resources_.size()));
  WriteU32(out, directoryOffset);
  // At this point out holds the data, the directory and the first 20 trailer bytes; adding 12
  // gives the full bundle length.
  WriteU32(out, static_cast<std::uint32_t>(out.size() + 12));  // the trailer's remaining 12 bytes
  WriteU32(out, 0);
  WriteU32(out, 0);
  return out;
}

}  // namespace bundle
