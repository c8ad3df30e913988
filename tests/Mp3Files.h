// MP3 data the tests make themselves (frame headers written bit by bit, bodies of filler
// bytes, never decoded by anything) and the sound read back out of saved movies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// The four header bytes: version field (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), layer field
// (1 layer 3, 2 layer 2, 3 layer 1), bitrate and rate indices, padding, channel mode
// (3 mono), protection bit clear.
Bytes Mp3Header(int versionField, int layerField, int bitrateIndex, int rateIndex,
                bool padding = false, int channelMode = 0);

// A frame of `length` bytes: `header` then filler that never holds 0xFF (so no header can
// be found inside it), varying with `seed`.
Bytes Mp3FrameBytes(const Bytes& header, size_t length, uint8_t seed);

// `count` MPEG-1 layer 3 frames at 128 kbit/s and 44100 Hz, stereo: 417 bytes each, every
// third one padded to 418. Each frame's filler differs.
Bytes Mp3File44100(int count);
// `count` MPEG-2 layer 3 frames at 32 kbit/s and 22050 Hz: 104 bytes each (mono or joint
// stereo).
Bytes Mp3File22050(int count, bool mono);

// An ID3v2.3 tag of exactly `size` bytes (at least 10), header included.
Bytes Id3v2Tag(size_t size);
// An ID3v1 tag: 128 bytes starting "TAG".
Bytes Id3v1Tag();

// The bytes of an MP3 file between its ID3 tags, found without the code under test.
Bytes FramesBetweenTags(const Bytes& file);

// The sound of a saved plain movie's top level, read back.
struct SavedDefineSound {
  uint16_t id = 0;
  uint8_t format = 0;
  uint32_t sampleCount = 0;
  int16_t seek = 0;
  Bytes frames;
};
struct SavedStream {
  int headCode = 0;  // 0 without a head
  uint8_t playback = 0;
  uint8_t format = 0;
  uint16_t samplesPerFrame = 0;
  int16_t latencySeek = 0;
  size_t headBeforeFrame = 0;  // frames (ShowFrames) before the head
  std::vector<uint16_t> sampleCounts;  // one per block, in order
  std::vector<uint16_t> seeks;
  std::vector<size_t> blockFrames;  // ShowFrames before each block
  Bytes frames;                      // the blocks' frames concatenated
  size_t showFrames = 0;             // ShowFrames of the top level
  size_t oldRecords = 0;             // SoundStreamHead (18) records
};
std::optional<SavedDefineSound> DefineSoundOf(std::span<const uint8_t> movie, uint16_t id);
SavedStream StreamOf(std::span<const uint8_t> movie);

// The path of a sample in tests/data/mp3.
std::string Mp3Sample(const std::string& name);

}  // namespace testing_support
