/*
 * Finds the MP3 frames in a file and copies them, never decoded, into sound tags. FindMp3Extent
 * bounds the data between the ID3 tags, FindStreamStart picks a first header that later headers
 * confirm, and NextFrame walks whole frames by each header's length. A streaming sound takes
 * OpenMp3Stream, then MakeStreamHead, then NextStreamBlock until it returns null; all of these
 * share the Mp3Stream's position, seekCarry and notes. CountStreamBlocks may come between them,
 * because it puts the position back. MakeDefineSound instead makes two passes over the same
 * frames: one to count and size them, one to copy them.
 */
#include "swf/Mp3Stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "swf/Errors.h"
#include "swf/TagDefineSound.h"
#include "swf/TagFlags.h"
#include "swf/TagSoundStreamBlock.h"
#include "swf/TagSoundStreamHead.h"

namespace swf {
namespace {

// An ID3v2 tag: "ID3", version and revision (never 0xFF), flags, then the size of what
// follows the 10-byte header as four 7-bit bytes, most significant first.
constexpr uint8_t kId3v2Magic[] = {'I', 'D', '3'};
constexpr size_t kId3v2HeaderSize = 10;
constexpr uint8_t kId3v2FooterFlag = 0x10;  // a 10-byte footer follows the tag (version 2.4)
// An ID3v1 tag: the last 128 bytes of a file, starting "TAG".
constexpr uint8_t kId3v1Magic[] = {'T', 'A', 'G'};
constexpr uint64_t kId3v1Size = 128;

// The header search and the headers that must agree with the first one.
constexpr int kConfirmingHeaders = 4;

// More frame bytes than this would not fit in a movie a player loads (nor in our writer's
// 512 MiB).
constexpr uint64_t kMaxSoundBytes = uint64_t{256} << 20;

// The size of the ID3v2 tag at `at`, header and footer included; 0 when there is none.
uint64_t Id3v2Size(Mp3Source& file, uint64_t at) {
  std::array<uint8_t, kId3v2HeaderSize> h;
  // A read past the size fails and gives 0, which ends FindMp3Extent's loop once the start has
  // reached the end.
  if (!file.Read(at, h)) return 0;
  if (!std::equal(std::begin(kId3v2Magic), std::end(kId3v2Magic), h.begin())) return 0;
  // A version or revision of 0xFF cannot begin a tag, so these bytes are taken as no tag.
  if (h[3] == 0xFF || h[4] == 0xFF) return 0;
  uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (h[i] & 0x80) return 0;  // not a 7-bit size: not a tag
    size = size << 7 | h[i];
  }
  // Example: size bytes 00 00 02 01 give 2 << 7 | 1 = 257, so the tag spans 267 bytes, or 277 with
  // the footer flag.
  return kId3v2HeaderSize + size + ((h[5] & kId3v2FooterFlag) ? kId3v2HeaderSize : 0);
}

// The next header from `from` whose whole frame lies before `end`. A frame that runs past
// the end is noted and not counted.
std::optional<Mp3Frame> NextFrame(Mp3Source& file, uint64_t from, uint64_t end,
                                  Mp3Notes* notes) {
  std::optional<Mp3Frame> frame = ReadFrameHeader(file, from, end);
  if (!frame) return std::nullopt;
  // ReadFrameHeader returns only headers whose four bytes lie before `end`, so end - at cannot
  // wrap here.
  if (frame->header.frameLength > end - frame->at) {
    // Only the first cut-off frame is recorded; a later walk that meets it again keeps the earlier
    // note.
    if (notes && !notes->cutOffAt) {
      notes->cutOffAt = frame->at;
      notes->cutOffLength = frame->header.frameLength;
    }
    return std::nullopt;
  }
  return frame;
}

// The rate code comes from the MPEG version, not from the frame's own rate. For example, an MPEG-1
// stereo frame gives the MP3 compression, the 44100 Hz code, the 16-bit bit and the stereo bit.
uint8_t FormatByte(const Mp3FrameHeader& first) {
  const DeclaredRate declared = DeclaredRateOf(first.version);
  return static_cast<uint8_t>(SoundFormat::kCompressionMp3 |
                              declared.code << SoundFormat::kRateShift | SoundFormat::k16Bit |
                              (first.mono ? 0 : SoundFormat::kStereo));
}

// The two rates differ when, say, a 48000 Hz MPEG-1 file is declared at 44100 Hz;
// Mp3Notes::Warnings reports that.
void NoteRates(const Mp3FrameHeader& first, Mp3Notes& notes) {
  notes.fileRate = first.sampleRate;
  notes.declaredRate = DeclaredRateOf(first.version).rate;
}

}  // namespace

Mp3Extent FindMp3Extent(Mp3Source& file) {
  Mp3Extent extent{0, file.Size()};
  // Some files carry more than one tag; each skip moves on by at least a header.
  while (const uint64_t tag = Id3v2Size(file, extent.start)) {
    // A tag claiming more than what is left moves the start to the end, so the start never passes
    // the end and the subtractions below cannot wrap.
    extent.start = tag > extent.end - extent.start ? extent.end : extent.start + tag;
  }
  std::array<uint8_t, 3> tail;
  // The ID3v1 check needs 128 bytes after the start, so it never reaches back into a skipped ID3v2
  // tag.
  if (extent.end - extent.start >= kId3v1Size && file.Read(extent.end - kId3v1Size, tail) &&
      std::equal(tail.begin(), tail.end(), std::begin(kId3v1Magic))) {
    extent.end -= kId3v1Size;
  }
  return extent;
}

std::optional<Mp3Frame> ReadFrameHeader(Mp3Source& file, uint64_t from, uint64_t end) {
  // Stops after kMp3SearchBytes, that is 2500 candidates. A failed read ends the search with none
  // instead of moving on.
  for (uint64_t at = from; at - from < kMp3SearchBytes && at < end && end - at >= 4; at += 4) {
    uint8_t bytes[4];
    if (!file.Read(at, bytes)) return std::nullopt;
    const Mp3FrameHeader header = DecodeFrameHeader(FrameHeaderWord(bytes));
    if (header.Valid()) return Mp3Frame{header, at};
  }
  return std::nullopt;
}

std::optional<Mp3Frame> FindStreamStart(Mp3Source& file, uint64_t from, uint64_t end) {
  // Each round starts four bytes past the last candidate, so the search ends.
  for (uint64_t at = from; std::optional<Mp3Frame> first = ReadFrameHeader(file, at, end);) {
    at = first->at + 4;
    uint64_t next = at;
    int agreeing = 0;
    // Each confirming header is searched from four bytes past the one found before it and must
    // match `first` by SameStreamAs; a missing or different one rejects this candidate.
    while (agreeing < kConfirmingHeaders) {
      const std::optional<Mp3Frame> other = ReadFrameHeader(file, next, end);
      if (!other || !first->header.SameStreamAs(other->header)) break;
      ++agreeing;
      next = other->at + 4;
    }
    if (agreeing == kConfirmingHeaders) return first;
  }
  // Reached when no candidate had four agreeing followers, such as a file of only three frames:
  // the first valid header from `from` is used instead.
  return ReadFrameHeader(file, from, end);
}

std::vector<std::string> Mp3Notes::Warnings() const {
  std::vector<std::string> lines;
  // Only NoteRates sets these rates, so zero means no frame was seen and no warning is given.
  if (fileRate > 0 && declaredRate > 0 && fileRate != declaredRate) {
    lines.push_back(Detail("its sample rate of %d Hz cannot be declared in a movie; it is "
                           "declared as %d Hz",
                           fileRate, declaredRate));
  }
  if (cutOffAt) {
    lines.push_back(Detail("the frame at offset %llu claims %llu bytes, past the end of the "
                           "data; it is left out",
                           static_cast<unsigned long long>(*cutOffAt),
                           static_cast<unsigned long long>(cutOffLength)));
  }
  return lines;
}

DeclaredRate DeclaredRateOf(int32_t version) {
  switch (version) {
    case 1: return {44100, SoundFormat::kRate44100};
    case 2: return {22050, SoundFormat::kRate22050};
    default: return {11025, SoundFormat::kRate11025};
  }
}

// The three declared rates give 1152 samples per frame for 44100 Hz, and 576 for 22050 and 11025.
int32_t SamplesPerMp3Frame(int32_t declaredRate) { return declaredRate <= 32000 ? 576 : 1152; }

std::unique_ptr<Mp3Stream> OpenMp3Stream(const char* path, std::string& problem) {
  std::unique_ptr<Mp3Source> file = Mp3Source::Open(path, problem);
  if (!file) return nullptr;
  return OpenMp3Stream(std::move(file));
}

std::unique_ptr<Mp3Stream> OpenMp3Stream(std::unique_ptr<Mp3Source> file) {
  auto stream = std::make_unique<Mp3Stream>();
  stream->file = std::move(file);
  // The first block of a new stream carries the MP3 latency as its seek samples.
  stream->seekCarry = TagSoundStreamHead::kMp3LatencySeek;
  const Mp3Extent extent = FindMp3Extent(*stream->file);
  stream->dataStart = stream->position = extent.start;
  stream->dataEnd = extent.end;
  return stream;
}

TagSoundStreamHead* MakeStreamHead(Mp3Stream& stream, float frameRate, TagBase* parent,
                                   std::string& problem) {
  const std::optional<Mp3Frame> first =
      FindStreamStart(*stream.file, stream.dataStart, stream.dataEnd);
  if (!first) {
    problem = "no MP3 frames found";
    return nullptr;
  }
  // Resets the position so that the blocks start from the data start, wherever it was moved
  // before.
  stream.position = stream.dataStart;
  stream.sampleRate = DeclaredRateOf(first->header.version).rate;
  stream.format = FormatByte(first->header);
  NoteRates(first->header, stream.notes);
  // Example: 44100 Hz at 24 frames per second gives floor(1837.5) = 1837. A zero, negative or NaN
  // frame rate gives 0 here, and a rate below one gives more than the sample rate (0.5 gives
  // 88200); both fail the check below.
  const double perFrame = frameRate > 0 ? std::floor(stream.sampleRate / double{frameRate}) : 0;
  // At least one frame per second: a block's samples then stay within its 16 bits.
  if (!(perFrame >= 1 && perFrame <= stream.sampleRate)) {
    problem = Detail("a frame rate of %g frames per second gives no whole number of samples "
                     "per frame",
                     double{frameRate});
    return nullptr;
  }
  stream.samplesPerFrame = static_cast<uint16_t>(perFrame);
  // The head is made only after every check, so nothing is put under `parent` on failure.
  auto* head = new TagSoundStreamHead(parent);
  head->SetFormat(stream.format);
  head->SetSamplesPerFrame(stream.samplesPerFrame);
  head->SetLatencySeek(TagSoundStreamHead::kMp3LatencySeek);
  return head;
}

uint32_t CountStreamBlocks(Mp3Stream& stream) {
  // Zero until MakeStreamHead succeeds; this also keeps the division below from dividing by zero.
  if (stream.samplesPerFrame == 0) return 0;
  uint64_t frames = 0;
  for (uint64_t at = stream.position;;) {
    const std::optional<Mp3Frame> frame =
        NextFrame(*stream.file, at, stream.dataEnd, &stream.notes);
    if (!frame) break;
    ++frames;
    at = frame->at + frame->header.frameLength;
  }
  stream.position = stream.dataStart;
  // Example: 100 frames at 44100 Hz hold 115200 samples; at 1837 per movie frame that is 62
  // blocks, with the remainder dropped.
  const uint64_t blocks =
      frames * uint64_t(SamplesPerMp3Frame(stream.sampleRate)) / stream.samplesPerFrame;
  return static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
}

TagSoundStreamBlock* NextStreamBlock(Mp3Stream& stream, TagBase* parent) {
  if (stream.exhausted) return nullptr;
  // The carry owed on entry becomes this block's seek samples.
  const auto seek = static_cast<uint16_t>(stream.seekCarry);
  const int32_t perMp3Frame = SamplesPerMp3Frame(stream.sampleRate);
  int32_t samples = stream.seekCarry + stream.samplesPerFrame;
  std::vector<Mp3Frame> frames;
  uint64_t bytes = 0;
  // Takes frames while more than one frame's worth is owed. Example with a carry of 0, 1837 per
  // movie frame and 1152 per MP3 frame: 1837 takes one frame and carries 685; the next block has
  // 685 + 1837 = 2522, takes two frames and carries 218. Unless the frames run out, the carry
  // stays at most 1152, so a block's samples stay below 1152 + 44100.
  while (samples > perMp3Frame) {
    const std::optional<Mp3Frame> frame =
        NextFrame(*stream.file, stream.position, stream.dataEnd, &stream.notes);
    if (!frame) {
      // Running out still returns this block with the frames found so far; the next call returns
      // null.
      stream.exhausted = true;
      stream.position = stream.dataStart;
      break;
    }
    frames.push_back(*frame);
    bytes += frame->header.frameLength;
    stream.position = frame->at + frame->header.frameLength;
    samples -= perMp3Frame;
  }
  stream.seekCarry = samples;

  auto* block = new TagSoundStreamBlock(parent);
  // Room is made for every frame found. After a failed read the block holds only the frames copied
  // before it, and its sample count matches those frames.
  uint8_t* out = block->AllocateFrames(static_cast<size_t>(bytes));
  size_t copied = 0, count = 0;
  for (const Mp3Frame& frame : frames) {
    const size_t length = frame.header.frameLength;
    if (!stream.file->Read(frame.at, std::span<uint8_t>(out + copied, length))) {
      stream.exhausted = true;
      break;
    }
    copied += length;
    ++count;
  }
  block->SetFrameSize(copied);
  block->SetSampleCount(static_cast<uint16_t>(count * perMp3Frame));
  block->SetSeekSamples(seek);
  return block;
}

TagDefineSound* MakeDefineSound(Mp3Source& file, uint16_t id, TagBase* parent,
                                std::string& problem, Mp3Notes* notes) {
  // Counting and copying both walk from the extent start, while `first` supplies only the format
  // and the rates.
  const Mp3Extent extent = FindMp3Extent(file);
  const std::optional<Mp3Frame> first = FindStreamStart(file, extent.start, extent.end);
  if (!first) {
    problem = "no MP3 frames found";
    return nullptr;
  }
  // The notes are gathered locally and handed out even when the sound is refused, so a caller can
  // still warn.
  Mp3Notes found;
  NoteRates(first->header, found);
  uint64_t frames = 0, bytes = 0;
  for (uint64_t at = extent.start;;) {
    const std::optional<Mp3Frame> frame = NextFrame(file, at, extent.end, &found);
    if (!frame) break;
    ++frames;
    bytes += frame->header.frameLength;
    at = frame->at + frame->header.frameLength;
  }
  if (notes) *notes = found;
  // Frames were seen, but every one ran past the end, for example a single cut-off frame.
  if (frames == 0) {
    problem = "no complete MP3 frame found";
    return nullptr;
  }
  const int32_t declared = DeclaredRateOf(first->header.version).rate;
  // Samples per frame come from the declared rate, the same rate the format byte states.
  const uint64_t samples = frames * uint64_t(SamplesPerMp3Frame(declared));
  if (bytes > kMaxSoundBytes || samples > UINT32_MAX) {
    problem = Detail("its %llu bytes of frames are more than one sound may hold",
                     static_cast<unsigned long long>(bytes));
    return nullptr;
  }

  auto* sound = new TagDefineSound(parent);
  sound->SetId(id);
  sound->SetFormat(FormatByte(first->header));
  sound->SetSampleCount(static_cast<uint32_t>(samples));
  uint8_t* out = sound->AllocateFrames(static_cast<size_t>(bytes));
  size_t copied = 0;
  // The second pass must meet the same frames as the first. A missing frame, a frame longer than
  // the bytes left, or a failed read means the file changed; the tag made under `parent` is then
  // detached and deleted, so no half-filled tag remains.
  for (uint64_t at = extent.start; copied < bytes;) {
    // No notes are passed, because the first pass already recorded them.
    const std::optional<Mp3Frame> frame = NextFrame(file, at, extent.end, nullptr);
    const size_t length = frame ? frame->header.frameLength : 0;
    if (!frame || length > bytes - copied ||
        !file.Read(frame->at, std::span<uint8_t>(out + copied, length))) {
      problem = "the file changed while it was read";
      sound->Detach();
      sound->ClearLinks();
      delete sound;
      return nullptr;
    }
    copied += length;
    at = frame->at + length;
  }
  return sound;
}

}  // namespace swf
