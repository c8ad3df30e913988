// State of one DoAction or DoInitAction parse: whether its byte code can be written back
// faithfully and whether the host changed any of its strings.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace swf {
class Vectors;
}

namespace movie {

struct ActionParseState {
  // The byte code holds something the model cannot reproduce (a branch into the middle of
  // a record, an unknown push type, operands not used up exactly, no End...): written back
  // verbatim unless the host changed a string of it.
  bool faithful = true;
  // Cannot be rebuilt at all (nesting too deep): always written back verbatim.
  bool rewritable = true;
  // A hook answered with a different text.
  bool hostChanged = false;
  // A hook asked for an item to be substituted, changed or not: only then is the script
  // written from the model; otherwise its bytes go back as they were.
  bool hostAnswered = false;
  std::string reason;  // the first fault found
  // Labels that must exist in a list for the rewrite to keep every jump on its target.
  std::vector<std::pair<const swf::Vectors*, std::string>> requiredLabels;

  void Unfaithful(const char* why) {
    if (faithful) reason = why;
    faithful = false;
  }
};

}  // namespace movie
