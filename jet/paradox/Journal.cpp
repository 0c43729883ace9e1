// The rollback journal's file layout (all little-endian):
//   "J2PJRNL1", u32 file count, per file {u16 name length, name, u64 size},
//   u32 region count, per region {u8 file, u64 offset, u32 length, bytes},
//   u64 FNV-1a hash of everything before it, "J2PJEND1".
#include "jet/paradox/Journal.h"

#include <cstring>

#include "base/Coding.h"
#include "jet/Foundation.h"
#include "jet/paradox/ParadoxErrors.h"

namespace jet::paradox {

namespace {

constexpr char kMagic[] = "J2PJRNL1";
constexpr char kEnd[] = "J2PJEND1";

std::uint64_t Fnv(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A bounds-checked reader over the journal's bytes.
class Reader {
  public:
    Reader(const std::string& s, std::size_t end)
        : p_(reinterpret_cast<const std::uint8_t*>(s.data())), end_(end) {}
    bool Take(std::size_t n, const std::uint8_t** out) {
        if (end_ - pos_ < n) return false;
        *out = p_ + pos_;
        pos_ += n;
        return true;
    }
    bool U8(std::uint64_t* v) { return Int(1, v); }
    bool U16(std::uint64_t* v) { return Int(2, v); }
    bool U32(std::uint64_t* v) { return Int(4, v); }
    bool U64(std::uint64_t* v) { return Int(8, v); }
    bool done() const { return pos_ == end_; }

  private:
    bool Int(int n, std::uint64_t* v) {
        const std::uint8_t* b;
        if (!Take(n, &b)) return false;
        *v = 0;
        for (int i = n - 1; i >= 0; --i) *v = (*v << 8) | b[i];
        return true;
    }
    const std::uint8_t* p_;
    std::size_t end_;
    std::size_t pos_ = 0;
};

}  // namespace

Status Journal::Write(Env* env, const std::string& dir, const std::string& journal_name,
                      const std::vector<std::string>& files,
                      const std::vector<std::uint64_t>& sizes, const std::vector<Region>& regions) {
    std::string s(kMagic, 8);
    AppendLe32(s, static_cast<std::uint32_t>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        AppendLe16(s, static_cast<std::uint16_t>(files[i].size()));
        s += files[i];
        AppendLe64(s, sizes[i]);
    }
    AppendLe32(s, static_cast<std::uint32_t>(regions.size()));
    for (const Region& r : regions) {
        s.push_back(static_cast<char>(r.file));
        AppendLe64(s, r.offset);
        AppendLe32(s, static_cast<std::uint32_t>(r.bytes.size()));
        s += r.bytes;
    }
    AppendLe64(s, Fnv(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    s.append(kEnd, 8);
    const std::string path = JoinPath(dir, journal_name);
    ASSIGN_OR_RETURN(auto f, env->Open(path, OpenMode::kCreate));
    RETURN_IF_ERROR(f->WriteAt(0, s.data(), s.size()));
    RETURN_IF_ERROR(f->Sync());
    f.reset();
    return env->SyncDir(dir);
}

Status Journal::Commit(Env* env, const std::string& dir, const std::string& journal_name) {
    RETURN_IF_ERROR(env->Remove(JoinPath(dir, journal_name)));
    return env->SyncDir(dir);
}

Result<bool> Journal::Recover(Env* env, const std::string& dir, const std::string& journal_name) {
    const std::string path = JoinPath(dir, journal_name);
    if (!env->Exists(path)) return false;
    std::string s;
    {
        ASSIGN_OR_RETURN(auto f, env->Open(path, OpenMode::kRead));
        std::uint64_t size = 0;
        RETURN_IF_ERROR(f->Size(&size));
        if (size > (std::uint64_t{1} << 34)) {
            return errors::JournalTooLarge(path);
        }
        s.resize(size);
        RETURN_IF_ERROR(f->ReadExact(0, s.data(), s.size()));
    }
    bool complete = s.size() >= 32 && std::memcmp(s.data(), kMagic, 8) == 0 &&
                    std::memcmp(s.data() + s.size() - 8, kEnd, 8) == 0 &&
                    LoadLe64(reinterpret_cast<const std::uint8_t*>(s.data()) + s.size() - 16) ==
                        Fnv(reinterpret_cast<const std::uint8_t*>(s.data()), s.size() - 16);
    std::vector<std::string> files;
    std::vector<std::uint64_t> sizes;
    std::vector<Region> regions;
    if (complete) {
        Reader r(s, s.size() - 16);
        const std::uint8_t* b;
        std::uint64_t n = 0;
        complete = r.Take(8, &b) && r.U32(&n) && n < 16;
        for (std::uint64_t i = 0; complete && i < n; ++i) {
            std::uint64_t len = 0, size = 0;
            complete = r.U16(&len) && r.Take(len, &b) && r.U64(&size);
            if (!complete) break;
            std::string name(reinterpret_cast<const char*>(b), len);
            complete = !name.empty() && name.find('/') == std::string::npos && name != "..";
            files.push_back(std::move(name));
            sizes.push_back(size);
        }
        std::uint64_t count = 0;
        complete = complete && r.U32(&count);
        for (std::uint64_t i = 0; complete && i < count; ++i) {
            Region reg;
            std::uint64_t file = 0, len = 0;
            complete = r.U8(&file) && file < files.size() && r.U64(&reg.offset) && r.U32(&len) &&
                       r.Take(len, &b);
            if (!complete) break;
            reg.file = static_cast<int>(file);
            reg.bytes.assign(reinterpret_cast<const char*>(b), len);
            regions.push_back(std::move(reg));
        }
        complete = complete && r.done();
    }
    if (!complete) {
        // Never synced, so the table's files were not touched yet.
        RETURN_IF_ERROR(env->Remove(path));
        RETURN_IF_ERROR(env->SyncDir(dir));
        return false;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string fp = JoinPath(dir, files[i]);
        if (sizes[i] == kAbsent) {
            if (env->Exists(fp)) RETURN_IF_ERROR(env->Remove(fp));
            continue;
        }
        auto f = env->Open(fp, OpenMode::kReadWrite);
        if (!f.ok() && f.status().code() == Code::kNotFound)
            f = env->Open(fp, OpenMode::kCreateNew);
        if (!f.ok()) return f.status();
        for (const Region& reg : regions) {
            if (reg.file != static_cast<int>(i)) continue;
            RETURN_IF_ERROR((*f)->WriteAt(reg.offset, reg.bytes.data(), reg.bytes.size()));
        }
        RETURN_IF_ERROR((*f)->Truncate(sizes[i]));
        RETURN_IF_ERROR((*f)->Sync());
    }
    RETURN_IF_ERROR(env->SyncDir(dir));
    RETURN_IF_ERROR(env->Remove(path));
    RETURN_IF_ERROR(env->SyncDir(dir));
    return true;
}

}  // namespace jet::paradox
