// The three sound tags written from their values: one table of values and the bytes each
// must give. A record header is spelled as its two bytes in binary: the code's two low bits
// and the 6-bit length, then the code's eight high bits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "swf/TagDefineSound.h"
#include "swf/TagHeader.h"
#include "swf/TagSoundStreamBlock.h"
#include "swf/TagSoundStreamHead.h"

namespace {

using testing_support::Bytes;
using testing_support::Cat;

void SetFrames(swf::TagSoundStreamBlock& tag, const Bytes& frames) {
  std::memcpy(tag.AllocateFrames(frames.size()), frames.data(), frames.size());
}
void SetFrames(swf::TagDefineSound& tag, const Bytes& frames) {
  std::memcpy(tag.AllocateFrames(frames.size()), frames.data(), frames.size());
}

struct Case {
  const char* name;
  std::function<swf::TagBase*(swf::TagHeader&)> make;
  Bytes bytes;
};

TEST(SoundTags_save, each_value_gives_its_bytes) {
  const Case cases[] = {
      {"stream head, mono 22050 Hz, 1837 samples per frame",
       [](swf::TagHeader& root) {
         auto* head = new swf::TagSoundStreamHead(&root);
         head->SetFormat(0x2A);
         head->SetSamplesPerFrame(1837);
         return head;
       },
       {0b01'000110, 0b00001011,  // SoundStreamHead2 (45), 6 bytes
        0x0A,                     // playback: 22050 Hz, 16-bit, mono
        0x2A,                     // MP3, 22050 Hz, 16-bit, mono
        0x2D, 0x07,               // 1837 samples per frame
        0x7F, 0x06}},             // latency seek 1663
      {"stream block of 5 bytes",
       [](swf::TagHeader& root) {
         auto* block = new swf::TagSoundStreamBlock(&root);
         block->SetSampleCount(4608);
         block->SetSeekSamples(730);
         SetFrames(*block, {1, 2, 3, 4, 5});
         return block;
       },
       {0b11'001001, 0b00000100,  // SoundStreamBlock (19), 9 bytes
        0x00, 0x12,               // 4608 samples
        0xDA, 0x02,               // seek 730
        1, 2, 3, 4, 5}},
      {"stream block without frames",
       [](swf::TagHeader& root) {
         auto* block = new swf::TagSoundStreamBlock(&root);
         block->SetSeekSamples(1663);
         block->AllocateFrames(0);
         return block;
       },
       {0b11'000100, 0b00000100,  // SoundStreamBlock, 4 bytes
        0x00, 0x00, 0x7F, 0x06}},
      {"stream block of 100 bytes: long header",
       [](swf::TagHeader& root) {
         auto* block = new swf::TagSoundStreamBlock(&root);
         block->SetSampleCount(576);
         SetFrames(*block, Bytes(100, 9));
         return block;
       },
       Cat({{0b11'111111, 0b00000100,  // SoundStreamBlock, long form
             104, 0, 0, 0,             // 104 bytes
             0x40, 0x02, 0x00, 0x00},  // 576 samples, seek 0
            Bytes(100, 9)})},
      {"event sound 7, stereo 44100 Hz",
       [](swf::TagHeader& root) {
         auto* sound = new swf::TagDefineSound(&root);
         sound->SetId(7);
         sound->SetFormat(0x2F);
         sound->SetSampleCount(11520);
         SetFrames(*sound, {0xFF, 0xFB, 0x90});
         return sound;
       },
       {0b10'001100, 0b00000011,  // DefineSound (14), 12 bytes
        7, 0,                     // id
        0x2F,                     // MP3, 44100 Hz, 16-bit, stereo
        0x00, 0x2D, 0x00, 0x00,   // 11520 samples
        0x00, 0x00,               // seek 0
        0xFF, 0xFB, 0x90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swf::TagHeader root;
    swf::TagBase* tag = c.make(root);
    swf::Data data;
    EXPECT_EQ(tag->Save(data), 0);
    const auto bytes = data.Bytes();
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.bytes);
    // MP3 sound needs version 4; the head and the event sound say so for the blocks too.
    EXPECT_EQ(tag->PrepareSave(), 0);
    EXPECT_EQ(root.MinimumVersion(), tag->IsA("SoundStreamBlock") ? 0 : 4);
  }
}

TEST(SoundTags_identity, an_event_sound_is_found_by_its_id) {
  swf::TagHeader root;
  auto* sound = new swf::TagDefineSound(&root);
  sound->SetId(12);
  EXPECT_TRUE(sound->Identifies(swf::kTagDefineSound, 12));
  EXPECT_FALSE(sound->Identifies(swf::kTagDefineSound, 13));
  EXPECT_FALSE(sound->Identifies(swf::kTagDefineShape, 12));
}

}  // namespace
