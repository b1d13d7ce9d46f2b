// A grey progressive JPEG made of as many scans as asked, a few bytes each: a
// DC scan, then AC scans whose every block ends at once (end-of-band runs over
// the whole picture). Any decoder reads it as a valid, if odd, picture and goes
// over every block of it once per scan.
#pragma once

#include <cstdint>
#include <vector>

namespace testjpeg {

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> i) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  // Pads the last byte with one bits, as the format asks.
  void End() {
    while (filled_ != 0) Put(1, 1);
  }

 private:
  void Flush() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0x00);  // a data byte 0xFF is stuffed
    byte_ = 0;
    filled_ = 0;
  }
  std::vector<std::uint8_t>& out_;
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

inline void Segment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::vector<std::uint8_t>& body) {
  const std::size_t length = body.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  out.insert(out.end(), body.begin(), body.end());
}

// `side` × `side` pixels, 1 + `acScans` scans.
inline std::vector<std::uint8_t> ManyScansJpeg(int side, int acScans) {
  std::vector<std::uint8_t> out = {0xFF, 0xD8};
  std::vector<std::uint8_t> quantisation(65, 1);
  quantisation[0] = 0;  // 8-bit table 0
  Segment(out, 0xDB, quantisation);
  const auto hi = static_cast<std::uint8_t>(side >> 8), lo = static_cast<std::uint8_t>(side);
  Segment(out, 0xC2, {8, hi, lo, hi, lo, 1, 1, 0x11, 0});  // progressive, one component
  // DC table 0: one code "0", for a difference of 0.
  std::vector<std::uint8_t> dc(17, 0);
  dc[1] = 1;
  dc.push_back(0x00);
  Segment(out, 0xC4, dc);
  // AC table 0: the 15 end-of-band run symbols r << 4, four-bit codes 0 to 14.
  std::vector<std::uint8_t> ac(17, 0);
  ac[0] = 0x10;
  ac[4] = 15;
  for (int r = 0; r < 15; ++r) ac.push_back(static_cast<std::uint8_t>(r << 4));
  Segment(out, 0xC4, ac);

  const std::uint32_t blocks = static_cast<std::uint32_t>((side + 7) / 8) * static_cast<std::uint32_t>((side + 7) / 8);
  Segment(out, 0xDA, {1, 1, 0x00, 0, 0, 0});  // DC, first pass
  {
    BitWriter bits(out);
    for (std::uint32_t i = 0; i < blocks; ++i) bits.Put(0, 1);
    bits.End();
  }
  for (int scan = 0; scan < acScans; ++scan) {
    Segment(out, 0xDA, {1, 1, 0x00, 1, 63, 0});  // AC 1 to 63, first pass
    BitWriter bits(out);
    for (std::uint32_t left = blocks; left > 0;) {
      // A run of 2^r blocks plus r more bits, at most 32767.
      const std::uint32_t run = left > 32767 ? 32767 : left;
      int r = 0;
      while ((run >> (r + 1)) != 0) ++r;
      bits.Put(static_cast<std::uint32_t>(r), 4);
      bits.Put(run - (1u << r), r);
      left -= run;
    }
    bits.End();
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

}  // namespace testjpeg
