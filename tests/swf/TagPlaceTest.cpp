/*
 * Checks that TagPlace encodes PlaceObject and PlaceObject2 byte for byte. A table of cases sets
 * depth, an optional character, a matrix, a colour transform and the record form, then saves and
 * compares both the return code and the bytes written. Failing cases expect -1 and an empty
 * output. A last test checks that preparing an ordinary placement leaves the header's minimum
 * version at 0.
 */
#include "swf/TagPlace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/TagHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the byte view of the data into a vector so gtest can compare and print it.
Bytes Written(swf::Data& d) {
  const auto b = d.Bytes();
  return {b.begin(), b.end()};
}

struct PlaceCase {
  const char* name;
  int32_t depth;
  int32_t character;  // -1: none
  swf::Matrix matrix;
  swf::ColorTransform transform;
  // Expected return of Save: 0 with the listed bytes, or -1 with nothing written.
  int result;
  Bytes bytes;
  bool placeObject2 = false;
};

swf::Matrix Scaled(double s) {
  swf::Matrix m;
  m.scaleX = m.scaleY = s;
  return m;
}

swf::ColorTransform RedHalf() {
  swf::ColorTransform t;
  t.redMultiplier = 0.5;
  return t;
}

swf::ColorTransform AlphaHalf() {
  swf::ColorTransform t;
  t.alphaMultiplier = 0.5;
  return t;
}

class TagPlace_save : public testing::TestWithParam<PlaceCase> {};

TEST_P(TagPlace_save, writes_place_object) {
  const PlaceCase& c = GetParam();
  swf::TagHeader header;
  auto* place = new swf::TagPlace(&header);
  place->SetDepth(c.depth);
  // A negative character leaves SetCharacterId uncalled, so the placement has no character.
  if (c.character >= 0) place->SetCharacterId(static_cast<uint16_t>(c.character));
  place->SetPlacementMatrix(c.matrix);
  place->SetColorTransform(c.transform);
  place->SetPlaceObject2(c.placeObject2);
  swf::Data d;
  EXPECT_EQ(place->Save(d), c.result);
  EXPECT_EQ(Written(d), c.bytes);
}

// Record headers are little-endian code << 6 | length: 0x0106 is code 4 with length 6, and 0x0687
// is code 26 with length 7. Depth and character are written little-endian, so 50000 is 50 C3 and
// 50001 is 51 C3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagPlace_save,
    testing::Values(
        PlaceCase{"depth_50000", 50000, 50001, {}, {}, 0,
                  {0x06, 0x01,   // code 4, length 6
                   0x51, 0xC3,   // character 50001
                   0x50, 0xC3,   // depth 50000
                   0x02, 0x00}},  // identity matrix, no colour transform
        PlaceCase{"depth_0", 0, 1, {}, {}, 0, {0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00}},
        PlaceCase{"depth_65535", 65535, 1, {}, {}, 0,
                  {0x06, 0x01, 0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00}},
        // scale 2.0 = 0x20000 (19 bits): 1, 10011, SX, SY, 0, 00001, 0, 0
        PlaceCase{"scaled", 1, 1, Scaled(2), {}, 0,
                  {0x0B, 0x01, 0x01, 0x00, 0x01, 0x00,  //
                   0xCD, 0x00, 0x00, 0x20, 0x00, 0x00, 0x40}},
        // CXFORM without alpha: multipliers only, n = 10, 128, 256, 256
        PlaceCase{"colour_transform", 1, 1, {}, RedHalf(), 0,
                  {0x0B, 0x01, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00,  //
                   0x68, 0x80, 0x40, 0x10, 0x00}},
        PlaceCase{"unset_depth", -1, 1, {}, {}, -1, {}},
        PlaceCase{"depth_too_deep", 65536, 1, {}, {}, -1, {}},
        // PlaceObject can neither omit the character nor carry alpha
        PlaceCase{"no_character", 1, -1, {}, {}, -1, {}},
        PlaceCase{"alpha_transform", 1, 1, {}, AlphaHalf(), -1, {}},
        PlaceCase{"place2_depth_50000", 50000, 50001, {}, {}, 0,
                  {0x87, 0x06,  // code 26, length 7
                   0x06,        // a character and a matrix
                   0x50, 0xC3,  // depth 50000
                   0x51, 0xC3,  // character 50001
                   0x02, 0x00},
                  true},
        // CXFORMWITHALPHA: multipliers only, n = 10, 256, 256, 256, 128
        PlaceCase{"place2_alpha_transform", 1, 1, {}, AlphaHalf(), 0,
                  {0x8D, 0x06, 0x0E, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00,  //
                   0x69, 0x00, 0x40, 0x10, 0x02, 0x00},
                  true},
        PlaceCase{"place2_no_character", 1, -1, {}, {}, -1, {}, true},
        PlaceCase{"place2_depth_too_deep", 65536, 1, {}, {}, -1, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An ordinary placement adds no version requirement: PrepareSave returns 0 and the minimum version
// stays 0.
TEST(TagPlace_prepare, raises_no_version) {
  swf::TagHeader header;
  auto* place = new swf::TagPlace(&header);
  place->SetDepth(1);
  place->SetCharacterId(1);
  EXPECT_EQ(header.PrepareSave(), 0);
  EXPECT_EQ(header.MinimumVersion(), 0);
}

}  // namespace
