// Deadline: the moment a statement's time-out runs out, checked cheaply inside row loops.
#pragma once

#include <chrono>
#include <cstdint>

namespace jet {

class Deadline {
  public:
    // No limit when `timeout` is zero or negative.
    explicit Deadline(std::chrono::milliseconds timeout)
        : unlimited_(timeout.count() <= 0), end_(std::chrono::steady_clock::now() + timeout) {}

    bool Expired() const { return !unlimited_ && std::chrono::steady_clock::now() >= end_; }

    // True once the time is up; reads the clock only every 256th call, for use once per row.
    bool ExpiredEvery256() {
        if (unlimited_ || (++calls_ & 255u) != 0) return false;
        return Expired();
    }

  private:
    bool unlimited_;
    std::chrono::steady_clock::time_point end_;
    std::uint32_t calls_ = 0;
};

}  // namespace jet
