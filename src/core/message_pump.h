// Lets pending window messages run from inside a long loop at a bounded rate,
// about once an interval (50 ms unless told) however often the loop ticks:
// the window stays alive and Cancel works while the loop stays fast.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/ui.h"

namespace vellumar {

class MessagePump {
 public:
  explicit MessagePump(Ui& ui, std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : ui_(ui), interval_(interval), last_(std::chrono::steady_clock::now()) {}

  // tick: counts `steps` (one value or step of the loop); lets window
  // messages run once when the interval has passed since the last time. The
  // clock is read only every 4096 steps, so a tick is a few instructions.
  void tick(uint32_t steps = 1) {
    count_ += steps;
    if (count_ < checkEvery) return;
    count_ = 0;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ >= interval_) {
      last_ = now;
      ui_.processMessages();
    }
  }

  // now: lets window messages run at once; the interval starts again.
  void now() {
    count_ = 0;
    last_ = std::chrono::steady_clock::now();
    ui_.processMessages();
  }

 private:
  static constexpr uint32_t checkEvery = 4096;
  Ui& ui_;
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_;
  uint32_t count_ = 0;
};

}  // namespace vellumar
