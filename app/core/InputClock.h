// When did an input event happen? The window system stamps each event with
// the time it happened, in milliseconds on a clock of its own (an X server's,
// 32 bits, perhaps on another machine), and the program may take the event
// long after, when it was busy. A click pressed on "Stop" during the last
// step of a run must not become a click on "Compute" because it was taken
// only after the button changed; its stamp tells.
#pragma once

#include <cstdint>

class InputClock {
 public:
  // An event stamped stamp (0: no stamp) was taken at takenMs, on the
  // program's clock. Events taken while the program waits for them, moments
  // after they happened, tie the two clocks together.
  void Observe(uint64_t stamp, int64_t takenMs);
  // Whether the event stamped stamp happened by moment (at or before it, on
  // the program's clock); false when that cannot be told: no stamp, or no
  // event seen yet.
  bool HappenedBy(uint64_t stamp, int64_t moment) const;

 private:
  bool known_ = false;
  // The smallest delay seen between the two clocks (taken - stamp, modulo
  // 2^32 as the window system's stamps wrap) and when it was seen.
  uint32_t offset_ = 0;
  int64_t offsetSeenAt_ = 0;
};
