// The walk of ReplaceImage and ReplaceImage2: bitmaps are replaced by id and every other
// record travels as it was, so the saved movie differs from the input only in the bitmaps
// replaced and in the file header.
#include "movie/CSwfProcessor.h"
#include "swf/SimpleTags.h"
#include "swf/TagCode.h"
#include "swf/TagUnknown.h"

namespace {

bool IsBitmap(int code) {
  switch (code) {
    case swf::kTagDefineBits:
    case swf::kTagDefineBitsJPEG2:
    case swf::kTagDefineBitsJPEG3:
    case swf::kTagDefineBitsLossless:
    case swf::kTagDefineBitsLossless2:
      return true;
    default:
      return false;
  }
}

}  // namespace

CSwfProcessor::TimelineRead CSwfProcessor::ReplaceImagesPass(movie::ByteReader& tags) {
  TimelineRead read;
  swf::TagBase* root = model_.get();
  // The records not yet kept: from `pending` up to the end of the last complete record.
  size_t pending = tags.Base() + tags.Position();
  size_t end = pending;
  uint32_t frames = 0;
  // Into the run the model ends with, which a bitmap kept as it was may have joined.
  auto keepPending = [&](size_t upTo) {
    if (upTo > pending) {
      swf::TagBase* last = root->LastChild();
      auto* chunk = last && last->IsA("chunk") ? static_cast<swf::TagChunk*>(last)
                                               : new swf::TagChunk(root);
      chunk->Append(reader_.Bytes().subspan(pending, upTo - pending));
      chunk->AddFrames(frames);
    }
    frames = 0;
    pending = upTo;
  };
  // Runs give back the room they grew by.
  struct Shrink {
    swf::TagBase* root;
    ~Shrink() {
      for (swf::TagBase* tag = root->Children(); tag; tag = tag->Next()) {
        if (tag->IsA("chunk")) static_cast<swf::TagChunk*>(tag)->Shrink();
      }
    }
  } shrink{root};
  while (std::optional<TagRecord> tag = ReadTagHeader(tags)) {
    end = tag->body.Base() + tag->body.Size();
    if (tag->code == swf::kTagEnd) {
      keepPending(tag->start);
      new swf::TagEnd(root);
      read.ended = true;
      return read;
    }
    if (tag->code == swf::kTagShowFrame) {
      ++read.showFrames;
      ++frames;
    } else if (IsBitmap(tag->code)) {
      keepPending(tag->start);
      ProcessBitmap(root, *tag);
      pending = end;
    }
  }
  // Without an End the movie ends with its last complete record, as in the full walk.
  keepPending(end);
  return read;
}
