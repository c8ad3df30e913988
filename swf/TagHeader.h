// Root of the tag tree: the movie header, which writes the file header, the frame
// rectangle, rate and count, and its children, optionally compressed with zlib or LZMA.
#pragma once

#include <string>

#include "swf/Rectangle.h"
#include "swf/TagBase.h"

namespace swf {

// How the body after the 8-byte file header is stored; the values are those of the
// header's compress field.
enum class Compression : uint8_t { kNone = 0, kZlib = 1, kLzma = 2 };

class TagHeader : public TagBase {
 public:
  TagHeader();

  // The whole movie into `data`, its timeline closed (or not) and its frame count chosen
  // like a sprite's. 0 on success; 1 when the header itself cannot be written
  // (version conflict, no tags, compression failure), else the first failing child's result.
  // Nothing is appended to `data` on failure.
  int Save(Data& data) override;
  // Save's result when the kept version cannot hold the movie (see SetKeptVersion).
  static constexpr int kNeedsNewerVersion = 2;
  void RaiseVersion(uint8_t version) override;
  uint8_t Version() override;

  void SetForcedVersion(uint8_t version) { forcedVersion_ = version; }
  uint8_t ForcedVersion() const { return forcedVersion_; }
  uint8_t MinimumVersion() const { return minimumVersion_; }
  // An old movie's version (1..5; 0: none), which Save keeps, writing the model's strings
  // in Windows-1252 as such movies hold them, in either file form; tags that ask for a
  // version up to 5 do not move it. When a tag needs version 6 or later, or a string holds a character Windows-1252 lacks, Save writes nothing and
  // returns kNeedsNewerVersion; NeededVersion and UnencodableString then say why.
  void SetKeptVersion(uint8_t version) { keptVersion_ = version <= 5 ? version : 0; }
  uint8_t KeptVersion() const { return keptVersion_; }
  uint8_t NeededVersion() const { return neededVersion_; }
  const std::string& UnencodableString() const { return unencodable_; }
  // zlib when set, none when not.
  void SetCompress(bool compress) { compress_ = compress ? 1 : 0; }
  bool Compress() const { return compress_ != 0; }
  void SetCompression(Compression compression) { compress_ = static_cast<uint8_t>(compression); }
  Compression GetCompression() const { return static_cast<Compression>(compress_); }
  void SetFrameRate(float rate) { frameRate_ = rate; }
  float FrameRate() const { return frameRate_; }
  // Keeps only the size, so the saved stage starts at 0, 0.
  void SetFrameSize(const Rectangle& rect);
  const Rectangle& FrameRect() const { return frameRect_; }

  // Hands out the next character id (the first is 1).
  uint16_t NextId() { return ++idCounter_; }
  uint16_t IdCounter() const { return idCounter_; }

 private:
  int SaveAtKeptVersion(Data& data);
  // The frame rectangle, rate and count and the tags, timeline closed.
  int SaveBody(Data& body);
  // The file header and `body`, compressed or not, into `data`.
  int WriteFile(Data& body, Data& data);

  uint8_t forcedVersion_ = 0;
  uint8_t keptVersion_ = 0;
  uint8_t neededVersion_ = 0;
  std::string unencodable_;
  uint8_t minimumVersion_ = 0;
  Rectangle frameRect_{0, 2000, 0, 2000};
  float frameRate_ = 30.0f;
  uint8_t compress_ = 0;
  uint16_t idCounter_ = 0;
};

}  // namespace swf
