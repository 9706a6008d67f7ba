// Lets pending window messages run from inside a long loop at a bounded rate:
// about every 50 ms, however often the loop ticks, so the window stays alive
// and Cancel works while the loop stays fast.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/ui.h"

namespace vellumar {

class MessagePump {
 public:
  explicit MessagePump(Ui& ui, std::chrono::milliseconds interval = std::chrono::milliseconds(50))
      : ui_(ui), interval_(interval), last_(std::chrono::steady_clock::now()) {}

  // Call once per value or step; cheap. Lets messages run when the interval
  // has passed since the last time.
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

  // Lets messages run now.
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
