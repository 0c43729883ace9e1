// Test helpers: a temporary folder removed with everything in it when the test ends, and an
// environment that refuses chosen accesses the way a read-only or locked-down folder would (the
// tests run as root, where permission bits do not stop anything).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "jet/io/Env.h"
#include "jet/io/TempDir.h"

using jet::testing::TempDir;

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

// The default environment, except that CanAccess denies writing (or everything) for chosen paths.
class DenyingEnv : public jet::Env {
  public:
    std::set<std::string> no_write, no_read;

    jet::Result<std::unique_ptr<jet::File>> Open(const std::string& p, jet::OpenMode m) override {
        return base()->Open(p, m);
    }
    jet::Status Rename(const std::string& a, const std::string& b) override {
        return base()->Rename(a, b);
    }
    jet::Status Remove(const std::string& p) override { return base()->Remove(p); }
    jet::Status SyncDir(const std::string& d) override { return base()->SyncDir(d); }
    bool Exists(const std::string& p) override { return base()->Exists(p); }
    bool IsDirectory(const std::string& p) override { return base()->IsDirectory(p); }
    jet::Result<std::vector<std::string>> ListDir(const std::string& d) override {
        return base()->ListDir(d);
    }
    jet::Status CreateDir(const std::string& d) override { return base()->CreateDir(d); }
    bool CanAccess(const std::string& p, bool write) override {
        if (no_read.count(p)) return false;
        if (write && no_write.count(p)) return false;
        return base()->CanAccess(p, write);
    }
    jet::Result<std::unique_ptr<jet::FileLock>> Lock(const std::string& p, jet::LockKind k,
                                                     int t) override {
        return base()->Lock(p, k, t);
    }

  private:
    static jet::Env* base() { return jet::Env::Default(); }
};
