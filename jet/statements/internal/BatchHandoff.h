// BatchHandoff: two batches passed back and forth between one producer thread and one consumer
// thread. The producer fills a batch while the consumer reads the other; each side waits only
// when the batch it needs is still with the other side. Stop ends the producer's wait for good.
#pragma once

#include <condition_variable>
#include <mutex>

namespace jet {

template <typename Batch>
class BatchHandoff {
  public:
    // Either batch, for setting them up before the threads start.
    Batch& at(int i) { return batches_[i]; }

    // Producer: the batch to fill next, once the consumer has given it back; null after Stop.
    Batch* NextToFill() {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return stop_ || !full_[filling_]; });
        if (stop_) return nullptr;
        return &batches_[filling_];
    }
    // Producer: hands the batch just filled to the consumer.
    void Filled() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            full_[filling_] = true;
        }
        cv_.notify_all();
        filling_ ^= 1;
    }

    // Consumer: the batch to read next, once the producer has filled it.
    Batch& NextToRead() {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return full_[reading_]; });
        return batches_[reading_];
    }
    // Consumer: gives the batch just read back to the producer.
    void Read() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            full_[reading_] = false;
        }
        cv_.notify_all();
        reading_ ^= 1;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mu_);
            stop_ = true;
        }
        cv_.notify_all();
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    Batch batches_[2];
    bool full_[2] = {false, false};
    bool stop_ = false;
    int filling_ = 0;  // the producer's batch (touched by the producer only)
    int reading_ = 0;  // the consumer's batch (touched by the consumer only)
};

}  // namespace jet
