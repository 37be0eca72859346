// The windows answer during the long steps of showing a result (the edges,
// the picture's data, the report, the Data window's text) as they do during
// the engine's loop: every so many items. Whoever runs the steps says for
// their time what answering is (an AnsweringSteps in scope); the steps call
// AnswerNowAndThen() once per item. Without one, as in the headless program,
// the call costs a count and nothing else.
#pragma once

#include <cstdint>
#include <functional>

// Items between two answers: about a millisecond of a step's work.
inline constexpr int32_t kItemsPerAnswer = 1024;

class AnsweringSteps {
 public:
  // answer may throw (a Stop): the step then ends by that exception. The
  // count starts afresh, so the answers fall at the same items every time.
  explicit AnsweringSteps(std::function<void()> answer);
  ~AnsweringSteps();
  AnsweringSteps(const AnsweringSteps&) = delete;
  AnsweringSteps& operator=(const AnsweringSteps&) = delete;

 private:
  std::function<void()> answer_;
  const std::function<void()>* outerAnswer_;
  int32_t outerCountdown_;
};

namespace answering_detail {
extern thread_local int32_t countdown;
}

// Answers at once (the count starts afresh): for items that are each long.
void AnswerNow();

inline void AnswerNowAndThen() {
  if (--answering_detail::countdown <= 0) AnswerNow();
}
