// SHA-256 against the standard's test vectors, fed whole and in pieces.
#include "tools/standalone/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

const Vector kVectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two blocks of padding", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, GivesTheStandardsDigests) {
  for (const Vector& v : kVectors) EXPECT_EQ(HexOf(Sha256Of(BytesOf(v.message))), v.digest) << v.name;
}

// Every piece size crosses the 64-byte blocks and the 56-byte padding limit
// differently; each must give the digest of the whole.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 300; ++i) message += static_cast<char>('a' + i % 26);
  const Sha256::Digest whole = Sha256Of(BytesOf(message));
  for (std::size_t piece = 1; piece <= 130; ++piece) {
    Sha256 hash;
    for (std::size_t at = 0; at < message.size(); at += piece) {
      hash.Update(BytesOf(message).subspan(at, std::min(piece, message.size() - at)));
    }
    EXPECT_EQ(hash.Finish(), whole) << "pieces of " << piece;
  }
  // Lengths on each side of the padding limits.
  for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    Sha256 split;
    split.Update(BytesOf(message.substr(0, length / 2)));
    split.Update(BytesOf(message.substr(length / 2, length - length / 2)));
    EXPECT_EQ(split.Finish(), Sha256Of(BytesOf(message.substr(0, length)))) << length << " bytes";
  }
}

}  // namespace
