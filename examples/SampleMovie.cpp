#include "examples/SampleMovie.h"

#include "examples/PixelFont.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "swf/Action.h"
#include "swf/ActionBranch.h"
#include "swf/ActionFunction.h"
#include "swf/ActionLabel.h"
#include "swf/ActionPushData.h"
#include "swf/ActionURL.h"
#include "swf/Color.h"
#include "swf/Data.h"
#include "swf/Matrix.h"
#include "swf/Rectangle.h"
#include "swf/SimpleTags.h"
#include "swf/TagCode.h"
#include "swf/TagFlags.h"
#include "swf/TagDoAction.h"
#include "swf/TagEditText.h"
#include "swf/TagFont.h"
#include "swf/TagHeader.h"
#include "swf/TagImage.h"
#include "swf/TagSprite.h"
#include "swf/TagText.h"
#include "swf/TagUnknown.h"

namespace examples {
namespace {

void AppendStraightEdge(swf::Data& d, int32_t dx, int32_t dy) {
  const unsigned n = std::max({swf::SignedBitSize(dx), swf::SignedBitSize(dy), 2u});
  d.AppendBits(1, 1);  // edge record
  d.AppendBits(1, 1);  // straight
  d.AppendBits(n - 2, 4);
  if (dx != 0 && dy != 0) {
    d.AppendBits(1, 1);  // general line
    d.AppendBits(static_cast<uint32_t>(dx), n);
    d.AppendBits(static_cast<uint32_t>(dy), n);
  } else {
    d.AppendBits(0, 1);
    d.AppendBits(dx == 0 ? 1 : 0, 1);  // vertical?
    d.AppendBits(static_cast<uint32_t>(dx == 0 ? dy : dx), n);
  }
}

// The end of a DefineShape body after its fill styles: no line styles, then a rectangle
// from (x, y) of size w x h twips filled with fill style 1.
void AppendRectangleRecords(swf::Data& d, int32_t x, int32_t y, int32_t w, int32_t h) {
  d.AppendByte(0);  // line styles
  d.AppendBits(1, 4);  // fill index bits
  d.AppendBits(0, 4);  // line index bits
  // Style change: move to (x, y), fill style 1 on the right-hand side.
  const unsigned n = std::max(swf::SignedBitSize(x), swf::SignedBitSize(y));
  d.AppendBits(0, 1);
  d.AppendBits(0b00101, 5);  // new styles, line, fill1, fill0, move
  d.AppendBits(n, 5);
  d.AppendBits(static_cast<uint32_t>(x), n);
  d.AppendBits(static_cast<uint32_t>(y), n);
  d.AppendBits(1, 1);  // fill style 1
  AppendStraightEdge(d, w, 0);
  AppendStraightEdge(d, 0, h);
  AppendStraightEdge(d, -w, 0);
  AppendStraightEdge(d, 0, -h);
  d.AppendBits(0, 6);  // end of shape
}

// DefineShape body: one solid fill, a rectangle outline from (x, y) of size w x h twips.
std::vector<uint8_t> RectangleShape(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                    uint8_t r, uint8_t g, uint8_t b) {
  swf::Data d;
  d.AppendU16(id);
  swf::Rectangle bounds;
  bounds.Set(x, x + w, y, y + h);
  bounds.Save(d);
  d.AlignToByte();
  d.AppendByte(1);  // fill styles
  d.AppendByte(0x00);  // solid
  d.AppendByte(r);
  d.AppendByte(g);
  d.AppendByte(b);
  AppendRectangleRecords(d, x, y, w, h);
  const auto bytes = d.Bytes();
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> PlaceAtDepth(uint16_t id, uint16_t depth) {
  swf::Data d;
  d.AppendByte(swf::PlaceFlag::kHasCharacter);
  d.AppendU16(depth);
  d.AppendU16(id);
  const auto bytes = d.Bytes();
  return {bytes.begin(), bytes.end()};
}

// PlaceObject2 of character `id` at `depth`, moved by (x, y) twips, with an instance name
// unless `name` is null.
std::vector<uint8_t> PlaceNamed(uint16_t id, uint16_t depth, int32_t x, int32_t y,
                                const char* name) {
  swf::Data d;
  uint8_t flags = swf::PlaceFlag::kHasMatrix | swf::PlaceFlag::kHasCharacter;
  if (name) flags |= swf::PlaceFlag::kHasName;
  d.AppendByte(flags);
  d.AppendU16(depth);
  d.AppendU16(id);
  swf::Matrix{.translateX = x, .translateY = y}.Save(d);
  if (name) d.AppendCString(name);
  const auto bytes = d.Bytes();
  return {bytes.begin(), bytes.end()};
}

// The first frame's script:
//   function greet(who) { trace("Hello, " + who); }
//   greet("visitor");
//   if (clicked) getURL("https://example.org/welcome", "_blank");
//   else trace("Click to visit example.org");
void AddScript(swf::TagHeader& header) {
  auto* script = new swf::TagDoAction(&header);
  auto add = [&](std::unique_ptr<swf::Action> a) { script->AddAction(std::move(a)); };
  auto plain = [&](int code) { add(std::make_unique<swf::Action>(&header, code)); };
  auto push = [&](std::initializer_list<const char*> texts) {
    auto p = std::make_unique<swf::ActionPushData>(&header);
    for (const char* t : texts) p->AddString(t);
    return p;
  };

  auto greet = std::make_unique<swf::ActionFunction>(&header);
  greet->SetName("greet");
  greet->AddParameter("who");
  greet->AddAction(push({"Hello, ", "who"}));
  greet->AddAction(std::make_unique<swf::Action>(&header, swf::kActionGetVariable));
  greet->AddAction(std::make_unique<swf::Action>(&header, swf::kActionAdd2));
  greet->AddAction(std::make_unique<swf::Action>(&header, swf::kActionTrace));
  add(std::move(greet));

  auto call = push({"visitor"});
  call->AddInteger(1);
  call->AddString("greet");
  add(std::move(call));
  plain(swf::kActionCallFunction);
  plain(swf::kActionPop);

  add(push({"clicked"}));
  plain(swf::kActionGetVariable);
  add(std::make_unique<swf::ActionBranch>(&header, swf::kActionIf, "open"));
  add(push({"Click to visit example.org"}));
  plain(swf::kActionTrace);
  add(std::make_unique<swf::ActionBranch>(&header, swf::kActionJump, "done"));
  add(std::make_unique<swf::ActionLabel>(&header, "open"));
  auto url = std::make_unique<swf::ActionURL>(&header);
  url->SetURL("https://example.org/welcome", "_blank");
  add(std::move(url));
  add(std::make_unique<swf::ActionLabel>(&header, "done"));
}

constexpr int32_t kLogoSide = 48;  // pixels
constexpr int32_t kTwipsPerPixel = 20;

// A 48 x 48 logo: a gold disc with a blue ring on a transparent ground, as premultiplied
// 32-bit pixels, kept by the movie as its smallest lossless form.
void AddLogoBitmap(swf::TagHeader& header, uint16_t id) {
  auto* logo = new swf::TagImage(&header);
  logo->SetId(id);
  auto* pixels = static_cast<uint8_t*>(
      logo->AllocateBlock(size_t{kLogoSide} * kLogoSide * swf::TagImage::kPixelBytes, "logo"));
  for (int32_t y = 0; y < kLogoSide; ++y) {
    for (int32_t x = 0; x < kLogoSide; ++x) {
      const int32_t dx = 2 * x + 1 - kLogoSide, dy = 2 * y + 1 - kLogoSide;
      const int32_t d2 = dx * dx + dy * dy;  // in quarter pixels
      uint8_t* p = pixels + (size_t(y) * kLogoSide + x) * swf::TagImage::kPixelBytes;
      if (d2 > 46 * 46) {
        p[0] = p[1] = p[2] = p[3] = 0;
      } else if (d2 > 36 * 36) {
        p[0] = 0xFF, p[1] = 0x1E, p[2] = 0x5A, p[3] = 0xA8;
      } else {
        p[0] = 0xFF, p[1] = 0xFF, p[2] = 0xD5, p[3] = 0x4F;
      }
    }
  }
  logo->SetFormat(swf::TagImage::kFormatLossless);
  logo->SetImage(kLogoSide, kLogoSide, pixels, true);
}

// DefineShape body: a square of the logo's size at (x, y) twips filled with bitmap
// `bitmapId`, one pixel to 20 twips.
std::vector<uint8_t> BitmapSquare(uint16_t id, uint16_t bitmapId, int32_t x, int32_t y) {
  const int32_t side = kLogoSide * kTwipsPerPixel;
  swf::Data d;
  d.AppendU16(id);
  swf::Rectangle bounds;
  bounds.Set(x, x + side, y, y + side);
  bounds.Save(d);
  d.AlignToByte();
  d.AppendByte(1);     // fill styles
  d.AppendByte(0x41);  // clipped bitmap
  d.AppendU16(bitmapId);
  swf::Matrix{.scaleX = kTwipsPerPixel, .scaleY = kTwipsPerPixel, .translateX = x,
              .translateY = y}
      .Save(d);
  d.AlignToByte();
  AppendRectangleRecords(d, x, y, side, side);
  const auto bytes = d.Bytes();
  return {bytes.begin(), bytes.end()};
}

// DefineButton2 body: character `shapeId` in every state, and on release (over, mouse up)
//   getURL(url, "_blank");
std::vector<uint8_t> LinkButton(uint16_t id, uint16_t shapeId, const char* url) {
  swf::Data d;
  d.AppendU16(id);
  d.AppendByte(0);   // not a menu
  // To the condition records: this field (2), the button record (7) and its end (1).
  d.AppendU16(10);
  d.AppendByte(0x0F);  // hit test, down, over, up
  d.AppendU16(shapeId);
  d.AppendU16(1);    // depth
  d.AppendByte(0);   // identity matrix
  d.AppendByte(0);   // no colour transform
  d.AppendByte(0);   // end of button records
  swf::Data operands;
  operands.AppendCString(url);
  operands.AppendCString("_blank");
  d.AppendU16(0);       // the last condition record
  d.AppendU16(0x0008);  // over, mouse up: a click
  d.AppendByte(swf::kActionGetURL);
  d.AppendU16(static_cast<uint16_t>(operands.ByteSize()));
  d.AppendData(operands);
  d.AppendByte(swf::kActionEnd);
  const auto bytes = d.Bytes();
  return {bytes.begin(), bytes.end()};
}

// A headline drawn as static text and an offer line in a read-only edit field, both in the
// pixel font; the texts' own coordinates start at their top left corner.
void AddTexts(swf::TagHeader& header) {
  swf::TagFont* font = AddPixelFont(&header, 5, "DejaVu Sans");

  auto* headline = new swf::TagText(&header);
  headline->SetId(6);
  headline->SetFont(font, 480);
  headline->SetColor(swf::Color{0xFF, 0xFF, 0xFF, 0xFF});
  headline->SetPosition(0, 400);
  headline->AddText(u"WELCOME, VISITOR!");
  swf::Rectangle bounds;
  bounds.Set(0, 8000, 0, 500);
  headline->SetBounds(bounds);
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagPlaceObject2, PlaceNamed(6, 4, 1400, 1400, nullptr));

  auto* offer = new swf::TagEditText(&header);
  offer->SetId(7);
  offer->SetFont(font, 320);
  offer->SetColor(swf::Color{0xFF, 0xD5, 0x4F, 0xFF});
  offer->SetVariableName("offer");
  offer->SetInitialText("YOUR OFFER IS WAITING.");
  offer->SetUseOutlines(true);
  offer->SetReadOnly(true);
  offer->SetNoSelect(true);
  offer->SetBounds(bounds);
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagPlaceObject2, PlaceNamed(7, 5, 1400, 2200, "offer_line"));
}

}  // namespace

std::vector<uint8_t> BuildSampleMovie(bool compress) {
  swf::TagHeader header;
  header.SetForcedVersion(10);
  header.SetCompress(compress);
  header.SetFrameRate(24.0f);
  header.SetFrameSize(swf::Rectangle{0, 11000, 0, 8000});

  auto* background = new swf::TagSetBackgroundColor(&header);
  background->SetColor(0xF0, 0xF4, 0xFA);
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagDefineShape, RectangleShape(1, 1000, 1000, 9000, 6000, 0x1E, 0x5A, 0xA8));
  (new swf::TagUnknown(&header))->SetTag(swf::kTagPlaceObject2, PlaceAtDepth(1, 1));
  // A panel clip holding a named badge.
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagDefineShape, RectangleShape(3, 0, 0, 1600, 1600, 0xE0, 0x3C, 0x31));
  auto* panel = new swf::TagSprite(&header);
  panel->SetId(4);
  (new swf::TagUnknown(panel))->SetTag(swf::kTagPlaceObject2, PlaceNamed(3, 1, 0, 0, "badge"));
  new swf::TagShowFrame(panel);
  new swf::TagEnd(panel);
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagPlaceObject2, PlaceNamed(4, 3, 8600, 5600, "panel"));
  AddTexts(header);
  // The logo in the blue rectangle's top right corner.
  AddLogoBitmap(header, 8);
  (new swf::TagUnknown(&header))->SetTag(swf::kTagDefineShape, BitmapSquare(9, 8, 8800, 1200));
  (new swf::TagUnknown(&header))->SetTag(swf::kTagPlaceObject2, PlaceAtDepth(9, 6));
  // A button that opens the offer page.
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagDefineShape, RectangleShape(11, 0, 0, 2400, 600, 0xF5, 0xA6, 0x23));
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagDefineButton2, LinkButton(10, 11, "https://example.org/offer"));
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagPlaceObject2, PlaceNamed(10, 7, 1400, 3200, nullptr));
  new swf::TagFrameLabel(&header, "start");
  AddScript(header);
  new swf::TagShowFrame(&header);
  (new swf::TagUnknown(&header))
      ->SetTag(swf::kTagDefineShape, RectangleShape(2, 3000, 3000, 5000, 2000, 0xF5, 0xA6, 0x23));
  (new swf::TagUnknown(&header))->SetTag(swf::kTagPlaceObject2, PlaceAtDepth(2, 2));
  new swf::TagShowFrame(&header);
  new swf::TagEnd(&header);

  swf::Data out;
  if (header.Save(out) != 0) return {};
  const auto bytes = out.Bytes();
  return {bytes.begin(), bytes.end()};
}

}  // namespace examples
