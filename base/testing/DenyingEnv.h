// Test helpers: a temporary folder removed with everything in it when the test ends, and an
// environment that refuses chosen accesses the way a read-only or locked-down folder would (the
// tests run as root, where permission bits do not stop anything), or every thread, the way a
// process at its limit of threads would.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "base/Env.h"
#include "base/testing/TempDir.h"

using base::testing::TempDir;

// Changes the current directory for the life of the object.
class ScopedChdir {
  public:
    explicit ScopedChdir(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedChdir() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

// The default environment, except that CanAccess denies writing (or everything) for chosen paths
// (and Open fails for those it denies reading), that nothing inside a folder of no_search can be
// reached (as in a folder without search permission: its entries are listed, but opening, finding
// or inspecting one fails), that no thread starts when no_threads is set (each attempt is counted),
// and that it reports `processors` processors when that is set.
class DenyingEnv : public base::Env {
  public:
    std::set<std::string> no_write, no_read, no_search;
    bool no_threads = false;
    int processors = 0;
    std::atomic<int> thread_starts{0};

    base::Result<std::unique_ptr<base::File>> Open(const std::string& p,
                                                   base::OpenMode m) override {
        if (Unreachable(p) || no_read.count(p)) return Denied(p);
        return real()->Open(p, m);
    }
    base::Status Rename(const std::string& a, const std::string& b) override {
        return real()->Rename(a, b);
    }
    base::Status Remove(const std::string& p) override { return real()->Remove(p); }
    base::Status SyncDir(const std::string& d) override { return real()->SyncDir(d); }
    bool Exists(const std::string& p) override { return !Unreachable(p) && real()->Exists(p); }
    bool IsDirectory(const std::string& p) override {
        return !Unreachable(p) && real()->IsDirectory(p);
    }
    base::Result<base::FileInfo> Stat(const std::string& p) override {
        if (Unreachable(p)) return Denied(p);
        return real()->Stat(p);
    }
    base::Result<std::string> RealPath(const std::string& p) override {
        return real()->RealPath(p);
    }
    base::Result<std::vector<std::string>> ListDir(const std::string& d) override {
        return real()->ListDir(d);
    }
    base::Status CreateDir(const std::string& d) override { return real()->CreateDir(d); }
    base::Status CreateDirExclusive(const std::string& d, const base::FileInfo* like) override {
        return real()->CreateDirExclusive(d, like);
    }
    base::Status RemoveDir(const std::string& d) override { return real()->RemoveDir(d); }
    bool LocksMayStayLocal(const std::string& d) override { return real()->LocksMayStayLocal(d); }
    bool CanAccess(const std::string& p, bool write) override {
        if (no_read.count(p)) return false;
        if (write && no_write.count(p)) return false;
        return real()->CanAccess(p, write);
    }
    std::unique_ptr<base::Thread> StartThread(std::function<void()> work) override {
        ++thread_starts;
        return no_threads ? nullptr : real()->StartThread(std::move(work));
    }
    int Processors() override { return processors > 0 ? processors : real()->Processors(); }

  private:
    static base::Env* real() { return base::Env::Default(); }
    bool Unreachable(const std::string& p) const {
        for (const std::string& dir : no_search) {
            if (p.size() > dir.size() && p.compare(0, dir.size(), dir) == 0 && p[dir.size()] == '/')
                return true;
        }
        return false;
    }
    // What the default environment says when the system refuses with EACCES.
    static base::Status Denied(const std::string& p) {
        return base::Status(base::Code::kIoError, "ファイルにアクセスできません: 「" + p + "」");
    }
};
