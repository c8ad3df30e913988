/*
 * Picks free character ids and a free depth for a banner, builds its bitmap, shape and placement,
 * and keeps a leading FileAttributes record ahead of them. FindBannerIds reads the top-level tag
 * records: character definitions and import lists mark ids as used, and placement records give the
 * deepest depth. FindBannerIds and LeadingFileAttributes take the reader by value, so AddBanner's
 * reader stays where it was. AddBanner itself skips past a leading FileAttributes record after
 * copying its bytes unchanged into the model, and only then calls InsertBanner.
 */
#include "movie/Banner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "movie/CSwfProcessor.h"
#include "swf/Diagnostics.h"
#include "swf/Errors.h"
#include "swf/ImageImport.h"
#include "swf/Rectangle.h"
#include "swf/Style.h"
#include "swf/TagCode.h"
#include "swf/TagFlags.h"
#include "swf/TagImage.h"
#include "swf/TagPlace.h"
#include "swf/TagShape.h"
#include "swf/TagUnknown.h"

namespace movie {
namespace {

// One bitmap pixel to this many twips.
constexpr int32_t kTwipsPerPixel = 20;
// One flag for every possible 16-bit id.
constexpr uint32_t kIdCount = 0x10000;

using Record = TagRecordView;

// Marks each id an import record names. It stops at the first overrun, so an entry cut off by the
// body's end is not marked. ImportAssets2 has two reserved bytes after the url.
void NoteImportedIds(Record& r, std::vector<bool>& used) {
  ByteReader& body = r.body;
  body.ReadCString();  // the url
  if (r.code == swf::kTagImportAssets2) body.Skip(2);  // two reserved bytes
  const uint16_t count = body.ReadU16();
  for (unsigned i = 0; i < count && !body.Overrun(); ++i) {
    const uint16_t id = body.ReadU16();
    body.ReadCString();
    if (!body.Overrun()) used[id] = true;
  }
}

// The depth a placement record names, or -1.
int32_t PlacedDepth(Record& r) {
  ByteReader& body = r.body;
  switch (r.code) {
    // Each placement form has its depth as the first 16-bit field after the bytes skipped here.
    case swf::kTagPlaceObject: body.Skip(2); break;  // the character id
    case swf::kTagPlaceObject2: body.Skip(1); break;  // the flags
    case swf::kTagPlaceObject3: body.Skip(2); break;  // two flag bytes
    default: return -1;
  }
  const uint16_t depth = body.ReadU16();
  return body.Overrun() ? -1 : depth;
}

// The first free id from `from` up, then from 1; 0 when none is.
uint16_t FreeId(const std::vector<bool>& used, uint16_t from) {
  for (uint32_t n = 0; n < kIdCount; ++n) {
    // Walks ids 1 to 65535 cyclically and never returns 0. With from = 50000, n = 0 gives 50000,
    // and n = 15536 gives (65535 % 65535) + 1 = 1.
    const uint32_t id = (from - 1 + n) % (kIdCount - 1) + 1;
    if (!used[id]) return static_cast<uint16_t>(id);
  }
  return 0;
}

}  // namespace

std::optional<BannerIds> FindBannerIds(ByteReader tags) {
  std::vector<bool> used(kIdCount, false);
  // Id 0 is never handed out.
  used[0] = true;
  int32_t deepest = -1;
  // The scan ends at End or at a record whose header or length does not fit.
  while (std::optional<Record> r = NextTagRecord(tags)) {
    if (r->code == swf::kTagEnd) break;
    if (swf::DefinesCharacter(r->code)) {
      // A character definition begins with its id.
      const uint16_t id = r->body.ReadU16();
      if (!r->body.Overrun()) used[id] = true;
    } else if (r->code == swf::kTagImportAssets || r->code == swf::kTagImportAssets2) {
      NoteImportedIds(*r, used);
    } else {
      // Other tags give -1 and leave the maximum alone. Placements inside sprite bodies are not
      // read.
      deepest = std::max(deepest, PlacedDepth(*r));
    }
  }
  BannerIds ids;
  ids.bitmapId = FreeId(used, kBannerBitmapId);
  // The bitmap's id is marked so the shape gets another one. If only 50000 is taken, the bitmap
  // gets 50001 and the shape 50002.
  if (ids.bitmapId) used[ids.bitmapId] = true;
  ids.shapeId = FreeId(used, kBannerShapeId);
  // The deepest depth 60000 gives 60001, and the deepest depth 10 gives 50000. A deepest depth of
  // 65535 gives 65536, so no ids are returned.
  const int32_t depth = std::max<int32_t>(kBannerDepth, deepest + 1);
  if (!ids.bitmapId || !ids.shapeId || depth > 0xFFFF) return std::nullopt;
  ids.depth = static_cast<uint16_t>(depth);
  return ids;
}

FileAttributes LeadingFileAttributes(ByteReader tags) {
  const size_t start = tags.Position();
  std::optional<Record> r = NextTagRecord(tags);
  if (!r || r->code != swf::kTagFileAttributes) return {};
  // An empty body reads as 0.
  const uint8_t flags = r->body.ReadU8();  // 0 when the body is empty
  // The length covers the header and the body, because NextTagRecord advances the reader past the
  // whole record.
  return {tags.Position() - start, (flags & swf::FileAttributeFlag::kActionScript3) != 0};
}

void InsertBanner(swf::TagBase* root, const char* path, double scale, int32_t mask,
                  int32_t alpha, const BannerIds& ids, bool actionScript3) {
  auto* bitmap = new swf::TagImage(root);
  bitmap->SetId(ids.bitmapId);
  swf::ImageRecord record;
  // BMP is tried first and its complaint is kept. A JPEG is tried only after the BMP load fails.
  swf::ImageLoad load = swf::LoadBmpFile(path, *bitmap, record, mask, alpha);
  std::string problem = load.problem;
  if (!load) {
    load = swf::DecodeJpegFile(path, *bitmap, record);
    if (load && mask >= 0) swf::ApplyColourKey(mask, record, alpha);
    // A file that starts like a BMP is reported as one.
    if (!load && problem.starts_with("not a BMP")) problem = load.problem;
  }
  if (!load) {
    // The unfilled bitmap is deleted before the error is raised.
    delete bitmap;
    swf::Raise(swf::kErrOutOfMemory, swf::Detail("banner %s: %s", path, problem.c_str()));
  }
  bitmap->SetFormat(load.format);
  bitmap->SetImage(record);
  bitmap->SetQuality(100);

  // A 100 x 50 pixel picture gives 2000 x 1000 twips.
  const int32_t width = record.width * kTwipsPerPixel;
  const int32_t height = record.height * kTwipsPerPixel;
  auto* shape = new swf::TagShape(root);
  shape->SetId(ids.shapeId);
  swf::Style fill;
  fill.SetKind(swf::Style::kClippedBitmap);
  fill.SetBitmap(ids.bitmapId);
  swf::Matrix pixels;
  // The fill matrix scales one bitmap pixel to 20 twips, so the picture covers the rectangle
  // exactly.
  pixels.scaleX = pixels.scaleY = kTwipsPerPixel;
  fill.SetMatrix(0, pixels);
  shape->AddStyle(fill, 0);
  using Edge = swf::Edges::edge_t;
  // The edges go right, down, left and up from the origin, which closes the rectangle.
  shape->AddEdge(Edge::Line(width, 0));
  shape->AddEdge(Edge::Line(0, height));
  shape->AddEdge(Edge::Line(-width, 0));
  shape->AddEdge(Edge::Line(0, -height));
  swf::Rectangle bounds;
  bounds.Set(0, width, 0, height);
  shape->SetBounds(0, bounds);

  auto* place = new swf::TagPlace(root);
  place->SetDepth(ids.depth);
  place->SetCharacterId(ids.shapeId);
  swf::Matrix placement;
  // The placement has only a scale and no translation, so the banner sits at the origin.
  placement.scaleX = placement.scaleY = scale;
  place->SetPlacementMatrix(placement);
  place->SetPlaceObject2(actionScript3);
}

}  // namespace movie

void CSwfProcessor::AddBanner(movie::ByteReader& tags) {
  const std::optional<movie::BannerIds> ids = movie::FindBannerIds(tags);
  if (!ids) {
    swf::Diagnose("WARNING: the movie leaves no character ids or no depth above its own free "
                  "for the banner, which is not added\n");
    return;
  }
  // A FileAttributes tag counts only as the movie's first: the banner goes after it.
  const movie::FileAttributes attributes = movie::LeadingFileAttributes(tags);
  if (attributes.length) {
    // The tag reader's base plus its position is the record's offset in the whole input. That
    // offset indexes reader_.Bytes().
    const size_t start = tags.Base() + tags.Position();
    (new swf::TagChunk(model_.get()))->SetData(reader_.Bytes().subspan(start, attributes.length));
    // The reader moves past the copied record, so it is not read a second time.
    tags.Skip(attributes.length);
  }
  movie::InsertBanner(model_.get(), bannerSettings.path.c_str(), bannerSettings.scale,
                      bannerSettings.mask, bannerSettings.alpha, *ids, attributes.actionScript3);
}
