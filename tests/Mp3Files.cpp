/*
 * Builds MP3 frames and ID3 tags byte by byte, and reads sound records back out of saved movies
 * through MovieTagRecords. DefineSoundOf and StreamOf parse little-endian fields of DefineSound,
 * SoundStreamHead2 and SoundStreamBlock bodies, and pass over records too short to hold those
 * fields.
 */
#include "Mp3Files.h"

#include "TestSupport.h"

namespace testing_support {

Bytes Mp3Header(int versionField, int layerField, int bitrateIndex, int rateIndex, bool padding,
                int channelMode) {
  // The 11-bit sync fills the top bits, and each field is shifted to its position. Version 3,
  // layer 1, bitrate 9, rate 0 and channel mode 1 give 0xFFFB9040, with bit 16 set to mean no CRC.
  const uint32_t word = 0xFFE00000u | uint32_t(versionField) << 19 | uint32_t(layerField) << 17 |
                        1u << 16 /* no CRC */ | uint32_t(bitrateIndex) << 12 |
                        uint32_t(rateIndex) << 10 | uint32_t(padding) << 9 |
                        uint32_t(channelMode) << 6;
  return {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
}

Bytes Mp3FrameBytes(const Bytes& header, size_t length, uint8_t seed) {
  Bytes frame = header;
  // Filler is taken modulo 0xFE, so it ranges over 0 to 0xFD and can never be 0xFF.
  for (size_t i = frame.size(); i < length; ++i) frame.push_back(uint8_t((i * 7 + seed * 13) % 0xFE));
  return frame;
}

Bytes Mp3File44100(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    // 144 * 128000 / 44100 = 417.96, truncated to 417. Every third frame carries the padding byte
    // and is 418.
    const bool padded = i % 3 == 2;
    // MPEG-1, layer 3, 128 kbit/s (index 9), 44100 Hz (index 0), joint stereo.
    const Bytes frame = Mp3FrameBytes(Mp3Header(3, 1, 9, 0, padded, 1), padded ? 418 : 417,
                                      uint8_t(i));
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

Bytes Mp3File22050(int count, bool mono) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    // MPEG-2, layer 3, 32 kbit/s (index 4), 22050 Hz (index 0): 72000 * 32 / 22050 = 104.
    const Bytes frame = Mp3FrameBytes(Mp3Header(2, 1, 4, 0, false, mono ? 3 : 1), 104, uint8_t(i));
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

// size must be at least 10. The body length is stored syncsafe, seven bits per byte with the top
// bit clear: 200 is written 00 00 01 48.
Bytes Id3v2Tag(size_t size) {
  const size_t body = size - 10;
  Bytes tag = {'I', 'D', '3', 3, 0, 0, uint8_t(body >> 21 & 0x7F), uint8_t(body >> 14 & 0x7F),
               uint8_t(body >> 7 & 0x7F), uint8_t(body & 0x7F)};
  // Real tags hold pictures whose bytes may look like anything: here, valid frame headers
  // (MPEG-1 layer 3, 128 kbit/s, 44100 Hz) at every fourth byte.
  constexpr uint8_t kLookalike[] = {0xFF, 0xFB, 0x90, 0x44};
  for (size_t i = 0; i < body; ++i) tag.push_back(kLookalike[i % 4]);
  return tag;
}

Bytes Id3v1Tag() {
  Bytes tag = {'T', 'A', 'G'};
  tag.resize(128, ' ');
  tag[127] = 0xFF;  // genre: none
  return tag;
}

// Skips each leading ID3v2 tag by its syncsafe size, adding 10 bytes when flag 0x10 announces a
// footer. It then drops a trailing 128-byte ID3v1 tag that starts with "TAG".
Bytes FramesBetweenTags(const Bytes& file) {
  size_t start = 0;
  while (file.size() - start >= 10 && file[start] == 'I' && file[start + 1] == 'D' &&
         file[start + 2] == '3') {
    const size_t body = size_t(file[start + 6]) << 21 | size_t(file[start + 7]) << 14 |
                        size_t(file[start + 8]) << 7 | file[start + 9];
    start += 10 + body + ((file[start + 5] & 0x10) ? 10 : 0);
  }
  size_t end = file.size();
  if (end >= start + 128 && file[end - 128] == 'T' && file[end - 127] == 'A' &&
      file[end - 126] == 'G') {
    end -= 128;
  }
  // Empty when the tags cover the whole file, or when a tag's declared size reaches past its end.
  if (start >= end) return {};
  return Bytes(file.begin() + long(start), file.begin() + long(end));
}

namespace {

uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

std::optional<SavedDefineSound> DefineSoundOf(std::span<const uint8_t> movie, uint16_t id) {
  for (const SplitTag& tag : MovieTagRecords(movie)) {
    if (tag.code != swf::kTagDefineSound || tag.body.size() < 9 || Le16(tag.body, 0) != id) {
      continue;
    }
    SavedDefineSound sound;
    sound.id = id;
    sound.format = tag.body[2];
    // The 32-bit sample count is stored as two 16-bit halves, low half first.
    sound.sampleCount = uint32_t(Le16(tag.body, 3)) | uint32_t(Le16(tag.body, 5)) << 16;
    sound.seek = int16_t(Le16(tag.body, 7));
    sound.frames.assign(tag.body.begin() + 9, tag.body.end());
    return sound;
  }
  return std::nullopt;
}

// The ShowFrames counted so far give the frame position of the head and of each block. A block's
// first four bytes are its sample count and seek, and the rest is appended to frames.
SavedStream StreamOf(std::span<const uint8_t> movie) {
  SavedStream s;
  for (const SplitTag& tag : MovieTagRecords(movie)) {
    switch (tag.code) {
      case swf::kTagShowFrame: ++s.showFrames; break;
      case swf::kTagSoundStreamHead: ++s.oldRecords; break;
      case swf::kTagSoundStreamHead2:
        if (tag.body.size() < 6) break;
        // A later SoundStreamHead2 overwrites the fields taken from an earlier one.
        s.headCode = tag.code;
        s.playback = tag.body[0];
        s.format = tag.body[1];
        s.samplesPerFrame = Le16(tag.body, 2);
        s.latencySeek = int16_t(Le16(tag.body, 4));
        s.headBeforeFrame = s.showFrames;
        break;
      case swf::kTagSoundStreamBlock:
        if (tag.body.size() < 4) break;
        s.sampleCounts.push_back(Le16(tag.body, 0));
        s.seeks.push_back(Le16(tag.body, 2));
        s.blockFrames.push_back(s.showFrames);
        s.frames.insert(s.frames.end(), tag.body.begin() + 4, tag.body.end());
        break;
      default: break;
    }
  }
  return s;
}

// TALLIS_SOURCE_DIR is a build-time string naming the source tree.
std::string Mp3Sample(const std::string& name) {
  return std::string(TALLIS_SOURCE_DIR) + "/tests/data/mp3/" + name;
}

}  // namespace testing_support
