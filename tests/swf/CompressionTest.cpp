// The LZMA coder of ZWS bodies (zlib is covered through the movie saves).
#include "swf/Compression.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <vector>

#include "swf/Data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like bytes that compress, then bytes that do not.
Bytes Sample(size_t size) {
  // The first half repeats the seven characters "tallis " and compresses well. The second half
  // takes the top byte of a fixed-seed linear congruential generator, so the same size always
  // gives the same bytes, and that half barely compresses.
  Bytes b(size);
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245 + 12345;
    b[i] = i < size / 2 ? static_cast<uint8_t>("tallis "[i % 7]) : static_cast<uint8_t>(x >> 24);
  }
  return b;
}

// What CompressLzma appends after the prefix: the data size, the properties, the data.
struct Packed {
  // properties holds the five LZMA property bytes, and data holds the compressed stream that
  // follows them.
  Bytes properties;
  Bytes data;
};

// With no prefix, the output starts with a 4-byte little-endian size, which must equal the
// compressed data's length, that is, the total minus the 4 size bytes and the 5 property bytes.
Packed Pack(const Bytes& input) {
  swf::Data out;
  EXPECT_TRUE(swf::CompressLzma(input, out));
  const auto bytes = out.Bytes();
  const uint32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
  EXPECT_EQ(size, bytes.size() - 9);
  return {Bytes(bytes.begin() + 4, bytes.begin() + 9), Bytes(bytes.begin() + 9, bytes.end())};
}

swf::InflateResult Unpack(const Packed& p, size_t size, Bytes& out) {
  // The output is sized in advance to the length the caller declares, and the decoder must produce
  // exactly that much; the produced count is not checked.
  out.assign(size, 0);
  size_t produced = 0;
  return swf::DecompressLzma(p.properties, p.data, out, produced);
}

TEST(CompressLzma, round_trips_at_the_exact_size) {
  // Zero checks an empty input, and 70000 checks an input longer than 65536 bytes.
  for (size_t size : {0, 1, 100, 70000}) {
    SCOPED_TRACE(size);
    const Bytes input = Sample(size);
    const Packed p = Pack(input);
    Bytes out;
    ASSERT_EQ(Unpack(p, size, out), swf::InflateResult::kOk);
    EXPECT_EQ(out, input);
  }
}

TEST(CompressLzma, writes_the_prefix_first) {
  swf::Data out;
  const Bytes prefix = {'Z', 'W', 'S', 13};
  ASSERT_TRUE(swf::CompressLzma(Sample(10), out, prefix));
  // The prefix must come before the size field, which then starts at byte 4.
  EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().begin() + 4), prefix);
}

TEST(DecompressLzma, truncated_lying_or_damaged_streams_are_corrupt) {
  const Bytes input = Sample(5000);
  const Packed good = Pack(input);
  Packed cut = good;
  cut.data.resize(cut.data.size() / 2);
  Packed badProperties = good;
  badProperties.properties[0] = 225;  // lc/lp/pb beyond 9 * 5 * 5
  Packed damaged = good;
  damaged.data[damaged.data.size() / 3] ^= 0x55;
  const struct {
    const char* what;
    const Packed& packed;
    size_t size;
  } cases[] = {
      {"cut in half", cut, input.size()},
      {"declares more than the stream holds", good, input.size() + 1},
      {"declares less than the stream holds", good, input.size() - 1},
      {"impossible properties", badProperties, input.size()},
      {"damaged", damaged, input.size()},
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_NE(Unpack(c.packed, c.size, out), swf::InflateResult::kOk) << c.what;
  }
}

TEST(DecompressLzma, accepts_an_end_marker_at_the_declared_size) {
  // liblzma's plain LZMA1 coder always closes with the end marker.
  const Bytes input = Sample(3000);
  lzma_options_lzma options;
  ASSERT_FALSE(lzma_lzma_preset(&options, 1));
  // The stream is built with liblzma's raw LZMA1 encoder at preset 1 rather than CompressLzma, and
  // its five property bytes are encoded from the same filter chain.
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Packed p;
  p.properties.resize(5);
  ASSERT_EQ(lzma_properties_encode(filters, p.properties.data()), LZMA_OK);
  lzma_stream z = LZMA_STREAM_INIT;
  ASSERT_EQ(lzma_raw_encoder(&z, filters), LZMA_OK);
  // 1024 bytes beyond the input leave room for the second half of the sample, which does not
  // compress.
  p.data.resize(input.size() + 1024);
  z.next_in = input.data();
  z.avail_in = input.size();
  z.next_out = p.data.data();
  z.avail_out = p.data.size();
  // With LZMA_FINISH and enough output space, one call should encode everything and report the end
  // of the stream.
  ASSERT_EQ(lzma_code(&z, LZMA_FINISH), LZMA_STREAM_END);
  p.data.resize(z.total_out);
  lzma_end(&z);
  Bytes out;
  ASSERT_EQ(Unpack(p, input.size(), out), swf::InflateResult::kOk);
  EXPECT_EQ(out, input);
}

TEST(DecompressLzma, a_huge_dictionary_costs_no_more_than_the_data) {
  Packed p = Pack(Sample(2000));
  // A dictionary of 4 GiB - 1 declared for 2000 bytes: decoding must not try to reserve it.
  p.properties[1] = p.properties[2] = p.properties[3] = p.properties[4] = 0xFF;
  Bytes out;
  EXPECT_EQ(Unpack(p, 2000, out), swf::InflateResult::kOk);
  EXPECT_EQ(out, Sample(2000));
}

}  // namespace
