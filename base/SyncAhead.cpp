// SyncAhead: the helper thread that syncs a growing file behind its writer.
#include "base/SyncAhead.h"

#include <cassert>

namespace base {

std::unique_ptr<SyncAhead> SyncAhead::Start(Env* env, const std::string& path, File& writer,
                                            std::uint64_t step) {
    assert(step > 0);
    auto mine = writer.Id();
    if (!mine.ok() || !mine->known()) return nullptr;
    // Reading is enough: a sync of any handle makes the file's data durable.
    auto file = env->Open(path, OpenMode::kRead);
    if (!file.ok()) return nullptr;
    auto other = (*file)->Id();
    if (!other.ok() || !(*other == *mine)) return nullptr;  // the name points elsewhere now
    std::unique_ptr<SyncAhead> s(new SyncAhead(std::move(*file), step));
    s->thread_ = env->StartThread([p = s.get()] { p->Run(); });
    if (!s->thread_) return nullptr;
    return s;
}

SyncAhead::~SyncAhead() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.reset();
}

void SyncAhead::Wrote(std::uint64_t end) {
    bool due = false;
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (end <= written_) return;
        written_ = end;
        due = written_ - synced_ >= step_;
    }
    if (due) wake_.notify_one();
}

void SyncAhead::Run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || written_ - synced_ >= step_; });
        if (stop_) return;
        const std::uint64_t target = written_;
        lock.unlock();
        // An error is left for the writer's own Sync, which sees it too (see the header).
        (void)file_->Sync();
        lock.lock();
        synced_ = target;
    }
}

}  // namespace base
