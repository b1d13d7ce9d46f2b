// SHA-256 (FIPS 180-4), for the runtime's content hash. Standard library only,
// so that the launcher can carry it without linking anything shared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class Sha256 {
 public:
  using Digest = std::array<std::uint8_t, 32>;

  Sha256();
  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given; the object is spent afterwards.
  Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

Sha256::Digest Sha256Of(std::span<const std::uint8_t> bytes);
// Lower-case hexadecimal, 64 characters.
std::string HexOf(const Sha256::Digest& digest);
