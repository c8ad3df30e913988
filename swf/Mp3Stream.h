// Cutting an MP3 file into sound tags: an event sound (all frames in one DefineSound) or a
// streaming sound (a head, then one block of frames per movie frame). MP3 frames are found
// by their headers and copied byte for byte; sound is never decoded.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "swf/Mp3FrameHeader.h"
#include "swf/Mp3Source.h"

namespace swf {

class TagBase;
class TagDefineSound;
class TagSoundStreamBlock;
class TagSoundStreamHead;

// A header search looks this far from where it starts, in steps of four bytes.
inline constexpr uint64_t kMp3SearchBytes = 10000;

// One frame header found in a file, at byte offset `at`.
struct Mp3Frame {
  Mp3FrameHeader header;
  uint64_t at = 0;
};

// Where a file's MP3 data lies: after its leading ID3v2 tags, before a closing ID3v1 tag.
struct Mp3Extent {
  uint64_t start = 0;
  uint64_t end = 0;
};
Mp3Extent FindMp3Extent(Mp3Source& file);

// The first valid header at `from`, `from` + 4, ... up to kMp3SearchBytes on, whose four
// bytes lie before `end`; none when there is none.
std::optional<Mp3Frame> ReadFrameHeader(Mp3Source& file, uint64_t from, uint64_t end);

// The header of the stream that starts at `from`: the first header that four following
// headers agree with, or else the first valid header there; none when there is none.
std::optional<Mp3Frame> FindStreamStart(Mp3Source& file, uint64_t from, uint64_t end);

// What a caller may want to tell about a file beyond the sound made of it.
struct Mp3Notes {
  int32_t fileRate = 0;      // the first frame's sample rate, Hz
  int32_t declaredRate = 0;  // the rate a movie can declare for it, Hz
  // The offset of a last frame whose length runs past the end of the data, which is left
  // out; none when the frames end cleanly.
  std::optional<uint64_t> cutOffAt;
  uint64_t cutOffLength = 0;
  // One line each (no line break) for what deserves a warning.
  std::vector<std::string> Warnings() const;
};

// A file opened for a streaming sound.
struct Mp3Stream {
  uint8_t format = 0;  // the stream format byte
  int32_t seekCarry = 0;  // samples
  uint64_t dataStart = 0;
  uint16_t samplesPerFrame = 0;  // per movie frame
  int32_t sampleRate = 0;        // as declared: 44100, 22050 or 11025
  std::unique_ptr<Mp3Source> file;
  bool exhausted = false;

  uint64_t position = 0;  // where the next block's frames are searched from
  uint64_t dataEnd = 0;
  Mp3Notes notes;
};

// The declared rate and its rate code for an MPEG version, whatever rate the frames have:
// 44100 Hz for MPEG-1, 22050 for MPEG-2, 11025 for MPEG-2.5.
struct DeclaredRate {
  int32_t rate;
  uint8_t code;
};
DeclaredRate DeclaredRateOf(int32_t version);
// Samples in one MP3 frame at a declared rate.
int32_t SamplesPerMp3Frame(int32_t declaredRate);

// Opens the file; null, with the reason in `problem`, when it cannot be read.
std::unique_ptr<Mp3Stream> OpenMp3Stream(const char* path, std::string& problem);
// The same over a source already open.
std::unique_ptr<Mp3Stream> OpenMp3Stream(std::unique_ptr<Mp3Source> file);

// Finds the stream's first frame and makes its head under `parent` for a movie playing
// `frameRate` frames per second. Null, with the reason in `problem`, when the file holds no
// frame or the rate gives no whole sample per movie frame. The stream is then at its data
// start.
TagSoundStreamHead* MakeStreamHead(Mp3Stream& stream, float frameRate, TagBase* parent,
                                   std::string& problem);
// Blocks the stream fills from its current position (frames x samples per frame over the
// samples per movie frame); the stream goes back to its data start.
uint32_t CountStreamBlocks(Mp3Stream& stream);
// The next block under `parent`, with the frames that cover one movie frame's samples plus
// the carry; null once the stream is exhausted.
TagSoundStreamBlock* NextStreamBlock(Mp3Stream& stream, TagBase* parent);

// All frames of `file` as one event sound with character `id` under `parent`; null, with
// the reason in `problem`, when it holds no frame or too many bytes for one tag.
TagDefineSound* MakeDefineSound(Mp3Source& file, uint16_t id, TagBase* parent,
                                std::string& problem, Mp3Notes* notes = nullptr);

}  // namespace swf
