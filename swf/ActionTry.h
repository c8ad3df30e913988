// Try: try, catch and finally blocks held one after the other in one body.
#pragma once

#include "swf/ActionContainer.h"
#include "swf/Vectors.h"

namespace swf {

// The three block sizes are recomputed from the written body when the labels that start
// the catch and the finally block are named (SetBlockLabels), so blocks whose records
// changed size stay correct. Without them, or when one of the labels is not in the body,
// the sizes are written as stored.
class ActionTry : public ActionContainer {
 public:
  // The flag byte that starts the operands.
  enum Flag : uint8_t {
    kCatchInRegister = 0b0000'0100,
    kHasFinally = 0b0000'0010,
    kHasCatch = 0b0000'0001,
  };

  explicit ActionTry(TagBase* owner) : ActionContainer(owner, kActionTry) {}

  std::unique_ptr<Action> Clone() const override;
  void SaveOperands(Data& data, uint32_t bodySize) override;

  void SetCatchInRegister(uint8_t flag) { catchInRegister_ = flag; }
  void SetFinally(uint8_t flag) { finally_ = flag; }
  void SetCatch(uint8_t flag) { catch_ = flag; }
  void SetTrySize(uint16_t size) { trySize_ = size; }
  void SetCatchSize(uint16_t size) { catchSize_ = size; }
  void SetFinallySize(uint16_t size) { finallySize_ = size; }
  void SetCatchName(const char* name);
  void SetCatchRegister(uint8_t reg) { catchRegister_ = reg; }
  // Labels of the body at which the catch block and the finally block begin; an empty
  // block begins where the next one does. A null label clears both.
  void SetBlockLabels(const char* catchLabel, const char* finallyLabel);

  uint8_t CatchInRegister() const { return catchInRegister_; }
  uint8_t Finally() const { return finally_; }
  uint8_t Catch() const { return catch_; }
  uint16_t TrySize() const { return trySize_; }
  uint16_t CatchSize() const { return catchSize_; }
  uint16_t FinallySize() const { return finallySize_; }
  const char* CatchName() const { return catchName_; }
  uint8_t CatchRegister() const { return catchRegister_; }
  const char* CatchLabel() const { return catchLabel_; }
  const char* FinallyLabel() const { return finallyLabel_; }

 private:
  uint8_t catchInRegister_ = 0;
  uint8_t finally_ = 0;
  uint8_t catch_ = 0;
  uint16_t trySize_ = 0;
  uint16_t catchSize_ = 0;
  uint16_t finallySize_ = 0;
  char* catchName_ = nullptr;
  uint8_t catchRegister_ = 0;
  char* catchLabel_ = nullptr;
  char* finallyLabel_ = nullptr;
};

}  // namespace swf
