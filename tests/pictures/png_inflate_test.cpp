// The inflater: hand-made streams each giving one exact result, the public
// deflate vectors, and the same verdicts and bytes as zlib on many streams,
// whole, cut into runs and damaged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/png_inflate.h"
#include "test_data.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Hands out the input as the given runs, in order.
struct Runs {
  std::vector<Bytes> runs;
  std::size_t next = 0;

  // Matches the InflateSource callback: context is the Runs object, and each call points bytes and
  // size at one run, which stays in the vector for as long as the inflater reads it.
  static bool Next(void* context, const std::uint8_t** bytes, std::size_t* size) {
    auto& self = *static_cast<Runs*>(context);
    // Returning false tells the inflater that the input has ended.
    if (self.next == self.runs.size()) return false;
    // Moves past the run before handing it out, so each run is given exactly once. An empty run
    // goes out as a run of size zero, not as the end of input.
    const Bytes& run = self.runs[self.next++];
    *bytes = run.data();
    *size = run.size();
    return true;
  }
};

// Decodes the runs into out. The size of out is the exact output length the inflater is given.
InflateResult InflateRuns(std::vector<Bytes> runs, Bytes& out, InflateWrapper wrapper = InflateWrapper::kZlib) {
  // source lives until Inflate returns, which is as long as the callback needs it.
  Runs source{std::move(runs)};
  return Inflate(InflateSource{Runs::Next, &source}, out.data(), out.size(), wrapper);
}

InflateResult InflateBytes(const Bytes& in, std::size_t outSize, Bytes* decoded = nullptr,
                           InflateWrapper wrapper = InflateWrapper::kZlib) {
  // The buffer starts zero-filled, so any bytes the inflater never writes show as zeros in
  // decoded.
  Bytes out(outSize);
  const InflateResult result = InflateRuns({in}, out, wrapper);
  // The bytes are copied out whatever the result, so failing cases can still be compared.
  if (decoded != nullptr) *decoded = out;
  return result;
}

// Writes fields least significant bit first, Huffman codes first bit first.
class BitWriter {
 public:
  // Deflate packs header fields and extra bits least significant bit first, so Bits(5, 3) writes
  // 1, 0, 1.
  BitWriter& Bits(unsigned value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // Huffman codes go most significant bit first, so Code(0b110, 3) writes 1, 1, 0, the reverse
  // order of Bits.
  BitWriter& Code(unsigned code, unsigned length) {
    for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
    return *this;
  }
  // Pads with zero bits up to the next byte boundary. When the writer is already aligned, it adds
  // nothing.
  BitWriter& Align() {
    while (bit_ != 0) Bit(0);
    return *this;
  }
  // Aligns first, so the byte lands whole, as stored block lengths and data need.
  BitWriter& Byte(std::uint8_t b) {
    Align();
    bytes_.push_back(b);
    return *this;
  }
  // Fixed literal/length codes.
  BitWriter& Fixed(unsigned symbol) {
    // Follows the fixed table of deflate. Symbols 0-143 take eight bits counted from 0x30, so 'a'
    // (97) becomes 0x91. Symbols 144-255 take nine bits from 0x190, 256-279 take seven bits from 0
    // (257 is 0000001), and 280 up take eight bits from 0xC0.
    if (symbol < 144) return Code(0x30 + symbol, 8);
    if (symbol < 256) return Code(0x190 + symbol - 144, 9);
    if (symbol < 280) return Code(symbol - 256, 7);
    // Symbols 286 and 287 get codes here too, so streams that use them can be built.
    return Code(0xC0 + symbol - 280, 8);
  }
  Bytes Done() const { return bytes_; }

 private:
  // Each new byte starts at bit 0. bit_ counts the bits already used in the last byte and wraps
  // from 7 back to 0.
  void Bit(unsigned b) {
    if (bit_ == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | b << bit_);
    bit_ = (bit_ + 1) & 7;
  }
  Bytes bytes_;
  // Zero means the next bit starts a new byte.
  unsigned bit_ = 0;
};

Bytes Zlib(Bytes deflate) {
  // CMF 0x78 is method 8 with a 32 KiB window. 0x789C is a multiple of 31 (31 × 996), so the
  // header check holds.
  deflate.insert(deflate.begin(), {0x78, 0x9C});
  return deflate;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes StoredBlock(bool final, const Bytes& data) {
  BitWriter w;
  // Writes BFINAL, then block type 00, then padding to the byte boundary where LEN starts.
  w.Bits(final, 1).Bits(0, 2).Align();
  const unsigned n = static_cast<unsigned>(data.size());
  // Writes LEN and then NLEN, both little-endian, with NLEN the ones' complement of LEN. Five
  // bytes of data give 05 00 FA FF.
  w.Byte(n & 0xFF).Byte(n >> 8).Byte(~n & 0xFF).Byte((~n >> 8) & 0xFF);
  return Concat(w.Done(), data);
}

// Four zero bytes in the place of the Adler-32 trailer. The cases below show that its value does
// not change the result.
const Bytes kAdler = {0, 0, 0, 0};

struct HandMadeCase {
  const char* name;
  Bytes stream;
  // The output length handed to the inflater. A stream that gives fewer or more bytes fails with
  // kOutputShort or kOutputOverrun.
  std::size_t outSize;
  InflateResult expected;
};

std::vector<HandMadeCase> HandMadeCases() {
  const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
  // storedHello begins with byte 0x01 (final, stored, padded) and is reused under several headers.
  const Bytes storedHello = StoredBlock(true, hello);
  // Fixed block: 'a', then a match of length 3 at distance 1, end.
  const Bytes fixedRun = BitWriter().Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(257).Code(0, 5).Fixed(256).Done();
  // In fixedRun, symbol 257 is length 3 and distance code 0 (five zero bits) is distance 1, so 'a'
  // is copied three times, giving four bytes. Distance code 1 means distance 2 when only one byte
  // exists. In the dynamic cases, HLIT 30 asks for 287 codes and HDIST 30 for 31. Headers 0x7800
  // and 0x7801 fail the multiple-of-31 check yet pass. 0x77 carries method 7, 0x88 window bits 8,
  // and flag 0x20 a dictionary.
  return {
      {"stored block", Zlib(Concat(storedHello, kAdler)), 5, InflateResult::kOk},
      {"header check value is not tested", Concat(Concat({0x78, 0x00}, storedHello), kAdler), 5, InflateResult::kOk},
      {"wrong adler-32 goes unnoticed", Zlib(Concat(storedHello, {1, 2, 3, 4})), 5, InflateResult::kOk},
      {"missing adler-32 goes unnoticed", Zlib(storedHello), 5, InflateResult::kOk},
      {"window of 32 KiB is the largest", Concat(Concat({0x78, 0x01}, storedHello), kAdler), 5, InflateResult::kOk},
      {"method 7", Concat(Concat({0x77, 0x01}, storedHello), kAdler), 5, InflateResult::kBadZlibHeader},
      {"window of 64 KiB", Concat(Concat({0x88, 0x01}, storedHello), kAdler), 5, InflateResult::kBadZlibHeader},
      {"preset dictionary", Concat(Concat({0x78, 0x20}, storedHello), kAdler), 5, InflateResult::kBadZlibHeader},
      {"empty stream", {}, 5, InflateResult::kInputEnded},
      {"header only", {0x78, 0x9C}, 5, InflateResult::kInputEnded},
      {"stored data cut short", Zlib(Bytes(storedHello.begin(), storedHello.end() - 2)), 5, InflateResult::kInputEnded},
      {"no final block", Zlib(Concat(StoredBlock(false, hello), kAdler)), 5, InflateResult::kInputEnded},
      {"stored NLEN wrong", Zlib({0x01, 0x05, 0x00, 0xFA, 0xFE, 'h', 'e', 'l', 'l', 'o'}), 5,
       InflateResult::kBadStoredLength},
      {"block type 3", Zlib(BitWriter().Bits(1, 1).Bits(3, 2).Bits(0, 13).Done()), 5, InflateResult::kBadBlockType},
      {"output one byte short of the stream", Zlib(Concat(storedHello, kAdler)), 4, InflateResult::kOutputOverrun},
      {"stream one byte short of the output", Zlib(Concat(storedHello, kAdler)), 6, InflateResult::kOutputShort},
      {"fixed codes with a match", Zlib(Concat(fixedRun, kAdler)), 4, InflateResult::kOk},
      {"match past the output", Zlib(Concat(fixedRun, kAdler)), 3, InflateResult::kOutputOverrun},
      {"distance before the start",
       Zlib(BitWriter().Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(257).Code(1, 5).Fixed(256).Done()), 4,
       InflateResult::kDistanceTooFar},
      {"fixed literal/length 286",
       Zlib(BitWriter().Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(286).Done()), 4, InflateResult::kBadLiteralLengthSymbol},
      {"fixed distance 30",
       Zlib(BitWriter().Bits(1, 1).Bits(1, 2).Fixed('a').Fixed(257).Code(30, 5).Fixed(256).Done()), 4,
       InflateResult::kBadDistanceSymbol},
      {"fixed block without its end", Zlib(BitWriter().Bits(1, 1).Bits(1, 2).Fixed('a').Done()), 1,
       InflateResult::kInputEnded},
      {"dynamic with 287 literal/length codes", Zlib(BitWriter().Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(0, 4).Bits(0, 32).Done()), 1, InflateResult::kTooManyCodes},
      {"dynamic with 31 distance codes", Zlib(BitWriter().Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(30, 5).Bits(0, 4).Bits(0, 32).Done()), 1,
       InflateResult::kTooManyCodes},
  };
}

TEST(PngInflate, HandMadeStreamsGiveOneExactResult) {
  for (const HandMadeCase& c : HandMadeCases()) {
    SCOPED_TRACE(c.name);
    Bytes out;
    // Results are compared by name, so a failure prints readable words rather than enum values.
    EXPECT_STREQ(InflateResultName(InflateBytes(c.stream, c.outSize, &out)), InflateResultName(c.expected));
    // The output size tells the two successful stream kinds apart: five bytes for the stored
    // "hello", four for the run of 'a' in fixedRun.
    if (c.expected == InflateResult::kOk && c.outSize == 5) {
      EXPECT_EQ(out, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    }
    if (c.expected == InflateResult::kOk && c.outSize == 4) {
      EXPECT_EQ(out, (Bytes{'a', 'a', 'a', 'a'}));
    }
  }
}

TEST(PngInflate, RunsOfAnySizeIncludingEmptyOnesMakeOneStream) {
  // In the fixed block, symbol 258 is length 4 and distance code 3 is distance 4. The match
  // therefore copies "abcd" back across the boundary with the stored block.
  const Bytes stream = Zlib(Concat(Concat(StoredBlock(false, {'a', 'b', 'c'}),
                                          BitWriter().Bits(1, 1).Bits(1, 2).Fixed('d').Fixed(258).Code(3, 5)
                                              .Fixed(256).Done()),
                                   kAdler));
  // 'a' 'b' 'c' 'd', then four bytes from distance 4.
  const Bytes expected = {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd'};
  // Starts with an empty run and adds one after every byte, so each single byte sits between two
  // empty runs.
  std::vector<Bytes> oneByteRuns = {{}};
  for (std::uint8_t b : stream) {
    oneByteRuns.push_back({b});
    oneByteRuns.push_back({});
  }
  Bytes out(expected.size());
  // kOk here also means that exactly eight bytes filled out.
  ASSERT_EQ(InflateRuns(oneByteRuns, out), InflateResult::kOk);
  EXPECT_EQ(out, expected);
}

// A dynamic block whose literal 'x' has a one-bit code, so that one refill
// of the bit buffer yields many literals, then a match of 258 bytes at
// distance 9 (copied in words), then a few more literals. Wherever the
// literals leave the match, nothing may be written past the end. Empty
// stored blocks follow, so that the input does not run low near the end.
Bytes LiteralsThenLongMatch(unsigned literals, unsigned after) {
  BitWriter w;
  // BFINAL is 0 and the block type is 2 (dynamic). The final bit comes with the last stored block.
  w.Bits(0, 1).Bits(2, 2);
  // HLIT 29 gives 286 literal/length codes, HDIST 6 gives 7 distance codes, and HCLEN 14 gives 18
  // code-length codes.
  w.Bits(286 - 257, 5).Bits(7 - 1, 5).Bits(18 - 4, 4);
  // Code-length code: 0 and 18 in two bits, 1, 2, 3 and 17 in three.
  const unsigned order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  // Code-length lengths are sent in this permuted order. The nineteenth entry of the order is left
  // out, so it gets length 0.
  for (unsigned symbol : order) {
    // Canonical coding then gives 0 → 00, 18 → 01, 1 → 100, 2 → 101, 3 → 110 and 17 → 111.
    const unsigned length = (symbol == 0 || symbol == 18) ? 2 : (symbol >= 1 && symbol <= 3) || symbol == 17 ? 3 : 0;
    w.Bits(length, 3);
  }
  // Symbol 18 repeats zero 11 to 138 times, with the count less 11 in seven bits. For example,
  // zeros18(120) sends 109.
  const auto zeros18 = [&](unsigned n) { w.Code(0b01, 2).Bits(n - 11, 7); };
  // Emits code-length symbol l (1, 2 or 3) as its three-bit code 100, 101 or 110.
  const auto length = [&](unsigned l) { w.Code(0b100 + l - 1, 3); };
  zeros18(120);  // 0-119
  length(1);     // 'x'
  zeros18(135);  // 121-255
  length(2);     // end of block
  length(3);     // 257
  zeros18(27);   // 258-284
  length(3);     // 285: length 258
  w.Code(0b111, 3).Bits(3, 3);  // distances 0-5: none
  length(1);                    // distance code 6: 9 to 12
  // Literal/length codes: 'x' 0, end 10, 257 110, 285 111.
  for (unsigned i = 0; i < literals; ++i) w.Code(0, 1);
  // Length symbol 285 takes no extra bits. The only distance code gets the one-bit code 0, and its
  // two extra bits 00 pick distance 9.
  w.Code(0b111, 3).Code(0, 1).Bits(0, 2);  // 258 bytes from 9 back
  for (unsigned i = 0; i < after; ++i) w.Code(0, 1);
  // End of block, code 10.
  w.Code(0b10, 2);
  // Each empty stored block has header bits, padding, LEN 0000 and NLEN FFFF. Only the fourth one
  // is final.
  for (unsigned final : {0, 0, 0, 1}) w.Bits(final, 1).Bits(0, 2).Byte(0).Byte(0).Byte(0xFF).Byte(0xFF);
  return Zlib(Concat(w.Done(), kAdler));
}

TEST(PngInflate, NothingIsWrittenPastTheOutputWhateverTheAlignment) {
  // Starts at nine literals, because a match at distance 9 needs nine bytes already written.
  // Varying both counts moves where the match falls within a bit-buffer refill and within the
  // output.
  for (unsigned literals = 9; literals < 200; ++literals) {
    for (unsigned after = 0; after < 8; ++after) {
      SCOPED_TRACE(testing::Message() << literals << " literals, " << after << " after");
      const Bytes stream = LiteralsThenLongMatch(literals, after);
      // The expected output length, for example 9 + 258 + 0 = 267 bytes in the first case.
      const unsigned size = literals + 258 + after;
      // Guard bytes after the output show any byte written past it.
      Bytes out(size + 16, 0xA5);
      Runs source{{stream}};
      // The inflater is told only size bytes, fewer than the buffer holds.
      ASSERT_EQ(Inflate(InflateSource{Runs::Next, &source}, out.data(), size), InflateResult::kOk);
      // The match copies 'x' from nine back, so every output byte is 'x'.
      ASSERT_EQ(out, Concat(Bytes(size, 'x'), Bytes(16, 0xA5)));
    }
  }
}

// --- Public vectors ----------------------------------------------------------

Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  // Takes two hex digits at a time. A trailing odd digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// zlib's verdict and output; `room` bounds the output (ok is false and the
// output full when the bound was reached).
Bytes ZlibRawInflate(const Bytes& in, bool& ok, std::size_t room = 1 << 20) {
  z_stream z{};
  // Negative window bits mean raw deflate, with no zlib header or trailer, and a 32 KiB window.
  inflateInit2(&z, -15);
  Bytes out(room);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Makes one call with Z_FINISH. Anything short of Z_STREAM_END counts as refusal, including
  // running out of room or input.
  const int status = inflate(&z, Z_FINISH);
  ok = status == Z_STREAM_END;
  // Keeps only what zlib wrote, up to the failure when it failed.
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// zlib's messages for the raw vectors, in the inflater's terms.
const std::map<std::string, InflateResult> kZlibMessages = {
    {"invalid stored block lengths", InflateResult::kBadStoredLength},
    {"invalid block type", InflateResult::kBadBlockType},
    {"too many length or distance symbols", InflateResult::kTooManyCodes},
    {"invalid code lengths set", InflateResult::kBadCodeLengthCode},
    {"invalid bit length repeat", InflateResult::kBadRepeat},
    {"invalid code -- missing end-of-block", InflateResult::kNoEndOfBlockCode},
    {"invalid literal/lengths set", InflateResult::kBadLiteralLengthCode},
    {"invalid distances set", InflateResult::kBadDistanceCodeLengths},
    {"invalid literal/length code", InflateResult::kBadLiteralLengthSymbol},
    {"invalid distance code", InflateResult::kBadDistanceSymbol},
    {"invalid distance too far back", InflateResult::kDistanceTooFar},
};

TEST(PngInflate, RawVectorsGiveZlibsVerdicts) {
  const fs::path vectorsFile = testdata::Path("robustness/deflate/infcover_raw_deflate_vectors.tsv");
  ASSERT_TRUE(testdata::Present(vectorsFile));
  std::ifstream tsv(vectorsFile);
  std::string line;
  int vectors = 0;
  while (std::getline(tsv, line)) {
    // Blank lines and lines starting with '#' are skipped.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex, wrapper, expected, observed;
    // The columns are the hex stream, the wrapper, the expected verdict and the observed result.
    std::getline(fields, hex, '\t');
    std::getline(fields, wrapper, '\t');
    std::getline(fields, expected, '\t');
    std::getline(fields, observed, '\t');
    if (wrapper != "raw(-15)") continue;  // gzip wrappers are no business of PNG
    SCOPED_TRACE(hex + " " + expected);
    ++vectors;
    const Bytes in = FromHex(hex);
    // For a "must decode" verdict, the inflater gets exactly the room the observed outlen gives
    // and must match zlib's bytes.
    if (expected.rfind("must decode", 0) == 0) {
      // Adding 7 skips the seven characters of "outlen=".
      const std::size_t length = std::stoul(observed.substr(observed.find("outlen=") + 7));
      bool zlibOk = false;
      const Bytes reference = ZlibRawInflate(in, zlibOk);
      Bytes out;
      EXPECT_EQ(InflateBytes(in, length, &out, InflateWrapper::kRaw), InflateResult::kOk);
      EXPECT_EQ(out, reference);
      continue;
    }
    // Otherwise the expected column quotes zlib's message, and the text between its first and last
    // double quote is looked up.
    const std::string message = expected.substr(expected.find('"') + 1, expected.rfind('"') - expected.find('"') - 1);
    // An unknown message stops the test rather than being compared against nothing.
    ASSERT_TRUE(kZlibMessages.count(message)) << message;
    // Gives 64 KiB of room, so output space is not what ends these streams.
    EXPECT_STREQ(InflateResultName(InflateBytes(in, 1 << 16, nullptr, InflateWrapper::kRaw)),
                 InflateResultName(kZlibMessages.at(message)));
  }
  // Pins the number of raw vectors, so a changed or shortened file is noticed.
  EXPECT_EQ(vectors, 19);
}

TEST(PngInflate, ZlibWrapperVectors) {
  struct Case {
    const char* hex;
    std::size_t outSize;
    InflateResult expected;
  };
  // 0x7890 is not a multiple of 31, yet with no data after it the input simply ends. 0x08 0xB8 has
  // the dictionary flag 0x20 set.
  const Case cases[] = {
      {"7785", 1, InflateResult::kBadZlibHeader},          // method 7
      {"7890", 1, InflateResult::kInputEnded},             // wrong check value, no data
      {"789c63000000010001", 1, InflateResult::kOk},       // one zero byte
      {"08b800000001", 1, InflateResult::kBadZlibHeader},  // preset dictionary
      {"789c6300", 1, InflateResult::kInputEnded},         // cut inside the block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_STREQ(InflateResultName(InflateBytes(FromHex(c.hex), c.outSize)), InflateResultName(c.expected));
  }
}

TEST(PngInflate, ArtificialStreamsDecodeAsExpected) {
  struct Case {
    const char* name;
    InflateResult expected;
  };
  const Case cases[] = {
      {"backref-crosses-blocks", InflateResult::kOk},  {"degenerate-huffman", InflateResult::kOk},
      {"distance-32768", InflateResult::kOk},          {"distance-code-31", InflateResult::kBadDistanceSymbol},
      {"huffman-primlen-9", InflateResult::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = testdata::Path("robustness/deflate/wuffs-artificial") / c.name;
    // Both the stream and its expected output must be present.
    ASSERT_TRUE(testdata::Present(base.string() + ".deflate"));
    ASSERT_TRUE(testdata::Present(base.string() + ".deflate.decompressed"));
    std::ifstream in(base.string() + ".deflate", std::ios::binary), want(base.string() + ".deflate.decompressed",
                                                                          std::ios::binary);
    const Bytes stream{std::istreambuf_iterator<char>(in), {}};
    const Bytes expected{std::istreambuf_iterator<char>(want), {}};
    ASSERT_FALSE(stream.empty());
    Bytes out;
    // The output room is the size of the decompressed file, so kOk also means the lengths agree.
    EXPECT_STREQ(InflateResultName(InflateBytes(stream, expected.size(), &out, InflateWrapper::kRaw)),
                 InflateResultName(c.expected));
    // For the failing case, only the verdict is checked.
    if (c.expected == InflateResult::kOk) {
      EXPECT_EQ(out, expected);
    }
  }
}

// --- Against zlib ---------------------------------------------------------------

// Image-like bytes: smooth ramps, noise and repeats, so that every code
// length, match length and distance shows up.
Bytes SampleData(std::mt19937& random, std::size_t size) {
  Bytes data(size);
  std::uniform_int_distribution<int> noise(-3, 3);
  for (std::size_t i = 0; i < size; ++i) {
    // A ramp rising by 7/3 per byte, wrapping at 256: bytes 0, 1, 2 and 3 give 0, 2, 4 and 7.
    const int ramp = static_cast<int>((i * 7 / 3) % 256);
    // The first 1024 bytes of each 4096 are the pure ramp. The rest add noise of -3 to 3 times a
    // factor from 0 to 4 that changes every 512 bytes, and the cast wraps values outside 0-255
    // modulo 256.
    data[i] = static_cast<std::uint8_t>(i % 4096 < 1024 ? ramp : ramp + noise(random) * ((i / 512) % 5));
  }
  return data;
}

Bytes Deflate(const Bytes& data, int level, int strategy) {
  z_stream z{};
  // Raw deflate with a 32 KiB window and memLevel 9, at the level and strategy the caller chooses.
  deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
  Bytes out(deflateBound(&z, data.size()) + 64);  // the bound runs short for stored blocks
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // The whole input goes in one Z_FINISH call, so the result depends on the buffer being large
  // enough.
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Cuts a stream into runs of random sizes, some of them empty.
std::vector<Bytes> RandomRuns(std::mt19937& random, const Bytes& stream) {
  std::vector<Bytes> runs;
  std::uniform_int_distribution<std::size_t> size(0, 3000);
  // An empty stream gives no runs at all.
  for (std::size_t at = 0; at < stream.size();) {
    // When a first draw is a multiple of 5 (about one in five), the run is empty. Otherwise a
    // second draw of 0 to 3000 bytes is used, clipped to what is left.
    const std::size_t n = std::min(size(random) % 5 == 0 ? 0 : size(random), stream.size() - at);
    runs.emplace_back(stream.begin() + at, stream.begin() + at + n);
    at += n;
  }
  return runs;
}

TEST(PngInflate, SameVerdictsAndBytesAsZlib) {
  // A fixed seed keeps the data, the cuts and the damage the same on every run.
  std::mt19937 random(6);
  struct Setting {
    int level, strategy;
  };
  // Level 0 gives stored blocks, Z_FIXED gives fixed codes, Z_HUFFMAN_ONLY gives literals only,
  // and Z_RLE gives distance-1 matches.
  const Setting settings[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
                              {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},            {6, Z_HUFFMAN_ONLY},
                              {6, Z_RLE}};
  int accepted = 0, refused = 0;
  for (const Setting& setting : settings) {
    // 70000 bytes is more than one stored block can hold (65535) and more than the 32 KiB window.
    for (std::size_t size : {1u, 300u, 70000u}) {
      SCOPED_TRACE(testing::Message() << "level " << setting.level << " strategy " << setting.strategy << " size "
                                      << size);
      const Bytes data = SampleData(random, size);
      const Bytes stream = Deflate(data, setting.level, setting.strategy);
      Bytes out(data.size());
      // The undamaged stream, cut into random runs, must come back exactly.
      ASSERT_EQ(InflateRuns(RandomRuns(random, stream), out, InflateWrapper::kRaw), InflateResult::kOk);
      ASSERT_EQ(out, data);

      // Damaged copies: flipped bits, changed bytes, cut ends.
      for (int trial = 0; trial < 300; ++trial) {
        Bytes damaged = stream;
        // Picks a byte position. A cut to that position always drops at least the last byte.
        std::uniform_int_distribution<std::size_t> at(0, damaged.size() - 1);
        // The trials rotate through a flipped bit, a replaced byte and a cut end.
        switch (trial % 3) {
          case 0: damaged[at(random)] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
          case 1: damaged[at(random)] = static_cast<std::uint8_t>(random()); break;
          default: damaged.resize(at(random)); break;
        }
        bool zlibOk = false;
        // Twice the data size plus 4096 bytes bounds how far a damaged stream may run on.
        const std::size_t room = 2 * data.size() + 4096;
        const Bytes reference = ZlibRawInflate(damaged, zlibOk, room);
        if (reference.size() == room) continue;  // zlib's verdict is unknown
        // When zlib accepted, the buffer is exactly the size of zlib's output, so kOk means the
        // same length. When zlib refused, the buffer is one byte larger than what zlib produced.
        Bytes ours(zlibOk ? reference.size() : reference.size() + 1);
        // The damaged stream is also split into random runs, drawn from the same generator.
        const InflateResult result = InflateRuns(RandomRuns(random, damaged), ours, InflateWrapper::kRaw);
        if (zlibOk) {
          ++accepted;
          EXPECT_EQ(result, InflateResult::kOk) << "trial " << trial << ": " << InflateResultName(result);
          EXPECT_EQ(ours, reference) << "trial " << trial;
        } else {
          ++refused;
          EXPECT_NE(result, InflateResult::kOk) << "trial " << trial;
          // Up to the failure, the bytes are zlib's (zlib also copies the
          // part of a cut stored block that is there; the inflater does not).
          if (trial % 3 == 2) continue;
          Bytes exact(reference.size());
          // Decodes in one run and compares only the bytes, since the result was checked above.
          InflateRuns({damaged}, exact, InflateWrapper::kRaw);
          EXPECT_EQ(exact, reference) << "trial " << trial;
        }
      }
    }
  }
  // Both branches must be taken often enough for the comparison to mean something.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
