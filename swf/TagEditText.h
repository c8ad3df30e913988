// An edit-text field, written as DefineEditText. Its font is written as DefineFont2; with
// outlines in use, every glyph of the font is kept.
#pragma once

#include <cstdint>

#include "swf/Color.h"
#include "swf/Rectangle.h"
#include "swf/TagBase.h"

namespace swf {

class TagFont;

class TagEditText : public TagBaseID {
 public:
  explicit TagEditText(TagBase* parent);

  void SetBounds(const Rectangle& bounds) { bounds_ = bounds; }
  const Rectangle& GetBounds() const { return bounds_; }
  // Alignment as the record writes it: 0 left, 1 right, 2 centre, 3 justify.
  void SetAlign(int32_t align) { align_ = align; }
  // Margins, indent and leading in twips.
  void SetMargins(int32_t left, int32_t right) { leftMargin_ = left, rightMargin_ = right; }
  void SetIndent(int32_t indent) { indent_ = indent; }
  void SetLeading(int32_t leading) { leading_ = leading; }
  // Also marks the font as referenced. Height in twips.
  void SetFont(TagFont* font, uint16_t height);
  TagFont* GetFont() const { return font_; }
  uint16_t FontHeight() const { return fontHeight_; }
  // 0 = no limit.
  void SetMaxLength(int32_t length) { maxLength_ = length; }
  // Strings in the system code page, copied; null clears.
  void SetInitialText(const char* text);
  const char* InitialText() const { return initialText_; }
  void SetVariableName(const char* name);
  const char* VariableName() const { return variableName_; }
  void SetColor(const Color& color) { color_ = color, hasColor_ = 1; }
  const Color& GetColor() const { return color_; }
  bool HasColor() const { return hasColor_ != 0; }

  void SetWordWrap(bool on) { wordWrap_ = on; }
  void SetMultiline(bool on) { multiline_ = on; }
  void SetPassword(bool on) { password_ = on; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  void SetNoSelect(bool on) { noSelect_ = on; }
  void SetBorder(bool on) { border_ = on; }
  void SetUseOutlines(bool on) { useOutlines_ = on; }
  void SetHtml(bool on) { html_ = on; }
  void SetAutoSize(bool on) { autoSize_ = on; }

  // Raises the movie to version 4, or 6 with auto size; asks for a DefineFont2 and, with
  // outlines, keeps every glyph of the font.
  int PrepareSave() override;
  int Save(Data& data) override;

 private:
  bool HasLayout() const { return align_ || leftMargin_ || rightMargin_ || indent_ || leading_; }

  Rectangle bounds_;
  int32_t align_ = 0;
  int32_t leftMargin_ = 0;
  int32_t rightMargin_ = 0;
  int32_t indent_ = 0;
  int32_t leading_ = 0;
  TagFont* font_ = nullptr;
  uint16_t fontHeight_ = 0;
  int32_t maxLength_ = 0;
  char* initialText_ = nullptr;
  char* variableName_ = nullptr;
  Color color_;
  uint8_t hasColor_ = 0;
  uint8_t wordWrap_ = 0;
  uint8_t multiline_ = 0;
  uint8_t password_ = 0;
  uint8_t readOnly_ = 0;
  uint8_t noSelect_ = 0;
  uint8_t border_ = 0;
  uint8_t useOutlines_ = 0;
  uint8_t html_ = 0;
  uint8_t autoSize_ = 0;
};

}  // namespace swf
