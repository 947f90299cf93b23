// The condition a platform operation fails with, for tests of failure paths.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "platform/failure.h"

namespace corvane {

// The condition `action` throws; a test failure (and IllegalFunctionCall) when it
// throws nothing.
inline ErrorCondition conditionOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& f) {
    return f.condition();
  }
  ADD_FAILURE() << "the operation did not fail";
  return ErrorCondition::IllegalFunctionCall;
}

}  // namespace corvane
