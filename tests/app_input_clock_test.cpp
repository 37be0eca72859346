// When an input event happened, on the program's clock, from the window
// system's stamp: the clocks are tied together by the events taken soonest.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "InputClock.h"

namespace {

// A window system's clock: the program's clock plus offset, in 32 bits, and
// running fast by drift (parts per million).
struct WindowClock {
  int64_t offset;
  double drift = 0;
  uint64_t Stamp(int64_t programMs) const {
    const auto ms = static_cast<int64_t>(static_cast<double>(programMs) * (1 + drift * 1e-6)) + offset;
    return static_cast<uint32_t>(ms);
  }
};

struct Event {
  int64_t happened, taken;  // the program's clock
};

TEST(InputClock, TellsWhetherAnEventHappenedByAMoment) {
  const int64_t start = 5'000'000;
  const struct {
    const char* what;
    WindowClock clock;
    std::vector<Event> seen;  // events that tie the clocks together
    Event asked;              // the press in question
    int64_t moment;
    bool by;
  } cases[] = {
      {"taken late, pressed before", {70'000}, {{start, start}}, {start + 900, start + 1300}, start + 1000, true},
      {"pressed at the moment itself", {70'000}, {{start, start}}, {start + 1000, start + 1300}, start + 1000, true},
      {"pressed just after", {70'000}, {{start, start}}, {start + 1001, start + 1300}, start + 1000, false},
      {"a window clock behind the program's", {-3'000'000}, {{start, start + 1}}, {start + 990, start + 1300},
       start + 1000, true},
      // the window system's 32 bits wrap between the events
      {"across the wrap", {(int64_t{1} << 32) - start - 500}, {{start, start}}, {start + 900, start + 1300},
       start + 1000, true},
      {"after the wrap", {(int64_t{1} << 32) - start - 500}, {{start, start}}, {start + 1100, start + 1300},
       start + 1000, false},
      // events taken late in a busy stretch do not move the tie
      {"busy events after a prompt one",
       {70'000},
       {{start, start}, {start + 100, start + 400}, {start + 500, start + 700}},
       {start + 990, start + 1300},
       start + 1000,
       true},
      // the first event seen was late: a prompt one corrects it
      {"a late event, then a prompt one",
       {70'000},
       {{start, start + 250}, {start + 300, start + 300}},
       {start + 900, start + 1300},
       start + 1000,
       true},
      // clocks of two machines drift apart: the tie follows, from events
      // taken promptly every minute
      {"drift of 50 ppm over two hours", {70'000, 50}, {}, {start + 7'200'995, start + 7'201'300},
       start + 7'201'000, true},
      {"drift of -50 ppm over two hours", {70'000, -50}, {}, {start + 7'201'005, start + 7'201'300},
       start + 7'201'000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InputClock clock;
    std::vector<Event> seen = c.seen;
    if (seen.empty())
      for (int64_t t = start; t <= start + 7'200'000; t += 60'000) seen.push_back({t, t});
    for (const Event& e : seen) clock.Observe(c.clock.Stamp(e.happened), e.taken);
    clock.Observe(c.clock.Stamp(c.asked.happened), c.asked.taken);
    EXPECT_EQ(clock.HappenedBy(c.clock.Stamp(c.asked.happened), c.moment), c.by);
  }
}

TEST(InputClock, CannotTellWithoutStamps) {
  InputClock clock;
  EXPECT_FALSE(clock.HappenedBy(100, 1'000'000));  // nothing seen yet
  clock.Observe(0, 500);                            // no stamp: nothing learnt
  EXPECT_FALSE(clock.HappenedBy(100, 1'000'000));
  clock.Observe(100, 500);
  EXPECT_TRUE(clock.HappenedBy(100, 1'000'000));
  EXPECT_FALSE(clock.HappenedBy(0, 1'000'000));  // a press the window system gave no time
}

}  // namespace
