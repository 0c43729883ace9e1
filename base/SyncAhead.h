// SyncAhead: makes the bytes a writer appends to a file durable from a thread of its own while
// the writer goes on, so that the writer's own Sync at the end has little left to wait for. On a
// disk whose cache is flushed by every sync (a virtual disk, most SSDs), the flush costs about as
// much as the bytes it writes, so spreading it over the writing instead of paying it at the end
// takes most of the end's wait away.
//
// Only a hint, like File::StartWriteBack: it changes no byte, promises nothing and reports no
// error. It syncs through a second handle of its own on the same file, so an error it meets is
// still reported to the writer's own Sync (each open file sees a write-back error once), and the
// writer's File keeps its one-thread-at-a-time contract. Syncing early is sound only for bytes
// that nothing on disk refers to yet (appended past a table's old end): whether they are lost or
// kept in a crash, the next writer cuts them off.
//
// Threads: Wrote and the destructor are called by the writer, from one thread; the syncs run on
// the helper thread. Destroying the object waits for a sync in progress (at most one).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/Env.h"

namespace base {

class SyncAhead {
  public:
    // Syncs the file at `path` each time `step` more bytes have been written. `writer` is the
    // writer's own handle on it, to make sure the second handle reaches the same file. Null when
    // no second handle or no thread can be had: the writer's own Sync then does all the work.
    static std::unique_ptr<SyncAhead> Start(Env* env, const std::string& path, File& writer,
                                            std::uint64_t step);
    ~SyncAhead();
    SyncAhead(const SyncAhead&) = delete;
    SyncAhead& operator=(const SyncAhead&) = delete;

    // The writer has written (not synced) the file up to `end`.
    void Wrote(std::uint64_t end);

  private:
    SyncAhead(std::unique_ptr<File> file, std::uint64_t step)
        : file_(std::move(file)), step_(step) {}
    void Run();

    std::unique_ptr<File> file_;  // the second handle; used by the helper thread only
    const std::uint64_t step_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::uint64_t written_ = 0;       // guarded by mu_
    std::uint64_t synced_ = 0;        // guarded by mu_: what the last sync covered
    bool stop_ = false;               // guarded by mu_
    std::unique_ptr<Thread> thread_;  // last: it stops first
};

}  // namespace base
