// GetURL: loads a URL into a window or frame.
#pragma once

#include "swf/Action.h"

namespace swf {

class ActionURL : public Action {
 public:
  explicit ActionURL(TagBase* owner, int code = kActionGetURL);

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetURL(const char* url, const char* target);
  const char* URL() const { return url_; }
  const char* Target() const { return target_; }

 private:
  char* url_ = nullptr;
  char* target_ = nullptr;
};

}  // namespace swf
