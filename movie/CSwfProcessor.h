// One loaded movie: reads the file, walks its tags into the object model, and writes the
// model back. The header fields are read and written directly by the host component.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "movie/ActionParser.h"
#include "movie/ByteReader.h"
#include "movie/CHashTable.h"
#include "movie/CString.h"
#include "movie/MovieFont.h"
#include "swf/Data.h"
#include "swf/TagHeader.h"

namespace swf {
class TagDoAction;
class TagFont;
class TagScripted;
struct TextDefinition;
}  // namespace swf

// One font definition seen by the walk, for the text rebuilding that follows it.
struct FontInfoRecord {
  int32_t fontId = 0;
  char name[260] = {};
  int32_t bold = 0;
  int32_t italic = 0;
  int32_t glyphCount = 0;
  std::vector<uint16_t> codes;  // one character code per glyph index
};

struct tagVARIANT;
typedef tagVARIANT VARIANT;

// Substitution hooks. Strings are the processor's own and may be replaced by the hook;
// numbers are read back through their pointers. Non-zero result: substitute the item.
// The context is the owner's `hookContext`, passed unchanged as the last argument.
using HookGetUrlFn = int32_t (*)(CString& target, CString& url, void* context);
using HookStringFn = int32_t (*)(CString& value, void* context);
using HookBeforeSubTextFn = int32_t (*)(void* context);
// Colour 0x00RRGGBB; advance 0x80000000 when the run gives none.
using HookTextFn = int32_t (*)(CString& text, CString& fontName, int32_t* bold,
                               int32_t* italic, int32_t* height, int32_t* color,
                               int32_t* alpha, int32_t* x, int32_t* y, int32_t* advance,
                               void* context);
// Colour 0xAARRGGBB.
using HookEditTextFn = int32_t (*)(uint16_t* flags, CString& fontName, CString& fontChars,
                                   int32_t* bold, int32_t* italic, int32_t* fontHeight,
                                   int32_t* maxLength, int32_t* color, int32_t* align,
                                   int32_t* leftMargin, int32_t* rightMargin,
                                   int32_t* indent, int32_t* leading, CString& varName,
                                   CString& text, void* context);
using HookImageFn = int32_t (*)(uint16_t id, CString& image, CString& mask, int32_t* quality,
                                int32_t* noscale, void* context);
// Colour 0xAARRGGBB; only the low 24 bits are changed.
using HookBackgroundColorFn = int32_t (*)(uint32_t* color, void* context);
using HookSoundFn = int32_t (*)(CString& exportName, int32_t id, CString& mp3File,
                                void* context);
using HookUnusedFn = void (*)();

struct BannerSettings {
  CString path;
  double scale = 1.0;
  int32_t mask = -1;  // -1: no mask colour
  int32_t alpha = 255;
};

class CSwfProcessor {
 public:
  static constexpr int kModeWalk = 0;
  static constexpr int kModeReplaceImages = 1;

  CSwfProcessor();
  ~CSwfProcessor();
  CSwfProcessor(const CSwfProcessor&) = delete;
  CSwfProcessor& operator=(const CSwfProcessor&) = delete;

  // The default of `maxMovieSize`: 256 MiB.
  static constexpr uint32_t kDefaultMaxMovieSize = uint32_t{256} << 20;
  // What `compress` asks of a save: 0 the plain form (FWS), 1 (or any other value) zlib
  // (CWS), kSaveLzma LZMA (ZWS).
  static constexpr int kSavePlain = 0;
  static constexpr int kSaveZlib = 1;
  static constexpr int kSaveLzma = 2;

  // Reads and walks the movie file (FWS, CWS or ZWS). 1 when walked; 0 when a plain file is
  // shorter than its declared length (nothing is walked). Throws swf::Error (codes 0, 1, 2,
  // 3, 5, 6); 5 also when the movie declares more than `maxMovieSize` bytes.
  int LoadMovie(const char* path, int mode);
  // The same from an open stream (standard input, a pipe), read from its current position.
  // The stream stays open.
  int LoadMovieFromFile(FILE* file, int mode);
  // The same for a movie already in memory; the bytes must outlive the call only.
  int LoadMovieFromMemory(std::span<const uint8_t> file, int mode);

  // 1 on success. A regular file (or a new one) is replaced only once the whole movie is
  // written beside it, so a failed save leaves the old file as it was; other outputs
  // (devices, pipes) are written directly. Throws error 4 when the file cannot be written
  // and error 6 when the model cannot be written as a movie.
  int SaveToFile(const char* path, int compress);
  // The saved movie's bytes. Throws as SaveToFile.
  std::vector<uint8_t> SaveToMemory(int compress);
  // The saved movie as a one-dimensional byte array (VT_ARRAY | VT_UI1) in `out`: 1, or 0
  // when the array cannot be created or locked (`out` is then untouched). Throws as
  // SaveToFile.
  int SaveToMemory(VARIANT* out, int compress);

  swf::TagHeader& Model() { return *model_; }

  // Lays the MP3 file at `mp3` over the top-level timeline as its streaming sound, from
  // frame `startFrame` (1-based; 0 counts as 1), one block of MP3 frames per frame; with
  // `all` set, frames are added at the end until the file has played. The movie's old
  // streaming sound is removed from the top level. 1 when the sound was laid in; 0, with a
  // warning naming the file and the reason and the movie unchanged, when it could not be
  // (no MP3 frame in the file, a start frame beyond the movie, a frame rate of 0).
  int SetSoundStream(const char* mp3, int32_t startFrame, int32_t all);

  // The byte and bit reader over the movie bytes (valid during a load only).
  uint16_t ReadU16() { return reader_.ReadU16(); }
  uint32_t ReadU32() { return reader_.ReadU32(); }
  std::string_view ReadCString() { return reader_.ReadCString(); }
  uint32_t ReadColor(bool withAlpha) { return reader_.ReadColor(withAlpha); }
  uint32_t ReadBits(unsigned n) { return reader_.ReadBits(n); }
  movie::RawRect ReadRect() { return reader_.ReadRect(); }
  movie::RawMatrix ReadMatrix() { return reader_.ReadMatrix(); }
  movie::RawColorTransform ReadColorTransform(bool withAlpha) {
    return reader_.ReadColorTransform(withAlpha);
  }
  movie::ByteReader& Reader() { return reader_; }

  // Fills ExportNameTable from the ExportAssets tags of the movie's own timeline.
  void ScanExportTable();

  // Header fields, -1 until a header was read.
  int32_t xmin = -1;
  int32_t xmax = -1;
  int32_t ymin = -1;
  int32_t ymax = -1;
  int32_t frameRate = -1;   // whole frames per second
  int32_t frameCount = -1;
  uint16_t version = 0xFFFF;
  int32_t movieLength = -1;  // as declared by the file header
  // How the loaded movie's body was stored (its signature).
  swf::Compression compression = swf::Compression::kNone;
  // Largest uncompressed movie a load accepts, in bytes; checked before any allocation, so a
  // small file that declares gigabytes fails with error 5 instead of taking the memory.
  uint32_t maxMovieSize = kDefaultMaxMovieSize;

  // Empty slots leave their items unchanged.
  HookGetUrlFn HookGetUrl = nullptr;
  HookStringFn HookGotoFrame = nullptr;
  HookStringFn HookSetTarget = nullptr;
  HookStringFn HookString = nullptr;
  HookStringFn HookFunctionName = nullptr;
  HookStringFn HookParameterName = nullptr;
  HookBeforeSubTextFn HookBeforeSubText = nullptr;
  HookTextFn HookText = nullptr;
  HookUnusedFn HookUnused = nullptr;  // never set or called
  HookEditTextFn HookEditText = nullptr;
  HookImageFn HookImage = nullptr;
  HookStringFn HookClipName = nullptr;
  HookStringFn HookFrameLabel = nullptr;
  HookBackgroundColorFn HookBackgroundColor = nullptr;
  HookSoundFn HookSound = nullptr;

  void* hookContext = nullptr;
  int32_t exportTable = 0;
  BannerSettings bannerSettings;

  CHashTable<FontInfoRecord> FontInfoTable;
  CHashTable<CString> ExportNameTable;
  // The value tells how a text was rebuilt.
  static constexpr uint8_t kRebuiltWithSystemGlyphs = 1;
  static constexpr uint8_t kRebuiltWithMovieGlyphs = 2;
  CHashTable<uint8_t> RewrittenTextIds;

 private:
  // One tag record: its header as read and a reader over exactly its body.
  struct TagRecord {
    int code = 0;
    size_t start = 0;       // offset of its code-and-length word in the movie
    bool longForm = false;  // its length was written in the long form
    movie::ByteReader body;
    // The header form a tag rebuilt with `size` bytes keeps: long only when the movie
    // wrote a long header for a short body.
    bool LongHeaderFor(size_t size) const;
  };
  // What a handler made of its record: kept as read (raw, or raw with a piece spliced in),
  // so bytes it did not read go back too; or rebuilt from the fields it read, so bytes
  // after them are lost.
  enum class TagResult { kKept, kRebuilt };

  // Walks `fileBytes_`, decompressing them first.
  int LoadFromBytes(int mode);
  int Walk(int mode);
  // The next tag record of `tags`; none at the end of the data or when the record is cut
  // off (which ends the walk of that timeline).
  std::optional<TagRecord> ReadTagHeader(movie::ByteReader& tags);
  // What a timeline's walk met: whether it ended in an End tag, and its ShowFrames.
  struct TimelineRead {
    bool ended = false;
    uint16_t showFrames = 0;
  };
  // Walks the records of `tags` into `parent` until an End tag (attached) or the end of
  // the data. Warns when a rebuilt record had bytes its handler did not read.
  TimelineRead ProcessTags(movie::ByteReader& tags, swf::TagBase* parent);
  // Records on a walked timeline how it was read, so that it is written back the same way.
  static void KeepTimelineAsRead(swf::TagBase* timeline, uint16_t declaredFrames,
                                 const TimelineRead& read);
  TagResult ProcessTag(TagRecord& tag, swf::TagBase* parent);
  void ReleaseMovie();
  // The whole movie written into `out`; throws error 6 when the model cannot be written.
  void SaveToData(int compress, swf::Data& out);
  // DefineSprite: a TagSprite whose tags are walked into it.
  TagResult ProcessSprite(swf::TagBase* parent, TagRecord& tag);
  // DoAction and DoInitAction: a TagDoAction with its parsed records, or the raw tag when
  // its byte code cannot be rewritten faithfully and nothing in it was changed.
  TagResult ProcessDoAction(swf::TagBase* parent, TagRecord& record);
  // DefineButton and DefineButton2: a TagScripted with the button's scripts parsed, or the
  // raw tag, as for DoAction.
  TagResult ProcessButton(swf::TagBase* parent, TagRecord& record);
  // The clip-event scripts of a PlaceObject2 or 3 whose fields before them were read up to
  // `body`'s position (the name, when it has one, already offered as `name`, and starting
  // at `nameStart`): the tag as a TagScripted, or null when it is better kept as it was.
  swf::TagScripted* ParseClipEvents(swf::TagBase* parent, TagRecord& record, uint8_t flags,
                                    uint8_t flags2, size_t nameStart, const std::string* name);
  // DoABC and DoABCDefine: the string values of the byte code are offered; a tag with a
  // changed value is rewritten, any other kept as it is (with a warning when a change is
  // lost because the byte code cannot be rewritten).
  TagResult ProcessDoAbc(swf::TagBase* parent, TagRecord& record);
  // Whether any script hook is set: without one, parsing scripts could change nothing.
  bool ScriptsHooked() const;
  // Parses one script, whose reader holds exactly its bytes, into `script`.
  void ParseScript(swf::TagBase* parent, movie::ByteReader code, swf::TagDoAction& script,
                   movie::ActionParseState& state);
  // After every script of a tag was parsed with `state`: whether the tag is written from
  // the model (faithful, or changed by the host and rewritable), warning when a change of
  // the host is kept from an unfaithful parse or lost.
  bool UseParsedScripts(movie::ActionParseState& state, const TagRecord& record);
  // Reads the action records of one tag (with the DoAction handler).
  class ActionParser;
  // Offers `text` to a string hook; true when the host substituted it. A script's `state`
  // learns whether the text really changed.
  bool OfferString(HookStringFn hook, std::string& text,
                   movie::ActionParseState* state = nullptr);
  TagResult ProcessFrameLabel(swf::TagBase* parent, TagRecord& tag);
  TagResult ProcessBackgroundColor(swf::TagBase* parent, TagRecord& tag);
  TagResult ProcessPlaceObject(swf::TagBase* parent, TagRecord& tag);
  // DefineFontInfo(2) and DefineFont2(3): what text rebuilding needs is noted, and the tag
  // is kept as it is.
  TagResult ProcessFontInfo(swf::TagBase* parent, TagRecord& tag);
  TagResult ProcessFont2(swf::TagBase* parent, TagRecord& tag);
  TagResult ProcessCSMTextSettings(swf::TagBase* parent, TagRecord& tag);
  // DefineText, DefineText2 and DefineEditText: rebuilt with a system font when the host
  // asks for it, else (or when the record is damaged) kept raw.
  TagResult ProcessText(swf::TagBase* parent, TagRecord& tag);
  TagResult ProcessEditText(swf::TagBase* parent, TagRecord& tag);
  // DefineFont: kept as it is, or set aside when a rebuilt font of its id came first.
  TagResult ProcessDefineFont(swf::TagBase* parent, TagRecord& tag);
  // Keeps a font record raw under `parent`; a definition (or font info) of an id whose
  // rebuilt font already stands before its texts is set aside instead.
  TagResult KeepFontRecord(swf::TagBase* parent, const TagRecord& tag);
  // The font rebuilt texts with `fontId` draw with from a system face; it takes the place
  // of the movie's own definition of that id when that is still in the tree, else it
  // stands just before the text being built.
  swf::TagFont* ResolveFont(swf::TagBase* parent, uint16_t fontId);
  // The movie's own definition of `font`, kept as it was, for texts that draw with its
  // glyphs; placed like ResolveFont's.
  swf::TagFont* KeptMovieFont(swf::TagBase* parent, const movie::MovieFont& font);
  // Fills a font of ResolveFont for `request` plus every character of the movie's own
  // definition (when it has one); error 7 when no face can be loaded.
  void LoadRebuiltFont(swf::TagFont& font, swf::TextDefinition& request,
                       const movie::MovieFont* movieFont, const char* kind, uint16_t id,
                       size_t offset);
  // The movie's fonts named like an HTML field's `regular` font in other styles, rebuilt
  // from system faces when they lack `characters`.
  void RebuildHtmlFaces(swf::TagBase* parent, const movie::MovieFont& regular,
                        std::u16string_view characters, uint16_t id, size_t offset);
  // The movie's definition of font `id` wherever it stands in the timeline (parsed), or
  // null when the movie has none.
  const movie::MovieFont* MovieFontOf(uint16_t id);
  // Notes every font definition of the movie's timeline, before the walk.
  void ScanFontDefinitions();
  // After the walk: a movie font that texts kept as they were still draw with goes back
  // into the tree, and a rebuilt font whose id the movie's own definition keeps moves to
  // an unused id.
  void RestoreFontsOfRawTexts();
  // A string the walk read from the movie, as the model keeps it: converted from
  // Windows-1252 for movies below version 6.
  std::string ModelString(std::string_view bytes) const;
  // DefineBits, DefineBitsJPEG2/3 and DefineBitsLossless(2): replaced by a TagImage from the
  // file the host names, scaled to the old bitmap's size unless told not to; kept raw (with a
  // warning naming the file and the reason) when the file cannot be used.
  TagResult ProcessBitmap(swf::TagBase* parent, TagRecord& tag);
  // The replacement walk: only bitmap tags are offered (to the image slot); every run of
  // other records is kept as it was in one chunk, its ShowFrames counted.
  TimelineRead ReplaceImagesPass(movie::ByteReader& tags);
  // Lays the banner over the movie whose records `tags` reads, after a leading
  // FileAttributes record (which `tags` then moves past); error 5 when its file is unusable.
  void AddBanner(movie::ByteReader& tags);
  // DefineSound: replaced by a TagDefineSound from the MP3 file the host names; kept raw
  // (with a warning naming the file and the reason) when the file cannot be used.
  TagResult ProcessDefineSound(swf::TagBase* parent, TagRecord& tag);
  // Keeps the record verbatim under `parent`: in a run of records (KeepInRun) unless it is one
  // the walk looks up again as a tag of its own (fonts, imports and exports, JPEG tables).
  TagResult KeepRaw(swf::TagBase* parent, const TagRecord& tag);
  // Keeps the record verbatim, header included, at the end of the run of such records that
  // `parent` ends with, or in a new run.
  TagResult KeepInRun(swf::TagBase* parent, const TagRecord& tag);

  std::vector<uint8_t> fileBytes_;       // the file as read, while it is needed
  std::unique_ptr<uint8_t[]> storage_;  // movie bytes when they had to be decompressed
  movie::ByteReader reader_;
  size_t firstTagPos_ = 0;
  int spriteDepth_ = 0;

  std::unique_ptr<swf::TagHeader> model_;

  // The movie's font definitions by id (the first of each), during the walk.
  std::map<uint16_t, movie::MovieFont> movieFonts_;
  // The fonts rebuilt texts use, by font id, until the walk ends. Declared after the
  // model, so the records set aside go before it.
  struct FontSlot {
    swf::TagFont* system = nullptr;  // rebuilt from a system face
    swf::TagFont* movie = nullptr;   // the movie's definition kept as it was
    std::unique_ptr<swf::TagBase> definition;  // DefineFont, DefineFont2 or DefineFont3
    std::unique_ptr<swf::TagBase> info;        // DefineFontInfo(2) of a DefineFont
  };
  std::map<uint16_t, FontSlot> fontSlots_;
  // Font definitions and font infos kept as tags of their own, by id: a repeated one is
  // found by nobody (the first stands for its id) and joins a run.
  std::vector<bool> keptFonts_;
};
