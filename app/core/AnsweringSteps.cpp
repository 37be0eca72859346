/*
 * Keeps per thread the answer of the innermost AnsweringSteps and its countdown; each scope saves
 * the outer pair on entry and restores it on exit, so nested scopes unwind in order.
 */
#include "AnsweringSteps.h"

#include <utility>

namespace answering_detail {
thread_local int32_t countdown = kItemsPerAnswer;
}

namespace {
thread_local const std::function<void()>* currentAnswer = nullptr;
}  // namespace

AnsweringSteps::AnsweringSteps(std::function<void()> answer)
    : answer_(std::move(answer)), outerAnswer_(currentAnswer), outerCountdown_(answering_detail::countdown) {
  currentAnswer = &answer_;
  answering_detail::countdown = kItemsPerAnswer;
}

AnsweringSteps::~AnsweringSteps() {
  currentAnswer = outerAnswer_;
  answering_detail::countdown = outerCountdown_;
}

void AnswerNow() {
  answering_detail::countdown = kItemsPerAnswer;
  // An empty function answers nothing.
  if (currentAnswer && *currentAnswer) (*currentAnswer)();
}
