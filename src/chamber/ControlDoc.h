#pragma once
// Base of the test documents: the "modified" flag that asks for a save, and the
// "complete" flag that tells callers whether the last read or write went through.

namespace kelvora::chamber {

class CControlDoc {
 public:
  virtual ~CControlDoc() = default;

  bool IsModified() const { return modified_; }
  void SetModified(bool modified = true) { modified_ = modified; }
  bool IsComplete() const { return complete_; }
  void SetComplete(bool complete) { complete_ = complete; }

 private:
  bool modified_ = false;
  bool complete_ = false;
};

}  // namespace kelvora::chamber
