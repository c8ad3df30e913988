// Tags that hold scripts among other fields: a button's actions and condition-action
// records, a clip's event scripts. The scripts are rewritten with every size that measures
// them recomputed; every other byte goes back as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swf/TagBase.h"
#include "swf/TagDoAction.h"

namespace swf {

class TagScripted : public TagBase {
 public:
  // How the size written before a script counts it.
  enum class SizeField {
    kNone,       // a DefineButton's actions: none
    kCondition,  // DefineButton2: 16 bits from the size field to the next record; 0 for the last
    kClipEvent,  // clip events: 32 bits counting the bytes after the field
  };

  TagScripted(TagBase* parent, int code, bool longHeader);
  ~TagScripted() override;

  // The parts of the body, in file order.
  void AddBytes(std::span<const uint8_t> bytes);
  // A model string with its terminator (a clip's name), written in the saved movie's form.
  void AddString(const std::string& text);
  // Clip-event flags as read: 2 bytes in movies below version 6, 4 from 6 on. Two are
  // widened to four (the newer events clear) when the movie is saved at version 6 or later.
  void AddEventFlags(std::span<const uint8_t> flags);
  // A script whose size field is followed by `afterSize` (a button condition's flags, a
  // key-press event's key code) and then its records, which the caller fills in.
  TagDoAction& AddScript(SizeField size, std::span<const uint8_t> afterSize, bool last = false);

  // 0, or 1 (nothing written) when a condition record outgrows its 16-bit size. Throws
  // error 6 when a record of a script cannot be written (see Action::Save).
  int Save(Data& data) override;

  int Code() const { return code_; }
  size_t ScriptCount() const;

 private:
  struct Part {
    enum class Kind { kBytes, kString, kEventFlags, kScript } kind;
    std::vector<uint8_t> bytes;  // bytes, event flags, or what follows a size field
    std::string text;
    SizeField size = SizeField::kNone;
    bool last = false;
    std::unique_ptr<TagDoAction> script;
  };

  int code_;
  bool longHeader_;
  std::vector<Part> parts_;
};

}  // namespace swf
