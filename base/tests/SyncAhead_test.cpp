// The helper that syncs a growing file behind its writer: what it syncs must survive a crash,
// and it must never sync a file other than the writer's.
#include "base/SyncAhead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/testing/DenyingEnv.h"
#include "base/testing/FaultInjectionEnv.h"
#include "base/testing/TempDir.h"

namespace base {
namespace {

constexpr std::uint64_t kStep = 64 * 1024;

TEST(SyncAhead, WhatItSyncedSurvivesACrash) {
    testing::TempDir dir;
    const std::string path = dir.File("grow");
    FaultInjectionEnv env(Env::Default());
    auto writer = env.Open(path, OpenMode::kCreate);
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(env.SyncDir(dir.path()).ok());
    auto ahead = SyncAhead::Start(&env, path, **writer, kStep);
    ASSERT_NE(ahead, nullptr);
    const std::string bytes(3 * kStep, 'x');
    for (std::uint64_t at = 0; at < bytes.size(); at += kStep) {
        ASSERT_TRUE((*writer)->WriteAt(at, bytes.data() + at, kStep).ok());
        ahead->Wrote(at + kStep);
    }
    // The syncs run on their own thread: wait for the first (the writer never syncs here).
    for (int i = 0; i < 1000 && env.syncs() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(env.syncs(), 0);
    ahead.reset();
    writer->reset();
    ASSERT_TRUE(env.DropUnsyncedData().ok());
    std::uint64_t size = 0;
    auto f = Env::Default()->Open(path, OpenMode::kRead);
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE((*f)->Size(&size).ok());
    EXPECT_GE(size, kStep);  // at least what was written before the first sync was asked for
}

TEST(SyncAhead, StartsOnlyOnTheWritersOwnFileAndWithAThread) {
    testing::TempDir dir;
    const std::string path = dir.File("grow");
    auto writer = Env::Default()->Open(path, OpenMode::kCreate);
    ASSERT_TRUE(writer.ok());
    DenyingEnv no_threads;
    no_threads.no_threads = true;
    EXPECT_EQ(SyncAhead::Start(&no_threads, path, **writer, kStep), nullptr);
    // Another file put in its place under the same name: syncing that one would help nothing.
    auto other = Env::Default()->Open(dir.File("other"), OpenMode::kCreate);
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(Env::Default()->Rename(dir.File("other"), path).ok());
    EXPECT_EQ(SyncAhead::Start(Env::Default(), path, **writer, kStep), nullptr);
    EXPECT_NE(SyncAhead::Start(Env::Default(), path, **other, kStep), nullptr);
}

}  // namespace
}  // namespace base
