#include "swf/TagEditText.h"

#include <algorithm>
#include <string>

#include "platform/Encoding.h"
#include "swf/Diagnostics.h"
#include "swf/TagFlags.h"
#include "swf/TagFont.h"

namespace swf {

TagEditText::TagEditText(TagBase* parent) : TagBaseID("edit", parent) {}

void TagEditText::SetFont(TagFont* font, uint16_t height) {
  font_ = font;
  fontHeight_ = height;
  if (font) font->SetReferenced(true);
}

void TagEditText::SetInitialText(const char* text) {
  ReplaceString(initialText_, text);
}

void TagEditText::SetVariableName(const char* name) {
  ReplaceString(variableName_, name);
}

int TagEditText::PrepareSave() {
  RaiseVersion(autoSize_ ? 6 : 4);
  if (!font_) return 0;
  font_->SetNeededByEditText(true);
  if (!useOutlines_ || font_->GlyphCount() == 0) return 0;

  // Only reports characters the font lacks; every glyph is kept below, since the text can
  // be edited in the player. The model's strings are UTF-8, so they are looked up by
  // character rather than by byte.
  // The movie's own font was checked against the text when the field was rebuilt (and it
  // holds whatever the movie gave it): what it lacks is no news.
  if (initialText_ && !font_->IsMovieDefinition()) {
    TagFont::glyph_info_t info;
    for (char16_t unit : platform::Utf8ToUtf16OrBytes(initialText_)) {
      // Line breaks and other control characters are the field's to handle, not glyphs.
      if (IsControlCharacter(unit) || font_->FindGlyph(unit, 1, info)) continue;
      const std::string shown = ShownCharacter(unit);
      Diagnose("ERROR: the character %s (%d) doesn't exist in the font named \"%s\".\n",
                   shown.c_str(), int{unit}, font_->GetName() ? font_->GetName() : "");
    }
  }
  font_->UseGlyphs(nullptr, 1);
  return 0;
}

int TagEditText::Save(Data& data) {
  Data body;
  body.AppendU16(Id());
  bounds_.Save(body);
  body.AlignToByte();

  const bool hasText = initialText_ != nullptr;
  const bool hasMaxLength = maxLength_ > 0;
  const bool hasLayout = HasLayout();
  // Neither a font class nor the "was static" bit is ever written.
  uint16_t flags = 0;
  if (hasText) flags |= EditTextFlag::kHasText;
  if (wordWrap_) flags |= EditTextFlag::kWordWrap;
  if (multiline_) flags |= EditTextFlag::kMultiline;
  if (password_) flags |= EditTextFlag::kPassword;
  if (readOnly_) flags |= EditTextFlag::kReadOnly;
  if (hasColor_) flags |= EditTextFlag::kHasTextColor;
  if (hasMaxLength) flags |= EditTextFlag::kHasMaxLength;
  if (font_) flags |= EditTextFlag::kHasFont;
  if (autoSize_) flags |= EditTextFlag::kAutoSize;
  if (hasLayout) flags |= EditTextFlag::kHasLayout;
  if (noSelect_) flags |= EditTextFlag::kNoSelect;
  if (border_) flags |= EditTextFlag::kBorder;
  if (html_) flags |= EditTextFlag::kHTML;
  if (useOutlines_) flags |= EditTextFlag::kUseOutlines;
  body.AppendU16(flags);

  if (font_) {
    body.AppendU16(font_->Id());
    body.AppendU16(fontHeight_);
  }
  if (hasColor_) color_.Save(body, true);
  if (hasMaxLength) body.AppendU16(static_cast<uint16_t>(std::min(maxLength_, 65535)));
  if (hasLayout) {
    body.AppendByte(static_cast<uint8_t>(align_));
    body.AppendU16(static_cast<uint16_t>(leftMargin_));
    body.AppendU16(static_cast<uint16_t>(rightMargin_));
    body.AppendU16(static_cast<uint16_t>(indent_));
    body.AppendU16(static_cast<uint16_t>(leading_));
  }
  body.AppendCString(variableName_);
  if (hasText) body.AppendCString(initialText_);

  WriteTagHeader(data, kTagDefineEditText, body.ByteSize());
  data.AppendData(body);
  return 0;
}

}  // namespace swf
