/*
 * GetURL's operands are the URL and then the target, each a null-terminated string. SetURL
 * replaces both together, and Clone calls it whenever either one is set.
 */
#include "swf/ActionURL.h"

namespace swf {

ActionURL::ActionURL(TagBase* owner, int code) : Action(owner, code) {}

std::unique_ptr<Action> ActionURL::Clone() const {
  auto copy = std::make_unique<ActionURL>(Owner(), Code());
  if (url_ || target_) copy->SetURL(url_, target_);
  return copy;
}

void ActionURL::SaveOperands(Data& data, uint32_t) {
  data.AppendCString(url_);
  data.AppendCString(target_);
}

void ActionURL::SetURL(const char* url, const char* target) {
  StoreString(url_, url);
  StoreString(target_, target);
}

}  // namespace swf
