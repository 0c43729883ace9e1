// SmallDisk: for tests of a full disk, a real file system of a chosen size (tmpfs) mounted on a
// fresh temporary folder (or on a given one, hiding what it holds until the end), where the tests
// may run as root; unmounted with everything in it when the object goes away. Where no tmpfs can
// be mounted, mounted() is false and why() says why.
#pragma once

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "base/testing/TempDir.h"

namespace base::testing {

class SmallDisk {
  public:
    explicit SmallDisk(const std::string& size = "20m", const std::string& at = "")
        : at_(at.empty() ? dir_.path() : at) {
        const std::string options = "size=" + size;
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            why_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return at_; }
    std::string File(const std::string& name) const { return at_ + "/" + name; }

    std::uint64_t free_bytes() const { return FreeBytes(at_); }
    // Takes all but `left` bytes of the free space with the file "filler"; false when there is
    // not that much free.
    bool Fill(std::uint64_t left) const { return FillDisk(at_, left); }

    // The same for the file system that holds `dir`.
    static std::uint64_t FreeBytes(const std::string& dir) {
        struct statvfs st;
        return ::statvfs(dir.c_str(), &st) == 0
                   ? static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize
                   : 0;
    }
    static bool FillDisk(const std::string& dir, std::uint64_t left) {
        const std::uint64_t free = FreeBytes(dir);
        if (free <= left) return false;
        std::ofstream f(dir + "/filler", std::ios::binary);
        const std::string mib(1 << 20, 'f');
        std::uint64_t todo = free - left;
        for (; todo >= mib.size(); todo -= mib.size()) f.write(mib.data(), mib.size());
        f.write(mib.data(), static_cast<std::streamsize>(todo));
        f.close();
        return !f.fail();
    }

  private:
    TempDir dir_;
    std::string at_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace base::testing
