#include "InputClock.h"

namespace {
// How fast a smallest delay loses its weight, in milliseconds of the program's
// clock per millisecond of delay: clocks of two machines may drift apart by
// as much as a hundred parts per million.
constexpr int64_t kAgeingPerMs = 10000;
}  // namespace

void InputClock::Observe(uint64_t stamp, int64_t takenMs) {
  if (stamp == 0) return;
  // Both clocks in the 32 bits the window system has: differences of them
  // stay right across its wrap, every 49 days.
  const uint32_t offset = static_cast<uint32_t>(takenMs) - static_cast<uint32_t>(stamp);
  if (!known_) {
    known_ = true;
    offset_ = offset;
    offsetSeenAt_ = takenMs;
    return;
  }
  // The event taken soonest after it happened tells the clocks' offset best;
  // an old best gives way by a millisecond every ten seconds, so a drift is
  // followed, while events taken late in a busy stretch never count.
  const auto larger = static_cast<int32_t>(offset - offset_);
  if (larger <= (takenMs - offsetSeenAt_) / kAgeingPerMs) {
    offset_ = offset;
    offsetSeenAt_ = takenMs;
  }
}

bool InputClock::HappenedBy(uint64_t stamp, int64_t moment) const {
  if (!known_ || stamp == 0) return false;
  // At the latest then: the offset includes the delay of the event it came
  // from. Within the same millisecond it counts as by then.
  const uint32_t happened = static_cast<uint32_t>(stamp) + offset_;
  return static_cast<int32_t>(happened - static_cast<uint32_t>(moment)) <= 0;
}
