// The hourglass while an operation works: set busy when made, normal again
// when it goes away, on every path out of the operation.
#pragma once

#include "core/ui.h"

namespace vellumar {

class BusyCursor {
 public:
  explicit BusyCursor(Ui& ui) : ui_(ui) { ui_.setBusyCursor(true); }
  ~BusyCursor() { ui_.setBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Ui& ui_;
};

}  // namespace vellumar
