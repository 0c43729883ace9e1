// The rollback journal's file layout (all integers little-endian):
//   "J2PJRNL2", then records: {u8 kind, u32 payload size, payload, u64 hash of kind, size and
//   payload}.
//   file record (kind 1): u8 count, per file {u16 name size, name, u64 size (~0: created by the
//     write), u64 device, u64 inode, u32 header bytes, u64 header hash}.
//   change record (kind 2): per file {u64 size while the change is written}, u32 region count,
//     per region {u8 file, u64 offset, u32 old size, old bytes, u32 new size, u32 piece count,
//     u64 hash per piece of the new bytes}.
// A region is cut into pieces at every 512-byte boundary of the file and where its old and its
// new bytes end, so that each piece was written whole or not at all by any write a disk tears
// at sector boundaries.
#include "jet/paradox/internal/Journal.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Coding.h"
#include "base/ValueText.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::AppendLe16;
using base::AppendLe32;
using base::AppendLe64;
using base::AsBytes;
using base::Code;
using base::Env;
using base::File;
using base::FileId;
using base::JoinPath;
using base::OpenMode;
using base::Result;
using base::Status;
using base::StoreLe32;

namespace {

constexpr char kMagic[] = "J2PJRNL2";
constexpr std::uint8_t kFileRecord = 1;
constexpr std::uint8_t kChangeRecord = 2;
constexpr std::uint64_t kSector = 512;
constexpr std::uint64_t kMaxJournal = std::uint64_t{1} << 34;

void Put8(std::string& s, std::uint8_t v) { s.push_back(static_cast<char>(v)); }

const std::uint8_t* Bytes(const std::string& s) { return AsBytes(s.data()); }

// A bounds-checked reader over the journal's bytes.
class Reader {
  public:
    Reader(const std::string& s, std::size_t begin, std::size_t end)
        : p_(Bytes(s)), pos_(begin), end_(end) {}
    bool Take(std::size_t n, const std::uint8_t** out) {
        if (end_ - pos_ < n) return false;
        *out = p_ + pos_;
        pos_ += n;
        return true;
    }
    bool Text(std::size_t n, std::string* out) {
        const std::uint8_t* b;
        if (!Take(n, &b)) return false;
        out->assign(reinterpret_cast<const char*>(b), n);
        return true;
    }
    bool U8(std::uint64_t* v) { return Int(1, v); }
    bool U16(std::uint64_t* v) { return Int(2, v); }
    bool U32(std::uint64_t* v) { return Int(4, v); }
    bool U64(std::uint64_t* v) { return Int(8, v); }
    bool done() const { return pos_ == end_; }
    std::size_t pos() const { return pos_; }

  private:
    bool Int(int n, std::uint64_t* v) {
        const std::uint8_t* b;
        if (!Take(n, &b)) return false;
        *v = 0;
        for (int i = n - 1; i >= 0; --i) *v = (*v << 8) | b[i];
        return true;
    }
    const std::uint8_t* p_;
    std::size_t pos_;
    std::size_t end_;
};

// The pieces [begin, end) of a region at `offset` whose old bytes take `old_size` and whose new
// bytes take `new_size` (see the top of the file).
std::vector<std::pair<std::uint64_t, std::uint64_t>> Pieces(std::uint64_t offset,
                                                            std::uint64_t old_size,
                                                            std::uint64_t new_size) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    const std::uint64_t end = offset + std::max(old_size, new_size);
    for (std::uint64_t at = offset; at < end;) {
        std::uint64_t next = std::min(end, (at / kSector + 1) * kSector);
        for (std::uint64_t cut : {offset + old_size, offset + new_size}) {
            if (cut > at && cut < next) next = cut;
        }
        out.emplace_back(at, next);
        at = next;
    }
    return out;
}

// Appends one record to `out`: its kind, the length of its payload, the payload that `payload`
// appends, and a hash of the three. Written in place: a change record holds the whole old .PX,
// and each copy of it would add that much to the peak memory of a write.
template <typename F>
void AppendRecord(std::string& out, std::uint8_t kind, F&& payload) {
    const std::size_t start = out.size();
    Put8(out, kind);
    AppendLe32(out, 0);  // the payload's length, once it is known
    payload(out);
    StoreLe32(out.data() + start + 1, static_cast<std::uint32_t>(out.size() - start - 5));
    AppendLe64(out, Journal::Hash(Bytes(out) + start, out.size() - start));
}

void AppendFileRecord(std::string& out, const std::vector<Journal::FileState>& files) {
    AppendRecord(out, kFileRecord, [&files](std::string& s) {
        Put8(s, static_cast<std::uint8_t>(files.size()));
        for (const Journal::FileState& f : files) {
            AppendLe16(s, static_cast<std::uint16_t>(f.name.size()));
            s += f.name;
            AppendLe64(s, f.size);
            AppendLe64(s, f.id.device);
            AppendLe64(s, f.id.inode);
            AppendLe32(s, f.header_bytes);
            AppendLe64(s, f.header_hash);
        }
    });
}

void AppendChangeRecord(std::string& out, const std::vector<std::uint64_t>& live,
                        const std::vector<Journal::Region>& regions) {
    // Room for all of it at once (a little more: every region's pieces counted generously).
    std::size_t room = out.size() + 17 + 8 * live.size();
    for (const Journal::Region& r : regions) {
        room += 25 + r.old_bytes.size() +
                8 * (std::max<std::size_t>(r.old_bytes.size(), r.new_size) / kSector + 3);
    }
    out.reserve(room);
    AppendRecord(out, kChangeRecord, [&live, &regions](std::string& s) {
        for (std::uint64_t size : live) AppendLe64(s, size);
        AppendLe32(s, static_cast<std::uint32_t>(regions.size()));
        for (const Journal::Region& r : regions) {
            Put8(s, static_cast<std::uint8_t>(r.file));
            AppendLe64(s, r.offset);
            AppendLe32(s, static_cast<std::uint32_t>(r.old_bytes.size()));
            s += r.old_bytes;
            AppendLe32(s, static_cast<std::uint32_t>(r.new_size));
            std::vector<std::uint64_t> hashes;
            for (const auto& [b, e] : Pieces(r.offset, r.old_bytes.size(), r.new_size)) {
                if (b >= r.offset + r.new_size) break;
                hashes.push_back(Journal::Hash(r.new_bytes + (b - r.offset), e - b));
            }
            AppendLe32(s, static_cast<std::uint32_t>(hashes.size()));
            for (std::uint64_t h : hashes) AppendLe64(s, h);
        }
    });
}

// One record read back: false when it is cut short or its hash is wrong.
bool NextRecord(const std::string& s, std::size_t* at, std::uint8_t* kind, std::size_t* begin,
                std::size_t* end) {
    Reader r(s, *at, s.size());
    std::uint64_t k = 0, n = 0, hash = 0;
    const std::uint8_t* payload;
    if (!r.U8(&k) || !r.U32(&n) || !r.Take(n, &payload)) return false;
    const std::size_t framed = r.pos() - *at;
    if (!r.U64(&hash) || hash != Journal::Hash(Bytes(s) + *at, framed)) return false;
    *kind = static_cast<std::uint8_t>(k);
    *begin = *at + 5;
    *end = *begin + n;
    *at = r.pos();
    return true;
}

bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

struct Change {
    std::vector<std::uint64_t> live;
    struct Area {
        int file;
        std::uint64_t offset;
        std::string old_bytes;
        std::uint64_t new_size;
        std::vector<std::uint64_t> hashes;
    };
    std::vector<Area> areas;
};

bool ParseFiles(const std::string& s, std::size_t begin, std::size_t end,
                std::vector<Journal::FileState>* files) {
    Reader r(s, begin, end);
    std::uint64_t n = 0;
    if (!r.U8(&n)) return false;
    for (std::uint64_t i = 0; i < n; ++i) {
        Journal::FileState f;
        std::uint64_t len = 0, hb = 0;
        if (!r.U16(&len) || !r.Text(len, &f.name) || !SafeName(f.name) || !r.U64(&f.size) ||
            !r.U64(&f.id.device) || !r.U64(&f.id.inode) || !r.U32(&hb) || !r.U64(&f.header_hash)) {
            return false;
        }
        f.header_bytes = static_cast<std::uint32_t>(hb);
        files->push_back(std::move(f));
    }
    return r.done();
}

bool ParseChange(const std::string& s, std::size_t begin, std::size_t end, std::size_t files,
                 Change* c) {
    Reader r(s, begin, end);
    c->live.resize(files);
    for (std::uint64_t& size : c->live) {
        if (!r.U64(&size)) return false;
    }
    std::uint64_t count = 0;
    if (!r.U32(&count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        Change::Area a;
        std::uint64_t file = 0, old_size = 0, pieces = 0;
        if (!r.U8(&file) || file >= files || !r.U64(&a.offset) || !r.U32(&old_size) ||
            !r.Text(old_size, &a.old_bytes) || !r.U32(&a.new_size) || !r.U32(&pieces) ||
            a.offset > kMaxJournal * 16) {
            return false;
        }
        a.file = static_cast<int>(file);
        a.hashes.resize(pieces);
        for (std::uint64_t& h : a.hashes) {
            if (!r.U64(&h)) return false;
        }
        c->areas.push_back(std::move(a));
    }
    return r.done();
}

// The bytes [offset, offset + n) of an open file; false when it is shorter.
Result<bool> ReadAt(File& f, std::uint64_t offset, std::size_t n, std::string* out) {
    out->resize(n);
    std::size_t got = 0;
    RETURN_IF_ERROR(f.ReadAt(offset, out->data(), n, &got));
    return got == n;
}

Result<std::uint64_t> HeaderHash(File& f, std::uint32_t n) {
    std::string head;
    ASSIGN_OR_RETURN(bool whole, ReadAt(f, 0, n, &head));
    if (!whole) return ~std::uint64_t{0};
    return Journal::Hash(Bytes(head), head.size());
}

// Opens file i of the record for checking; null when it does not exist.
Result<std::unique_ptr<File>> OpenIfThere(Env* env, const std::string& path) {
    if (!env->Exists(path)) return std::unique_ptr<File>();
    return env->Open(path, OpenMode::kRead);
}

// The inode decides whether a file is still the one the journal was written for. The device
// number is left out: it is handed out when a disk is mounted and may differ after a restart.
Result<bool> SameFile(File& f, const FileId& id) {
    if (!id.known()) return true;
    ASSIGN_OR_RETURN(FileId now, f.Id());
    return !now.known() || now.inode == id.inode;
}

// Why the files there now are not those of the journal; empty when they are. With `change`,
// the change record is durable and each region must hold its old or its new bytes. Through a
// network or FUSE mount the inode numbers are the client's own (each mount numbers the files it
// sees), so a journal written through one PC's mount names numbers another PC never sees: there
// the sizes and contents decide alone.
Result<std::string> Mismatch(Env* env, const std::string& dir,
                             const std::vector<Journal::FileState>& files, const Change* change) {
    const bool inodes_hold = !env->LocksMayStayLocal(dir);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Journal::FileState& fs = files[i];
        ASSIGN_OR_RETURN(auto f, OpenIfThere(env, JoinPath(dir, fs.name)));
        if (!f) {
            if (fs.size == Journal::kAbsent) continue;  // created by the write, or not yet
            return errors::JournalFileGone(fs.name);
        }
        if (inodes_hold) {
            ASSIGN_OR_RETURN(bool same, SameFile(*f, fs.id));
            if (!same) return errors::JournalFileReplaced(fs.name);
        }
        if (fs.size == Journal::kAbsent) continue;  // created by the write: removed anyway
        std::uint64_t size = 0;
        RETURN_IF_ERROR(f->Size(&size));
        bool touched_at_start = false;
        if (change) {
            // Between the sizes before and while the change (a file rewritten whole, like the
            // .PX, passes through the sizes between).
            const std::uint64_t live = change->live[i];
            if (size < std::min(fs.size, live) || size > std::max(fs.size, live))
                return errors::JournalSizeMatchesNoPoint(fs.name);
            for (const Change::Area& a : change->areas) {
                if (a.file != static_cast<int>(i)) continue;
                touched_at_start |= a.offset == 0;
                std::size_t h = 0;
                for (const auto& [b, e] : Pieces(a.offset, a.old_bytes.size(), a.new_size)) {
                    const bool in_new = b < a.offset + a.new_size;
                    const std::uint64_t new_hash = in_new && h < a.hashes.size() ? a.hashes[h] : 0;
                    if (in_new) ++h;
                    if (b >= size) continue;  // cut off, which the size check allowed
                    std::string now;
                    ASSIGN_OR_RETURN(bool whole, ReadAt(*f, b, e - b, &now));
                    const bool old_ok =
                        whole && e <= a.offset + a.old_bytes.size() &&
                        std::memcmp(now.data(), a.old_bytes.data() + (b - a.offset), e - b) == 0;
                    const bool new_ok =
                        whole && in_new && Journal::Hash(Bytes(now), e - b) == new_hash;
                    if (!old_ok && !new_ok) {
                        return errors::JournalBytesDiffer(fs.name, b);
                    }
                }
            }
        } else if (size < fs.size) {
            return errors::JournalFileShorter(fs.name);
        }
        if (!touched_at_start && fs.header_bytes > 0) {
            ASSIGN_OR_RETURN(std::uint64_t hash, HeaderHash(*f, fs.header_bytes));
            if (hash != fs.header_hash) return errors::JournalHeaderDiffers(fs.name);
        }
    }
    return std::string();
}

// Puts every file back: what was appended cut off first (which frees the space the rest may
// need), then the regions' old bytes; files the write created are removed. Every file is opened
// for writing before the first one changes.
Status Restore(Env* env, const std::string& dir, const std::vector<Journal::FileState>& files,
               const Change* change) {
    std::vector<std::unique_ptr<File>> open(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].size == Journal::kAbsent) continue;
        ASSIGN_OR_RETURN(open[i], env->Open(JoinPath(dir, files[i].name), OpenMode::kReadWrite));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = JoinPath(dir, files[i].name);
        if (files[i].size == Journal::kAbsent) {
            if (env->Exists(path)) RETURN_IF_ERROR(env->Remove(path));
            continue;
        }
        File& f = *open[i];
        RETURN_IF_ERROR(f.Truncate(files[i].size));
        if (change) {
            for (const Change::Area& a : change->areas) {
                if (a.file != static_cast<int>(i)) continue;
                RETURN_IF_ERROR(f.WriteAt(a.offset, a.old_bytes.data(), a.old_bytes.size()));
            }
        }
        RETURN_IF_ERROR(f.Sync());
    }
    return env->SyncDir(dir);
}

// Whether every region still holds its old bytes (so that a reader sees the files as before).
Result<bool> RegionsAsBefore(Env* env, const std::string& dir,
                             const std::vector<Journal::FileState>& files, const Change& change) {
    for (const Change::Area& a : change.areas) {
        const Journal::FileState& fs = files[a.file];
        if (fs.size == Journal::kAbsent) continue;
        ASSIGN_OR_RETURN(auto f, OpenIfThere(env, JoinPath(dir, fs.name)));
        if (!f) return false;
        std::string now;
        ASSIGN_OR_RETURN(bool whole, ReadAt(*f, a.offset, a.old_bytes.size(), &now));
        if (!whole || now != a.old_bytes) return false;
    }
    return true;
}

Status Discard(Env* env, const std::string& dir, const std::string& name) {
    return Journal::Remove(env, dir, name);
}

}  // namespace

std::uint64_t Journal::Hash(const std::uint8_t* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

Result<std::unique_ptr<Journal>> Journal::Create(Env* env, const std::string& dir,
                                                 const std::string& name, const std::string& bytes,
                                                 const std::string& db_name, std::size_t files) {
    // kCreateNew: a journal already there belongs to another write and is never overwritten,
    // and a symbolic link planted in its place is never followed.
    ASSIGN_OR_RETURN(auto f, env->Open(JoinPath(dir, name), OpenMode::kCreateNew));
    // The .DB's permissions, which the journal would otherwise not get from the creator's umask,
    // locking the next writer out of playing it back. On a network mount the server's masks
    // decide them, and changing them through a FUSE client was followed by EIO from then on.
    if (!env->LocksMayStayLocal(dir)) {
        ASSIGN_OR_RETURN(base::FileInfo like, env->Stat(JoinPath(dir, db_name)));
        RETURN_IF_ERROR(f->ShareAccess(like));
    }
    RETURN_IF_ERROR(f->WriteAt(0, bytes.data(), bytes.size()));
    RETURN_IF_ERROR(f->Sync());
    RETURN_IF_ERROR(env->SyncDir(dir));
    return std::unique_ptr<Journal>(new Journal(env, dir, std::move(f), bytes.size(), files));
}

Result<std::unique_ptr<Journal>> Journal::Start(Env* env, const std::string& dir,
                                                const std::string& name,
                                                std::vector<FileState> files) {
    std::string bytes(kMagic, 8);
    AppendFileRecord(bytes, files);
    return Create(env, dir, name, bytes, files.at(0).name, files.size());
}

Result<std::unique_ptr<Journal>> Journal::StartSealed(Env* env, const std::string& dir,
                                                      const std::string& name,
                                                      std::vector<FileState> files,
                                                      const std::vector<std::uint64_t>& live,
                                                      const std::vector<Region>& regions) {
    std::string bytes(kMagic, 8);
    AppendFileRecord(bytes, files);
    AppendChangeRecord(bytes, live, regions);
    return Create(env, dir, name, bytes, files.at(0).name, files.size());
}

Status Journal::Seal(const std::vector<std::uint64_t>& live, const std::vector<Region>& regions) {
    std::string rec;
    AppendChangeRecord(rec, live, regions);
    RETURN_IF_ERROR(file_->WriteAt(size_, rec.data(), rec.size()));
    size_ += rec.size();
    return file_->Sync();
}

Status Journal::Remove(Env* env, const std::string& dir, const std::string& name) {
    RETURN_IF_ERROR(env->Remove(JoinPath(dir, name)));
    return env->SyncDir(dir);
}

namespace {

// Recover, or with `apply` false (LeftAsBefore) the same checks without changing anything,
// `as_before` then telling whether the files still read as before the interrupted write.
Result<Journal::Recovery> Settle(Env* env, const std::string& dir, const std::string& name,
                                 bool apply, bool* as_before) {
    using Outcome = Journal::Outcome;
    using Recovery = Journal::Recovery;
    *as_before = true;
    const std::string path = JoinPath(dir, name);
    if (!env->Exists(path)) return Recovery{};
    std::string s;
    {
        auto opened = env->Open(path, OpenMode::kRead);
        // Removed since it was seen: a share client keeps a file another PC removed for a
        // moment after (its attributes cache), and its writer had finished with it.
        if (!opened.ok() && opened.status().code() == Code::kNotFound) return Recovery{};
        ASSIGN_OR_RETURN(auto f, std::move(opened));
        std::uint64_t size = 0;
        RETURN_IF_ERROR(f->Size(&size));
        if (size > kMaxJournal) return errors::JournalTooLarge(path);
        s.resize(size);
        RETURN_IF_ERROR(f->ReadExact(0, s.data(), s.size()));
    }  // closed before anything removes it: a share refuses to remove an open file
    // A journal cut short before its file record was durable, whatever the disk kept of it
    // (a piece of the magic, or the zeros of an unwritten block), never took effect.
    const bool our_start = std::memcmp(s.data(), kMagic, std::min<std::size_t>(s.size(), 8)) == 0;
    const bool zeros = std::all_of(s.begin(), s.end(), [](char c) { return c == 0; });
    if (!our_start && !zeros) {
        return Recovery{Outcome::kForeign, errors::ForeignJournal()};
    }
    std::vector<Journal::FileState> files;
    Change change;
    bool has_files = false, has_change = false;
    std::size_t at = 8, begin = 0, end = 0;
    std::uint8_t kind = 0;
    if (our_start && s.size() >= 8 && NextRecord(s, &at, &kind, &begin, &end) &&
        kind == kFileRecord) {
        has_files = ParseFiles(s, begin, end, &files);
    }
    if (!has_files) {
        if (apply) RETURN_IF_ERROR(Discard(env, dir, name));
        return Recovery{Outcome::kDiscarded, ""};
    }
    if (NextRecord(s, &at, &kind, &begin, &end) && kind == kChangeRecord) {
        has_change = ParseChange(s, begin, end, files.size(), &change);
        if (!has_change) return Recovery{Outcome::kForeign, errors::JournalContentsDamaged()};
    }
    ASSIGN_OR_RETURN(std::string why, Mismatch(env, dir, files, has_change ? &change : nullptr));
    if (!why.empty()) return Recovery{Outcome::kForeign, why};
    if (!apply) {
        // Without a change record nothing was overwritten yet: what was appended lies past
        // what the headers on disk refer to.
        if (has_change) {
            ASSIGN_OR_RETURN(*as_before, RegionsAsBefore(env, dir, files, change));
        }
        return Recovery{Outcome::kRestored, ""};
    }
    RETURN_IF_ERROR(Restore(env, dir, files, has_change ? &change : nullptr));
    RETURN_IF_ERROR(Discard(env, dir, name));
    return Recovery{Outcome::kRestored, ""};
}

}  // namespace

bool Journal::There(Env* env, const std::string& dir, const std::string& name) {
    const std::string path = JoinPath(dir, name);
    if (!env->Exists(path)) return false;
    auto f = env->Open(path, OpenMode::kRead);
    return f.ok() || f.status().code() != Code::kNotFound;
}

Result<Journal::Recovery> Journal::Recover(Env* env, const std::string& dir,
                                           const std::string& name) {
    bool as_before = true;
    return Settle(env, dir, name, true, &as_before);
}

Result<bool> Journal::LeftAsBefore(Env* env, const std::string& dir, const std::string& name) {
    bool as_before = true;
    RETURN_IF_ERROR(Settle(env, dir, name, false, &as_before).status());
    return as_before;
}

}  // namespace jet::paradox
