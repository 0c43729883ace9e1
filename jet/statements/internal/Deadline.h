// Deadline: the moment a statement's time-out runs out, checked between the steps of a statement
// and once per batch of rows of a copy.
#pragma once

#include <chrono>

namespace jet {

class Deadline {
  public:
    // No limit when `timeout` is zero or negative.
    explicit Deadline(std::chrono::milliseconds timeout)
        : unlimited_(timeout.count() <= 0), end_(std::chrono::steady_clock::now() + timeout) {}

    bool Expired() const { return !unlimited_ && std::chrono::steady_clock::now() >= end_; }

  private:
    bool unlimited_;
    std::chrono::steady_clock::time_point end_;
};

}  // namespace jet
