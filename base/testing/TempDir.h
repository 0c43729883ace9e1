// TempDir: for tests, a fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace base::testing {

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "j2p-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of an entry of the folder (nothing is created).
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // A subfolder, created when missing.
    std::string Sub(const std::string& name) const {
        std::filesystem::create_directories(File(name));
        return File(name);
    }

  private:
    std::string path_;
};

}  // namespace base::testing
