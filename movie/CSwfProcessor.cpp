#include "movie/CSwfProcessor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <sys/stat.h>

#include "movie/FileOutput.h"
#include "movie/OldMovies.h"
#include "platform/OleAuto.h"
#include "swf/Compression.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/SimpleTags.h"
#include "swf/TagCode.h"
#include "swf/TagSprite.h"
#include "swf/TagUnknown.h"

namespace {

// A model string shown in a one-line message: control characters as U+XXXX, and at most
// about 60 bytes, cut between characters.
std::string Excerpt(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (out.size() >= 60 && (c & 0xC0) != 0x80) return out + "...";
    if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

using swf::Raise;

// Records kept verbatim that nothing looks up again after the walk: they go into runs
// (TagChunk) rather than a tag object each, so a movie of many small records costs about its
// own size. Fonts kept raw are found by id when texts are rebuilt, imports collected for their
// ids, and JPEG tables and exports are read by the bitmap and sound work.
bool RunsWithOthers(int code) {
  switch (code) {
    case swf::kTagImportAssets:
    case swf::kTagImportAssets2:
    case swf::kTagExportAssets:
    case swf::kTagJPEGTables:
    case swf::kTagDefineFont:
    case swf::kTagDefineFont2:
    case swf::kTagDefineFont3:
    case swf::kTagDefineFontInfo:
    case swf::kTagDefineFontInfo2:
      return false;
    default:
      return true;
  }
}

// Sprites do not nest in real movies; a hostile file could nest them until the stack runs
// out, so deeper ones are kept verbatim.
constexpr int kMaxSpriteDepth = 32;

// Deflate cannot expand data by more than this factor, so a compressed body never needs
// more room than this many times its size.
constexpr uint64_t kMaxInflateRatio = 1032;

// A compressed body of a movie of n bytes never needs more than about n bytes: both coders
// expand incompressible data by well under this margin. Bytes after it are never read, so
// an endless pipe cannot make the reader wait or grow without end.
uint64_t MaxCompressedBody(uint32_t declared) {
  return uint64_t{declared} + declared / 16 + 65536;
}

// Reads from a stream in pieces this large when its size is not known up front.
constexpr size_t kReadPiece = size_t{1} << 20;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

uint32_t LittleU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

swf::Compression CompressionOf(uint8_t signature) {
  switch (signature) {
    case 'C': return swf::Compression::kZlib;
    case 'Z': return swf::Compression::kLzma;
    default: return swf::Compression::kNone;
  }
}

// Checks the 8-byte file header; returns how the body is stored.
swf::Compression CheckFileHeader(const uint8_t* head, uint16_t& version, int32_t& length) {
  if ((head[0] != 'F' && head[0] != 'C' && head[0] != 'Z') || head[1] != 'W' || head[2] != 'S') {
    const bool printable = std::all_of(head, head + 3, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
    Raise(swf::kErrBadHeader,
          printable ? swf::Detail("signature \"%c%c%c\" is not FWS, CWS or ZWS", head[0], head[1],
                                  head[2])
                    : swf::Detail("signature %02X %02X %02X is not FWS, CWS or ZWS", head[0],
                                  head[1], head[2]));
  }
  version = head[3];
  const uint32_t declared = LittleU32(head + 4);
  length = static_cast<int32_t>(declared);
  if (declared < 21) {
    Raise(swf::kErrBadSize, swf::Detail("declared length %u is below the 21 bytes of a header",
                                    declared));
  }
  return CompressionOf(head[0]);
}

void CheckMovieLimit(uint32_t declared, uint32_t maxSize) {
  if (declared > maxSize) {
    Raise(swf::kErrOutOfMemory,
          swf::Detail("the movie declares %u bytes uncompressed, above the limit of %u bytes",
                      declared, maxSize));
  }
}

std::unique_ptr<uint8_t[]> Allocate(size_t size) {
  try {
    // Not cleared: the reader never goes past what was written.
    return std::make_unique_for_overwrite<uint8_t[]>(size);
  } catch (const std::bad_alloc&) {
    Raise(swf::kErrOutOfMemory);
  }
}

// Decompresses the body after the 8 header bytes into `out`; returns the movie's real
// length.
size_t Decompress(const uint8_t* head, swf::Compression compression, uint32_t declared,
                  std::span<const uint8_t> body, std::unique_ptr<uint8_t[]>& out) {
  if (compression == swf::Compression::kLzma) {
    // The size of the LZMA data, then the coder's property bytes, then the data.
    constexpr size_t kLzmaHead = 4 + swf::kLzmaPropertiesSize;
    if (body.size() < kLzmaHead) {
      Raise(swf::kErrCorrupted, "the LZMA body is shorter than its 9-byte header");
    }
    const uint32_t packed = LittleU32(body.data());
    const auto data = body.subspan(kLzmaHead, std::min<size_t>(packed, body.size() - kLzmaHead));
    out = Allocate(declared);
    std::memcpy(out.get(), head, 8);
    size_t produced = 0;
    const swf::InflateResult result =
        swf::DecompressLzma(body.subspan(4, swf::kLzmaPropertiesSize), data,
                            std::span<uint8_t>(out.get() + 8, declared - 8), produced);
    if (result != swf::InflateResult::kOk) {
      out.reset();
      if (result == swf::InflateResult::kNoMemory) Raise(swf::kErrOutOfMemory);
      Raise(swf::kErrCorrupted,
            swf::Detail("the LZMA body is damaged, truncated or longer than declared (%zu of "
                        "%u bytes decoded)",
                        produced, declared - 8));
    }
    return declared;
  }

  const uint64_t capacity = std::min<uint64_t>(declared, 8 + kMaxInflateRatio * body.size());
  out = Allocate(capacity);
  std::memcpy(out.get(), head, 8);
  size_t produced = 0;
  // Anything but a complete stream (damaged, truncated, or longer than declared) is corrupt;
  // a stream shorter than declared is accepted.
  if (swf::InflateZlib(body, std::span<uint8_t>(out.get() + 8, capacity - 8), produced) !=
      swf::InflateResult::kOk) {
    out.reset();
    Raise(swf::kErrCorrupted, "the compressed body is damaged, truncated or longer than declared");
  }
  return 8 + produced;
}

// Appends up to `wanted` bytes of `file` to `bytes`; `known` is what the file holds from
// here when that can be told without reading (0 when not).
void ReadUpTo(FILE* file, uint64_t wanted, uint64_t known, std::vector<uint8_t>& bytes) {
  const size_t start = bytes.size();
  if (known) {
    // A file of known size is read into a buffer of exactly its size.
    bytes.resize(start + std::min(wanted, known));
    bytes.resize(start + std::fread(bytes.data() + start, 1, bytes.size() - start, file));
    return;
  }
  // A pipe: the buffer grows with what arrives, never beyond what is wanted.
  size_t have = start;
  while (have - start < wanted) {
    const size_t piece = std::min<uint64_t>(kReadPiece, wanted - (have - start));
    bytes.resize(have + piece);
    const size_t got = std::fread(bytes.data() + have, 1, piece, file);
    have += got;
    if (got < piece) break;
  }
  bytes.resize(have);
}

}  // namespace

CSwfProcessor::CSwfProcessor() : model_(std::make_unique<swf::TagHeader>()) {}

CSwfProcessor::~CSwfProcessor() = default;

void CSwfProcessor::ReleaseMovie() {
  storage_.reset();
  fileBytes_ = {};
  reader_ = movie::ByteReader();
  firstTagPos_ = 0;
}

int CSwfProcessor::LoadMovie(const char* path, int mode) {
  if (!reader_.Bytes().empty()) {
    ReleaseMovie();
    movieLength = 0;
  }
  File file(std::fopen(path ? path : "", "rb"));
  if (!file) Raise(swf::kErrOpenMovie, std::strerror(errno));
  return LoadMovieFromFile(file.get(), mode);
}

int CSwfProcessor::LoadMovieFromFile(FILE* file, int mode) {
  try {
    if (!reader_.Bytes().empty()) {
      ReleaseMovie();
      movieLength = 0;
    }
    std::vector<uint8_t> bytes(8);
    if (std::fread(bytes.data(), 1, 8, file) != 8) {
      Raise(swf::kErrReadHeader, "the file is shorter than the 8 bytes of a header");
    }
    compression = CheckFileHeader(bytes.data(), version, movieLength);
    const auto declared = static_cast<uint32_t>(movieLength);

    // What a regular file holds after the header is known without reading it.
    uint64_t known = 0;
    struct stat info;
    const long position = std::ftell(file);
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && position >= 0;
    if (regular && info.st_size > position) known = static_cast<uint64_t>(info.st_size - position);
    if (compression == swf::Compression::kNone) {
      // Never allocate more than the file holds: a short file is known before reading.
      if (regular && known < declared - 8) return 0;
      CheckMovieLimit(declared, maxMovieSize);
      ReadUpTo(file, declared - 8, known, bytes);
      if (bytes.size() != declared) return 0;
    } else {
      CheckMovieLimit(declared, maxMovieSize);
      ReadUpTo(file, MaxCompressedBody(declared), known, bytes);
    }
    if (std::ferror(file)) Raise(swf::kErrReadHeader, std::strerror(errno));
    fileBytes_ = std::move(bytes);
    return LoadFromBytes(mode);
  } catch (const std::bad_alloc&) {
    ReleaseMovie();
    Raise(swf::kErrOutOfMemory);
  } catch (const swf::Error&) {
    ReleaseMovie();
    throw;
  }
}

int CSwfProcessor::LoadMovieFromMemory(std::span<const uint8_t> file, int mode) {
  try {
    if (!reader_.Bytes().empty()) {
      ReleaseMovie();
      movieLength = 0;
    }
    if (file.size() < 8) {
      Raise(swf::kErrReadHeader, "the file is shorter than the 8 bytes of a header");
    }
    compression = CheckFileHeader(file.data(), version, movieLength);
    const auto declared = static_cast<uint32_t>(movieLength);
    if (compression == swf::Compression::kNone) {
      if (file.size() < declared) return 0;
      CheckMovieLimit(declared, maxMovieSize);
      reader_ = movie::ByteReader(file.first(declared));
    } else {
      CheckMovieLimit(declared, maxMovieSize);
      const auto body = file.subspan(8, std::min<uint64_t>(file.size() - 8,
                                                           MaxCompressedBody(declared)));
      const size_t real = Decompress(file.data(), compression, declared, body, storage_);
      reader_ = movie::ByteReader(std::span<const uint8_t>(storage_.get(), real));
    }
    return Walk(mode);
  } catch (const std::bad_alloc&) {
    ReleaseMovie();
    Raise(swf::kErrOutOfMemory);
  } catch (const swf::Error&) {
    ReleaseMovie();
    throw;
  }
}

int CSwfProcessor::LoadFromBytes(int mode) {
  const std::span<const uint8_t> file = fileBytes_;
  if (compression == swf::Compression::kNone) {
    reader_ = movie::ByteReader(file);
  } else {
    const size_t real = Decompress(file.data(), compression, static_cast<uint32_t>(movieLength),
                                   file.subspan(8), storage_);
    // The compressed bytes are not needed for the walk.
    fileBytes_ = {};
    reader_ = movie::ByteReader(std::span<const uint8_t>(storage_.get(), real));
  }
  return Walk(mode);
}

int CSwfProcessor::Walk(int mode) {
  struct Release {
    CSwfProcessor* self;
    ~Release() { self->ReleaseMovie(); }
  } release{this};

  reader_.Seek(8);
  const movie::RawRect rect = reader_.ReadRect();
  xmin = rect.xmin, xmax = rect.xmax, ymin = rect.ymin, ymax = rect.ymax;
  frameRate = reader_.ReadU16() >> 8;
  frameCount = reader_.ReadU16();
  firstTagPos_ = reader_.Position();

  if (exportTable) ScanExportTable();
  movie::ByteReader tags = reader_;
  tags.Seek(firstTagPos_);
  if (!bannerSettings.path.empty()) AddBanner(tags);
  if (mode == kModeReplaceImages) {
    KeepTimelineAsRead(model_.get(), static_cast<uint16_t>(frameCount), ReplaceImagesPass(tags));
    return 1;
  }
  fontSlots_.clear();
  movieFonts_.clear();
  keptFonts_.assign(2 * 0x10000, false);
  if (HookBeforeSubText) ScanFontDefinitions();
  KeepTimelineAsRead(model_.get(), static_cast<uint16_t>(frameCount),
                     ProcessTags(tags, model_.get()));
  RestoreFontsOfRawTexts();
  movieFonts_.clear();  // its records point into the movie's bytes
  return 1;
}

std::optional<CSwfProcessor::TagRecord> CSwfProcessor::ReadTagHeader(movie::ByteReader& tags) {
  if (tags.Remaining() < 2) return std::nullopt;
  TagRecord tag;
  tag.start = tags.Base() + tags.Position();
  const uint16_t word = tags.ReadU16();
  tag.code = word >> swf::kTagCodeShift;
  uint32_t length = word & swf::kTagShortLengthMask;
  tag.longForm = length == swf::kTagLongLength;
  if (tag.longForm) {
    if (tags.Remaining() < 4) return std::nullopt;
    length = tags.ReadU32();
  }
  // A record cut off by the end of the data is incomplete: players stop before it, so the
  // walk ends there too rather than keeping a body that no longer matches its tag.
  if (length > tags.Remaining()) {
    swf::Diagnose("WARNING: tag %d at offset %zu declares %u bytes but only %zu remain; "
                 "the walk stops before it\n",
                 tag.code, tag.start, length, tags.Remaining());
    tags.Seek(tags.Limit());
    return std::nullopt;
  }
  tag.body = tags.Sub(length);
  return tag;
}

bool CSwfProcessor::TagRecord::LongHeaderFor(size_t size) const {
  return longForm && size < swf::kTagLongLength;
}

CSwfProcessor::TagResult CSwfProcessor::KeepRaw(swf::TagBase* parent, const TagRecord& tag) {
  if (RunsWithOthers(tag.code)) return KeepInRun(parent, tag);
  const auto body = tag.body.Bytes();
  auto* raw = new swf::TagUnknown(parent);
  raw->SetTag(tag.code, body, tag.LongHeaderFor(body.size()));
  return TagResult::kKept;
}

CSwfProcessor::TimelineRead CSwfProcessor::ProcessTags(movie::ByteReader& tags,
                                                       swf::TagBase* parent) {
  TimelineRead read;
  // The run of raw records being added to; it gives back its spare room once the walk has
  // moved past it (nothing else removes or deletes runs).
  struct OpenRun {
    swf::TagChunk* chunk = nullptr;
    ~OpenRun() {
      if (chunk) chunk->Shrink();
    }
  } run;
  while (std::optional<TagRecord> tag = ReadTagHeader(tags)) {
    if (tag->code == swf::kTagShowFrame) ++read.showFrames;
    const TagResult result = ProcessTag(*tag, parent);
    swf::TagBase* last = parent->LastChild();
    if (run.chunk && last != run.chunk) {
      run.chunk->Shrink();
      run.chunk = nullptr;
    }
    if (last && last->IsA("chunk")) run.chunk = static_cast<swf::TagChunk*>(last);
    // The one place unread bytes are noticed. A tag kept as it was keeps them, so only a
    // rebuilt one, which loses them, is worth a word.
    if (result == TagResult::kRebuilt && !tag->body.AtEnd()) {
      swf::Diagnose("WARNING: %s tag at offset %zu: its last %zu of %zu bytes were not read "
                   "and are dropped\n",
                   swf::TagName(tag->code), tag->start, tag->body.Remaining(), tag->body.Size());
    }
    if (tag->code == swf::kTagEnd) {
      read.ended = true;
      break;
    }
  }
  return read;
}

void CSwfProcessor::KeepTimelineAsRead(swf::TagBase* timeline, uint16_t declaredFrames,
                                       const TimelineRead& read) {
  timeline->SetReadWithoutEnd(!read.ended);
  timeline->KeepFrameCount(declaredFrames, read.showFrames);
}

CSwfProcessor::TagResult CSwfProcessor::ProcessTag(TagRecord& tag, swf::TagBase* parent) {
  switch (tag.code) {
    case swf::kTagEnd:
      new swf::TagEnd(parent);
      return TagResult::kRebuilt;
    case swf::kTagShowFrame:
      if (swf::TagBase* last = parent->LastChild(); last && last->IsA("showframe")) {
        static_cast<swf::TagShowFrame*>(last)->AddFrameToRun();
      } else {
        new swf::TagShowFrame(parent);
      }
      return TagResult::kRebuilt;
    case swf::kTagDefineSprite:
      return ProcessSprite(parent, tag);
    case swf::kTagDoAction:
    case swf::kTagDoInitAction:
      return ProcessDoAction(parent, tag);
    case swf::kTagDoABC:
    case swf::kTagDoABCDefine:
      return ProcessDoAbc(parent, tag);
    case swf::kTagFrameLabel:
      return ProcessFrameLabel(parent, tag);
    case swf::kTagSetBackgroundColor:
      return ProcessBackgroundColor(parent, tag);
    case swf::kTagDefineButton:
    case swf::kTagDefineButton2:
      return ProcessButton(parent, tag);
    case swf::kTagPlaceObject2:
    case swf::kTagPlaceObject3:
      return ProcessPlaceObject(parent, tag);
    case swf::kTagDefineFont:
      return ProcessDefineFont(parent, tag);
    case swf::kTagDefineFontInfo:
    case swf::kTagDefineFontInfo2:
      return ProcessFontInfo(parent, tag);
    case swf::kTagDefineFont2:
    case swf::kTagDefineFont3:
      return ProcessFont2(parent, tag);
    case swf::kTagCSMTextSettings:
      return ProcessCSMTextSettings(parent, tag);
    case swf::kTagDefineText:
    case swf::kTagDefineText2:
      return ProcessText(parent, tag);
    case swf::kTagDefineEditText:
      return ProcessEditText(parent, tag);
    case swf::kTagDefineBits:
    case swf::kTagDefineBitsJPEG2:
    case swf::kTagDefineBitsJPEG3:
    case swf::kTagDefineBitsLossless:
    case swf::kTagDefineBitsLossless2:
      return ProcessBitmap(parent, tag);
    case swf::kTagDefineSound:
      return ProcessDefineSound(parent, tag);
    default:
      return KeepRaw(parent, tag);
  }
}

CSwfProcessor::TagResult CSwfProcessor::KeepInRun(swf::TagBase* parent, const TagRecord& tag) {
  const size_t end = tag.body.Base() + tag.body.Size();
  const auto record = reader_.Bytes().subspan(tag.start, end - tag.start);
  swf::TagBase* last = parent->LastChild();
  if (last && last->IsA("chunk")) {
    static_cast<swf::TagChunk*>(last)->Append(record);
  } else {
    (new swf::TagChunk(parent))->Append(record);
  }
  return TagResult::kKept;
}

CSwfProcessor::TagResult CSwfProcessor::ProcessSprite(swf::TagBase* parent, TagRecord& tag) {
  // Too deep to walk, or too short to hold its id and frame count (whose bytes would be
  // taken from the next tag): kept as it is.
  if (spriteDepth_ >= kMaxSpriteDepth || tag.body.Size() < 4) return KeepRaw(parent, tag);
  auto* sprite = new swf::TagSprite(parent);
  sprite->SetId(tag.body.ReadU16());
  const uint16_t declaredFrames = tag.body.ReadU16();
  sprite->SetLongHeader(tag.LongHeaderFor(tag.body.Size()));
  // The sprite's own tags are read from its body, so they cannot reach past it whatever
  // their lengths say.
  ++spriteDepth_;
  KeepTimelineAsRead(sprite, declaredFrames, ProcessTags(tag.body, sprite));
  --spriteDepth_;
  // Players do not read bytes after the sprite's End (real movies carry a second End there),
  // but they are part of the tag's body, which a copy keeps.
  sprite->SetTrailingBytes(tag.body.ReadBytes(tag.body.Remaining()));
  return TagResult::kRebuilt;
}

void CSwfProcessor::ScanExportTable() {
  movie::ByteReader tags = reader_;
  tags.Seek(firstTagPos_);
  while (std::optional<TagRecord> tag = ReadTagHeader(tags)) {
    if (tag->code == swf::kTagEnd) return;
    if (tag->code != swf::kTagExportAssets) continue;
    movie::ByteReader& body = tag->body;
    const uint16_t count = body.ReadU16();
    for (unsigned i = 0; i < count && !body.Overrun(); ++i) {
      const uint16_t id = body.ReadU16();
      const std::string_view name = body.ReadCString();
      if (body.Overrun()) break;
      ExportNameTable.Set(id, std::make_unique<CString>(name));
    }
  }
}

void CSwfProcessor::SaveToData(int compress, swf::Data& out) {
  model_->SetCompression(compress == kSaveLzma ? swf::Compression::kLzma
                         : compress != 0       ? swf::Compression::kZlib
                                               : swf::Compression::kNone);
  // A movie keeps its version: players run a movie by the rules of its version, and an old
  // one reads its strings as Windows-1252.
  const auto saved = static_cast<uint8_t>(std::min<uint16_t>(version, 255));
  model_->SetKeptVersion(saved < 6 ? saved : 0);
  model_->SetForcedVersion(saved < 6 ? 0 : saved);
  swf::Rectangle frame;
  frame.Set(xmin, xmax, ymin, ymax);
  model_->SetFrameSize(frame);
  model_->SetFrameRate(static_cast<float>(static_cast<uint32_t>(frameRate)));
  int result = model_->Save(out);
  if (result == swf::TagHeader::kNeedsNewerVersion) {
    // From here on the movie is one of the newer version: what the walk kept as it was is
    // converted once, and later saves start from there.
    const uint8_t raised = std::max<uint8_t>(6, model_->NeededVersion());
    if (model_->UnencodableString().empty()) {
      swf::Diagnose("WARNING: the movie is raised from version %u to %u: a rebuilt tag needs "
                    "version %u\n",
                    unsigned{saved}, unsigned{raised}, unsigned{model_->NeededVersion()});
    } else {
      swf::Diagnose("WARNING: the movie is raised from version %u to %u: \"%s\" holds "
                    "characters that Windows-1252 cannot\n",
                    unsigned{saved}, unsigned{raised},
                    Excerpt(model_->UnencodableString()).c_str());
    }
    movie::RaiseKeptTags(model_.get());
    version = raised;
    model_->SetKeptVersion(0);
    model_->SetForcedVersion(raised);
    result = model_->Save(out);
  }
  // A model that cannot be written is reported rather than saved as an empty movie.
  if (result != 0) Raise(swf::kErrCorrupted);
}

int CSwfProcessor::SaveToFile(const char* path, int compress) {
  try {
    swf::Data data;
    SaveToData(compress, data);
    movie::WriteFileSafely(path ? path : "", data.Bytes());
    return 1;
  } catch (const std::bad_alloc&) {
    Raise(swf::kErrOutOfMemory);
  }
}

std::vector<uint8_t> CSwfProcessor::SaveToMemory(int compress) {
  try {
    swf::Data data;
    SaveToData(compress, data);
    const auto bytes = data.Bytes();
    return {bytes.begin(), bytes.end()};
  } catch (const std::bad_alloc&) {
    Raise(swf::kErrOutOfMemory);
  }
}

int CSwfProcessor::SaveToMemory(VARIANT* out, int compress) {
  const std::vector<uint8_t> bytes = SaveToMemory(compress);
  if (!out || bytes.size() > UINT32_MAX) return 0;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!array) return 0;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) {
    SafeArrayDestroy(array);
    return 0;
  }
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  SafeArrayUnaccessData(array);
  out->vt = VT_ARRAY | VT_UI1;
  out->parray = array;
  return 1;
}
