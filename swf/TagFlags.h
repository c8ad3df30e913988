// Flag bits of the tags both the reader and the writers handle, each written as the
// format lays it out, most significant bit first: bytes grouped by nibble, or by field where
// a field is wider than one bit.
#pragma once

#include <cstdint>

namespace swf {

// DefineEditText: two flag bytes, taken as one little-endian word, so the second byte of the
// file is the left group here and the first byte the right one.
namespace EditTextFlag {
inline constexpr uint16_t kHasText = 0b00000000'10000000;
inline constexpr uint16_t kWordWrap = 0b00000000'01000000;
inline constexpr uint16_t kMultiline = 0b00000000'00100000;
inline constexpr uint16_t kPassword = 0b00000000'00010000;
inline constexpr uint16_t kReadOnly = 0b00000000'00001000;
inline constexpr uint16_t kHasTextColor = 0b00000000'00000100;
inline constexpr uint16_t kHasMaxLength = 0b00000000'00000010;
inline constexpr uint16_t kHasFont = 0b00000000'00000001;
inline constexpr uint16_t kHasFontClass = 0b10000000'00000000;
inline constexpr uint16_t kAutoSize = 0b01000000'00000000;
inline constexpr uint16_t kHasLayout = 0b00100000'00000000;
inline constexpr uint16_t kNoSelect = 0b00010000'00000000;
inline constexpr uint16_t kBorder = 0b00001000'00000000;
inline constexpr uint16_t kWasStatic = 0b00000100'00000000;
inline constexpr uint16_t kHTML = 0b00000010'00000000;
inline constexpr uint16_t kUseOutlines = 0b00000001'00000000;
}  // namespace EditTextFlag

// FrameLabel: the optional byte after the label.
namespace FrameLabelFlag {
inline constexpr uint8_t kNamedAnchor = 0b0000'0001;
}  // namespace FrameLabelFlag

// FileAttributes: the first byte of its flags.
namespace FileAttributeFlag {
inline constexpr uint8_t kActionScript3 = 0b0000'1000;
}  // namespace FileAttributeFlag

// PlaceObject2 and PlaceObject3: the first flag byte; each bit announces one field.
namespace PlaceFlag {
inline constexpr uint8_t kHasClipActions = 0b1000'0000;
inline constexpr uint8_t kHasClipDepth = 0b0100'0000;
inline constexpr uint8_t kHasName = 0b0010'0000;
inline constexpr uint8_t kHasRatio = 0b0001'0000;
inline constexpr uint8_t kHasColorTransform = 0b0000'1000;
inline constexpr uint8_t kHasMatrix = 0b0000'0100;
inline constexpr uint8_t kHasCharacter = 0b0000'0010;
inline constexpr uint8_t kMove = 0b0000'0001;
}  // namespace PlaceFlag

// PlaceObject3: the second flag byte.
namespace Place3Flag {
inline constexpr uint8_t kOpaqueBackground = 0b0100'0000;
inline constexpr uint8_t kHasVisible = 0b0010'0000;
inline constexpr uint8_t kHasImage = 0b0001'0000;
inline constexpr uint8_t kHasClassName = 0b0000'1000;
inline constexpr uint8_t kHasCacheAsBitmap = 0b0000'0100;
inline constexpr uint8_t kHasBlendMode = 0b0000'0010;
inline constexpr uint8_t kHasFilterList = 0b0000'0001;
}  // namespace Place3Flag

// DefineText and DefineText2: the first byte of a text record. A style record has the top
// bit set and announces its fields; a glyph record has it clear and holds its glyph count in
// the other seven bits. A zero byte ends the records.
namespace TextRecordFlag {
inline constexpr uint8_t kStyleRecord = 0b1000'0000;
inline constexpr uint8_t kHasFont = 0b0000'1000;
inline constexpr uint8_t kHasColor = 0b0000'0100;
inline constexpr uint8_t kHasYOffset = 0b0000'0010;
inline constexpr uint8_t kHasXOffset = 0b0000'0001;
inline constexpr uint8_t kGlyphCount = 0b0111'1111;
inline constexpr uint8_t kEndOfRecords = 0b0000'0000;
}  // namespace TextRecordFlag

// CSMTextSettings: one byte of two fields and reserved bits.
namespace CSMTextFlag {
inline constexpr uint8_t kUseFlashType = 0b11'000'000;  // the advanced renderer
inline constexpr uint8_t kGridFit = 0b00'111'000;
inline constexpr uint8_t kReserved = 0b00'000'111;
}  // namespace CSMTextFlag

// DefineFont2 and DefineFont3: the flag byte after the font id.
namespace Font2Flag {
inline constexpr uint8_t kHasLayout = 0b1000'0000;
inline constexpr uint8_t kShiftJIS = 0b0100'0000;
// The Unicode encoding before version 6; SmallText from version 6 on.
inline constexpr uint8_t kUnicode = 0b0010'0000;
inline constexpr uint8_t kANSI = 0b0001'0000;
inline constexpr uint8_t kWideOffsets = 0b0000'1000;
inline constexpr uint8_t kWideCodes = 0b0000'0100;
inline constexpr uint8_t kItalic = 0b0000'0010;
inline constexpr uint8_t kBold = 0b0000'0001;
}  // namespace Font2Flag

// DefineFontInfo and DefineFontInfo2: the flag byte after the font name.
namespace FontInfoFlag {
// The Unicode encoding before version 6; SmallText from version 6 on.
inline constexpr uint8_t kUnicode = 0b0010'0000;
inline constexpr uint8_t kShiftJIS = 0b0001'0000;
inline constexpr uint8_t kANSI = 0b0000'1000;
inline constexpr uint8_t kItalic = 0b0000'0100;
inline constexpr uint8_t kBold = 0b0000'0010;
inline constexpr uint8_t kWideCodes = 0b0000'0001;
}  // namespace FontInfoFlag

// DefineBitsLossless and DefineBitsLossless2: the byte after the id that says how the
// pixels are stored.
namespace BitmapFormat {
inline constexpr uint8_t kColorMapped8 = 3;
inline constexpr uint8_t kRgb15 = 4;  // DefineBitsLossless only
inline constexpr uint8_t kRgb32 = 5;
}  // namespace BitmapFormat

// DefineSound and SoundStreamHead2: the sound format byte. Compression in the high half
// (MP3 is 2), then the sample rate code, the sample size and the channels; the stream head's
// playback byte is the low half alone.
namespace SoundFormat {
inline constexpr uint8_t kCompressionMp3 = 0b0010'0000;
inline constexpr uint8_t kRate = 0b0000'1100;
inline constexpr unsigned kRateShift = 2;
inline constexpr uint8_t kRate11025 = 1;  // codes of the rate field
inline constexpr uint8_t kRate22050 = 2;
inline constexpr uint8_t kRate44100 = 3;
inline constexpr uint8_t k16Bit = 0b0000'0010;
inline constexpr uint8_t kStereo = 0b0000'0001;
inline constexpr uint8_t kPlayback = 0b0000'1111;
}  // namespace SoundFormat

}  // namespace swf
