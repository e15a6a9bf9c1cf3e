// SPDX-License-Identifier: MIT
// Runs a step on every way out of a scope, as try/finally does.
#pragma once

#include <utility>

template <class TStep>
class Finally {
 public:
  explicit Finally(TStep Step) : FStep(std::move(Step)) {}
  ~Finally() { FStep(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  TStep FStep;
};
