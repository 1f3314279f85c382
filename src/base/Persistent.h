// The common base of the analyzer and the document information record: objects that may
// copy their contents from another object of a kind they know.
#pragma once

namespace folioscope {

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  // Copies what this object can take from `source`; the base takes nothing.
  virtual void Assign(const TPersistent* /*source*/) {}
};

}  // namespace folioscope
