// An MP3 file laid over the movie's top-level timeline as its streaming sound: a head
// before the start frame's ShowFrame, then one block of MP3 frames before each frame's
// ShowFrame, so that the sound plays in step with the frames.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/ByteReader.h"
#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/Mp3Stream.h"
#include "swf/SimpleTags.h"
#include "swf/TagCode.h"
#include "swf/TagSoundStreamBlock.h"
#include "swf/TagSoundStreamHead.h"
#include "swf/TagUnknown.h"

namespace {

// A header's frame count is 16 bits: a movie never grows beyond it.
constexpr uint32_t kMaxFrames = UINT16_MAX;

bool IsStreamCode(int code) {
  return code == swf::kTagSoundStreamHead || code == swf::kTagSoundStreamBlock ||
         code == swf::kTagSoundStreamHead2;
}

// Takes the streaming-sound records out of a run of raw records; true when nothing is left.
bool RemoveStreamRecords(swf::TagChunk& chunk) {
  movie::ByteReader records(std::span<const uint8_t>(chunk.Bytes(), size_t(chunk.Size())));
  std::vector<uint8_t> kept;
  bool removed = false;
  while (!records.AtEnd()) {
    const std::optional<movie::TagRecordView> record = movie::NextTagRecord(records);
    // Runs hold only complete records; anything else stays as it is.
    if (!record) return false;
    if (IsStreamCode(record->code)) {
      removed = true;
    } else {
      const auto bytes = records.Slice(record->start, records.Position());
      kept.insert(kept.end(), bytes.begin(), bytes.end());
    }
  }
  if (!removed) return false;
  if (kept.empty()) return true;
  chunk.SetData(kept);
  return false;
}

// Whether `tag` is (or holds only) part of a streaming sound, once what it holds of one is
// taken out.
bool IsOldStream(swf::TagBase* tag) {
  if (tag->IsA("SoundStreamHead") || tag->IsA("SoundStreamBlock")) return true;
  if (tag->IsA("unknown")) return IsStreamCode(static_cast<swf::TagUnknown*>(tag)->Code());
  if (tag->IsA("chunk")) return RemoveStreamRecords(*static_cast<swf::TagChunk*>(tag));
  return false;
}

void Discard(swf::TagBase* tag) {
  tag->Detach();
  tag->ClearLinks();
  delete tag;
}

uint32_t TopLevelFrames(swf::TagBase& root) {
  uint32_t frames = 0;
  for (swf::TagBase* t = root.Children(); t; t = t->Next()) {
    if (t->IsA("showframe")) frames += static_cast<swf::TagShowFrame*>(t)->Count();
  }
  return frames;
}

}  // namespace

int CSwfProcessor::SetSoundStream(const char* mp3, int32_t startFrame, int32_t all) {
  const std::string path = mp3 ? mp3 : "";
  auto notLaid = [&path](const std::string& reason) {
    swf::Diagnose("WARNING: sound stream not laid in: %s: %s\n", path.c_str(), reason.c_str());
    return 0;
  };
  std::string problem;
  std::unique_ptr<swf::Mp3Stream> stream = swf::OpenMp3Stream(path.c_str(), problem);
  if (!stream) return notLaid(problem);

  const int64_t start = startFrame <= 0 ? int64_t{startFrame} + 1 : startFrame;
  const uint32_t frames = TopLevelFrames(*model_);
  if (start < 1) {
    return notLaid(swf::Detail("start frame %d is before the first frame", startFrame));
  }
  if (frames == 0) {
    // A movie loaded for bitmap replacement keeps its frames inside raw records.
    return notLaid("no frame found on the movie's timeline");
  }
  if (start > frameCount || start > frames) {
    return notLaid(swf::Detail("start frame %d is beyond the movie's %u frames", startFrame,
                               std::min<uint32_t>(frames, static_cast<uint32_t>(
                                                              std::max(frameCount, 0)))));
  }
  if (frameRate <= 0) return notLaid("the movie's frame rate is 0");
  // The head is made before the movie is touched, so a file without frames changes nothing.
  std::unique_ptr<swf::TagSoundStreamHead> head(
      swf::MakeStreamHead(*stream, static_cast<float>(frameRate), nullptr, problem));
  if (!head) return notLaid(problem);

  uint32_t j = 0;        // frames passed
  uint32_t pending = 0;  // blocks still to insert
  bool flowing = true;   // the stream has blocks to give
  auto insertBlock = [&](swf::TagBase* before) {
    swf::TagSoundStreamBlock* block = swf::NextStreamBlock(*stream, nullptr);
    if (!block) {
      flowing = false;
      return false;
    }
    before->InsertBefore(block);
    --pending;
    return true;
  };

  swf::TagBase* end = nullptr;
  for (swf::TagBase* t = model_->Children(); t;) {
    swf::TagBase* next = t->Next();
    if (t->IsA("showframe")) {
      auto* run = static_cast<swf::TagShowFrame*>(t);
      const uint32_t count = run->Count();
      const bool sounding = j + 1 > start && pending > 0 && flowing;
      if (count > 1 && j + 1 < start && start <= j + count) {
        // Frames up to the start frame need nothing; the rest of the run is taken next.
        run->SplitRun(static_cast<uint32_t>(start - j - 1));
        j += static_cast<uint32_t>(start - j - 1);
        continue;
      }
      if (count > 1 && (j + 1 == start || sounding)) {
        t = run->SplitRun(1);
        next = run;
      }
      j += static_cast<swf::TagShowFrame*>(t)->Count();
      if (j == start) {
        t->InsertBefore(head.release());
        stream->position = stream->dataStart;
        pending = swf::CountStreamBlocks(*stream);
      }
      if (j >= start && pending > 0 && flowing) insertBlock(t);
    } else if (t->IsA("end")) {
      end = t;
    } else if (IsOldStream(t)) {
      Discard(t);
    }
    t = next;
  }

  if (all && pending > 0 && flowing) {
    // Without an End tag the frames go after the last tag.
    bool cut = false;
    while (pending > 0 && flowing) {
      if (j >= kMaxFrames) {
        cut = true;
        break;
      }
      swf::TagBase* frame = end ? end->InsertBefore(new swf::TagShowFrame(nullptr))
                                : new swf::TagShowFrame(model_.get());
      if (!insertBlock(frame)) {
        Discard(frame);
        break;
      }
      ++j;
    }
    if (cut) {
      swf::Diagnose("WARNING: sound stream %s: cut off at %u frames, the most a movie holds\n",
                    path.c_str(), kMaxFrames);
    }
    frameCount = static_cast<int32_t>(std::max<uint32_t>(j, static_cast<uint32_t>(frameCount)));
  }
  for (const std::string& line : stream->notes.Warnings()) {
    swf::Diagnose("WARNING: sound stream %s: %s\n", path.c_str(), line.c_str());
  }
  return 1;
}
