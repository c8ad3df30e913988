/*
 * Compares and writes the line and fill styles of shapes. Save chooses the record layout by kind:
 * a line writes its widths and colors, and a fill writes a type byte followed by its color,
 * gradient entries and matrix, or bitmap id and matrix. With asMorph, every color is written with
 * alpha and each start value is followed by its end value. Kinds that write nothing (not set, no
 * line, no fill, matrix only) compare equal on kind, morph and transparency alone.
 */
#include "swf/Style.h"

#include <algorithm>

#include "swf/Data.h"
#include "swf/Diagnostics.h"

namespace swf {
namespace {

// The record holds at most eight gradient entries; a larger index would read past them.
int GradientCount(int8_t lastIndex) {
  // Example: -1 gives 0 entries, 7 gives 8, and any index above 7 also gives 8.
  return std::clamp(lastIndex + 1, 0, int{StyleFields::kGradientEntries});
}

bool IsGradient(int32_t kind) {
  return kind == Style::kLinearGradient || kind == Style::kRadialGradient;
}

bool IsBitmap(int32_t kind) {
  return kind == Style::kRepeatingBitmap || kind == Style::kClippedBitmap;
}

}  // namespace

void Style::SetBitmap(uint16_t id) {
  // A clipped bitmap fill stays clipped; any other kind becomes a repeating one.
  if (!IsBitmap(kind)) kind = kRepeatingBitmap;
  bitmapId = id;
}

void Style::SetMatrix(int which, const Matrix& value) {
  (which ? endMatrix : matrix) = value;
  // A matrix set before the kind marks the style kMatrixOnly, which a later SetKind or SetBitmap
  // replaces.
  if (!IsGradient(kind) && !IsBitmap(kind)) kind = kMatrixOnly;
}

bool Style::operator==(const Style& other) const {
  if (kind != other.kind || morph != other.morph || usesTransparency != other.usesTransparency) {
    return false;
  }
  switch (kind) {
    case kLine:
      return lineWidth == other.lineWidth && endLineWidth == other.endLineWidth &&
             color == other.color && endColor == other.endColor;
    case kSolidFill:
      return color == other.color && endColor == other.endColor;
    case kRepeatingBitmap:
    case kClippedBitmap:
      return matrix == other.matrix && endMatrix == other.endMatrix && bitmapId == other.bitmapId;
    case kLinearGradient:
    case kRadialGradient: {
      if (matrix != other.matrix || endMatrix != other.endMatrix ||
          lastGradientIndex != other.lastGradientIndex) {
        return false;
      }
      // Only the entries in use are compared, start and end of each; values left past
      // lastGradientIndex do not count.
      for (int i = 0; i < GradientCount(lastGradientIndex); ++i) {
        for (int end = 0; end < 2; ++end) {
          if (gradientRatios[end][i] != other.gradientRatios[end][i] ||
              gradientColors[end][i] != other.gradientColors[end][i]) {
            return false;
          }
        }
      }
      return true;
    }
    default:
      return true;
  }
}

void Style::Save(Data& data, bool withAlpha, bool asMorph) const {
  if ((morph != 0) != asMorph) {
    Diagnose(
        "WARNING: a style is used with(out) morph information (not) for a DefineMorphShape.\n");
  }
  if (usesTransparency && !withAlpha) {
    Diagnose("WARNING: a style using transparency is saved using solid colors.\n");
  }

  switch (kind) {
    case kLine:
      data.AppendU16(lineWidth);
      if (asMorph) {
        data.AppendU16(endLineWidth);
        color.Save(data, true);
        endColor.Save(data, true);
      } else {
        color.Save(data, withAlpha);
      }
      break;
    case kSolidFill:
      data.AppendByte(0x00);
      if (asMorph) {
        color.Save(data, true);
        endColor.Save(data, true);
      } else {
        color.Save(data, withAlpha);
      }
      break;
    case kLinearGradient:
    case kRadialGradient: {
      // Fill type bytes: 0x00 solid, 0x10 linear, 0x12 radial, 0x40 repeating bitmap, 0x41 clipped
      // bitmap.
      data.AppendByte(kind == kLinearGradient ? 0x10 : 0x12);
      matrix.Save(data);
      if (asMorph) endMatrix.Save(data);
      const int count = GradientCount(lastGradientIndex);
      // The count written is the clamped one, so it matches the number of entries that follow.
      data.AppendByte(static_cast<uint8_t>(count));
      for (int i = 0; i < count; ++i) {
        data.AppendByte(gradientRatios[0][i]);
        // Morph records always carry alpha, whatever withAlpha says.
        gradientColors[0][i].Save(data, asMorph || withAlpha);
        if (asMorph) {
          data.AppendByte(gradientRatios[1][i]);
          gradientColors[1][i].Save(data, true);
        }
      }
      break;
    }
    case kRepeatingBitmap:
    case kClippedBitmap:
      data.AppendByte(kind == kRepeatingBitmap ? 0x40 : 0x41);
      data.AppendU16(bitmapId);
      matrix.Save(data);
      if (asMorph) endMatrix.Save(data);
      break;
    // Kinds with no record of their own write nothing.
    default:
      break;
  }
}

}  // namespace swf
