// Root of the tag tree: the movie header, which writes the file header, the frame
// rectangle, rate and count, and its children, optionally zlib-compressed.
#pragma once

#include "swf/Rectangle.h"
#include "swf/TagBase.h"

namespace swf {

class TagHeader : public TagBase {
 public:
  TagHeader();

  // The whole movie into `data`, its timeline closed (or not) and its frame count chosen
  // like a sprite's. 0 on success; 1 when the header itself cannot be written
  // (version conflict, no tags, compression failure), else the first failing child's result.
  // Nothing is appended to `data` on failure.
  int Save(Data& data) override;
  void RaiseVersion(uint8_t version) override;
  uint8_t Version() override;

  void SetForcedVersion(uint8_t version) { forcedVersion_ = version; }
  uint8_t ForcedVersion() const { return forcedVersion_; }
  uint8_t MinimumVersion() const { return minimumVersion_; }
  void SetCompress(bool compress) { compress_ = compress ? 1 : 0; }
  bool Compress() const { return compress_ != 0; }
  void SetFrameRate(float rate) { frameRate_ = rate; }
  float FrameRate() const { return frameRate_; }
  // Keeps only the size, so the saved stage starts at 0, 0.
  void SetFrameSize(const Rectangle& rect);
  const Rectangle& FrameRect() const { return frameRect_; }

  // Hands out the next character id (the first is 1).
  uint16_t NextId() { return ++idCounter_; }
  uint16_t IdCounter() const { return idCounter_; }

 private:
  uint8_t forcedVersion_ = 0;
  uint8_t minimumVersion_ = 0;
  Rectangle frameRect_{0, 2000, 0, 2000};
  float frameRate_ = 30.0f;
  uint8_t compress_ = 0;
  uint16_t idCounter_ = 0;
};

}  // namespace swf
