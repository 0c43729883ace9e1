// The in-memory Env for tests and fuzz targets.
#include "base/testing/MemEnv.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/ValueText.h"

namespace base {

struct MemEnv::Node {
    FileType type = FileType::kRegular;
    std::uint64_t inode = 0;
    std::string data;  // a regular file's content
    struct RangeLock {
        const File* owner;
        std::uint64_t offset, n;
        LockKind kind;
    };
    std::vector<RangeLock> locks;
};

namespace {

// Whether a path is already in the form Normalise gives (the common case, checked first).
bool IsNormal(const std::string& path) {
    // An empty or relative path is never normal, so Normalise rebuilds it from the root.
    if (path.empty() || path[0] != '/') return false;
    if (path.size() == 1) return true;
    if (path.back() == '/') return false;
    // Looks at what follows each slash. The tests short-circuit, so p never reads past the
    // terminating null. "/a/.." is rejected at the second slash, while "/a/..b" and "/.a" pass
    // because their dots belong to a name.
    for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        const char* p = path.c_str() + at + 1;  // the part after this slash
        if (p[0] == '/' || (p[0] == '.' && (p[1] == '/' || p[1] == '\0' ||
                                            (p[1] == '.' && (p[2] == '/' || p[2] == '\0'))))) {
            return false;
        }
    }
    return true;
}

// "/a/b" for "a/b", "/a/./b/", "/a/c/../b" and the like; "/" for the root.
std::string Normalise(const std::string& path) {
    if (IsNormal(path)) return path;
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound is inclusive because at may equal the size after a trailing slash; substr then
    // gives an empty part, which is dropped. For "/a/c/../b" the parts go a, then a c, then a,
    // then a b, giving "/a/b".
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            // A ".." at the root is ignored, so "/../a" becomes "/a". The work is on text alone:
            // "/x/../a" names "/a" whether or not "/x" exists.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

// Needs a normalised key, whose leading slash means rfind always finds one. "/a/b" gives "/a",
// "/a" gives "/", and the root is its own parent.
std::string ParentOf(const std::string& key) {
    const auto slash = key.rfind('/');
    return slash == 0 ? "/" : key.substr(0, slash);
}

// Strictly below dir, at any depth; dir itself does not count. The slash added to the prefix keeps
// "/ab" from passing as an entry of "/a".
bool Inside(const std::string& key, const std::string& dir) {
    const std::string prefix = dir == "/" ? "/" : dir + "/";
    return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

Status Missing(const std::string& path) {
    return Status(Code::kNotFound, "ファイルが見つかりません: " + Quoted(path));
}

// Every refusal built here carries kIoError, so a read-only handle and a folder in the way differ
// only in the message.
Status Failed(const std::string& what, const std::string& path, const char* why) {
    return Status(Code::kIoError, what + "に失敗しました: " + Quoted(path) + " (" + why + ")");
}

}  // namespace

class MemEnv::MemFile final : public File {
  public:
    MemFile(std::string path, MemEnv* env, std::shared_ptr<Node> node, bool writable)
        : File(std::move(path)), env_(env), node_(std::move(node)), writable_(writable) {}

    Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
        std::lock_guard<std::mutex> lock(env_->mu_);
        const std::string& d = node_->data;
        *got = offset >= d.size() ? 0 : std::min<std::uint64_t>(n, d.size() - offset);
        if (*got > 0) std::memcpy(buf, d.data() + offset, *got);
        return Status::Ok();
    }
    Status WriteAt(std::uint64_t offset, const void* buf, std::size_t n) override {
        std::lock_guard<std::mutex> lock(env_->mu_);
        if (!writable_) return Failed("書き込み", path(), "読み取り専用で開かれています");
        if (offset + n > env_->max_file_size_) {
            return Status(Code::kDiskFull, "ディスクの空き容量が足りません: " + Quoted(path()));
        }
        std::string& d = node_->data;
        if (d.size() < offset + n) d.resize(offset + n, '\0');
        if (n > 0) std::memcpy(d.data() + offset, buf, n);
        return Status::Ok();
    }
    Status Size(std::uint64_t* size) override {
        std::lock_guard<std::mutex> lock(env_->mu_);
        *size = node_->data.size();
        return Status::Ok();
    }
    Status Truncate(std::uint64_t size) override {
        std::lock_guard<std::mutex> lock(env_->mu_);
        if (!writable_) return Failed("切り詰め", path(), "読み取り専用で開かれています");
        if (size > env_->max_file_size_) {
            return Status(Code::kDiskFull, "ディスクの空き容量が足りません: " + Quoted(path()));
        }
        node_->data.resize(size, '\0');
        return Status::Ok();
    }
    Status Sync() override {
        std::lock_guard<std::mutex> lock(env_->mu_);
        ++env_->syncs_;
        return Status::Ok();
    }
    Result<FileInfo> Info() override {
        std::lock_guard<std::mutex> lock(env_->mu_);
        FileInfo info;
        info.size = node_->data.size();
        info.device = 1;
        info.inode = node_->inode;
        return info;
    }
    Status Lock(std::uint64_t offset, std::uint64_t n, LockKind kind, int timeout_ms) override {
        if (kind == LockKind::kExclusive && !writable_) {
            return Status(Code::kReadOnly, "書き込みのためにロックできません: " + Quoted(path()));
        }
        std::unique_lock<std::mutex> lock(env_->mu_);
        auto free = [&] {
            for (const Node::RangeLock& l : node_->locks) {
                const bool overlap = l.offset < offset + n && offset < l.offset + l.n;
                if (l.owner != this && overlap &&
                    (kind == LockKind::kExclusive || l.kind == LockKind::kExclusive))
                    return false;
            }
            return true;
        };
        if (!env_->unlocked_.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                                      free)) {
            return Status(Code::kInUse, "ほかのプロセスがロックしています: " + Quoted(path()));
        }
        Drop(offset, n);
        node_->locks.push_back(Node::RangeLock{this, offset, n, kind});
        return Status::Ok();
    }
    void Unlock(std::uint64_t offset, std::uint64_t n) override {
        {
            std::lock_guard<std::mutex> lock(env_->mu_);
            Drop(offset, n);
        }
        env_->unlocked_.notify_all();
    }
    ~MemFile() override { Unlock(0, ~std::uint64_t{0}); }

  private:
    // Forgets this file's locks inside [offset, offset + n) (the caller holds the mutex). Only
    // whole locks are dropped: the engine unlocks exactly what it locked, or everything.
    void Drop(std::uint64_t offset, std::uint64_t n) {
        auto& v = node_->locks;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](const Node::RangeLock& l) {
                                   return l.owner == this && l.offset >= offset &&
                                          l.offset - offset < n;
                               }),
                v.end());
    }

    MemEnv* env_;
    std::shared_ptr<Node> node_;  // kept alive past a removal, as an open file is on disk
    bool writable_;
};

// The root must be there from the start, since creating anything looks up its parent folder. Here
// it takes the first inode number, 1.
MemEnv::MemEnv() {
    auto root = std::make_shared<Node>();
    root->type = FileType::kDirectory;
    root->inode = next_inode_++;
    nodes_["/"] = std::move(root);
}

MemEnv::~MemEnv() = default;

std::shared_ptr<MemEnv::Node> MemEnv::Find(const std::string& key) const {
    auto it = nodes_.find(key);
    return it == nodes_.end() ? nullptr : it->second;
}

// The caller must hold mu_, as the map is read and may gain a node. key does the lookup; path is
// only for messages, so errors show what the caller typed. An existing node of another kind is
// refused even with create set.
Result<std::shared_ptr<MemEnv::Node>> MemEnv::FileAt(const std::string& key,
                                                     const std::string& path, bool create) {
    std::shared_ptr<Node> node = Find(key);
    if (node) {
        if (node->type != FileType::kRegular) return NotARegularFile(path, node->type);
        return node;
    }
    std::shared_ptr<Node> parent = Find(ParentOf(key));
    if (!create || !parent || parent->type != FileType::kDirectory) return Missing(path);
    node = std::make_shared<Node>();
    node->inode = next_inode_++;
    nodes_[key] = node;
    return node;
}

Status MemEnv::MakeSpecial(const std::string& path, FileType type) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(path);
    std::shared_ptr<Node> parent = Find(ParentOf(key));
    if (!parent || parent->type != FileType::kDirectory) return Missing(path);
    if (Find(key))
        return Status(Code::kInvalidArgument, "ファイルが既に存在します: " + Quoted(path));
    auto node = std::make_shared<Node>();
    node->type = type;
    node->inode = next_inode_++;
    nodes_[key] = std::move(node);
    return Status::Ok();
}

// Files already longer than the new limit keep their content; only later writes and truncations
// are measured against it.
void MemEnv::SetMaxFileSize(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    max_file_size_ = bytes;
}

std::int64_t MemEnv::syncs() const {
    std::lock_guard<std::mutex> lock(mu_);
    return syncs_;
}

Result<std::unique_ptr<File>> MemEnv::Open(const std::string& path, OpenMode mode) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(path);
    const bool create = mode == OpenMode::kCreate || mode == OpenMode::kCreateNew;
    // Has to come before FileAt, which would hand back the existing node without complaint. mu_ is
    // held across both, so no other thread can create the file in between.
    if (mode == OpenMode::kCreateNew && Find(key)) {
        return Status(Code::kInvalidArgument, "ファイルが既に存在します: " + Quoted(path));
    }
    ASSIGN_OR_RETURN(std::shared_ptr<Node> node, FileAt(key, path, create));
    // Empties the existing node instead of replacing it, so the inode stays the same and other
    // open handles see the file become empty too.
    if (mode == OpenMode::kCreate) node->data.clear();
    return std::unique_ptr<File>(new MemFile(path, this, std::move(node), mode != OpenMode::kRead));
}

Status MemEnv::Rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string src = Normalise(from), dst = Normalise(to);
    std::shared_ptr<Node> node = Find(src);
    if (!node || src == "/") return Missing(from);
    std::shared_ptr<Node> parent = Find(ParentOf(dst));
    if (!parent || parent->type != FileType::kDirectory) return Missing(to);
    // Comes after the existence checks, so renaming a missing file to itself still fails. Without
    // it, a folder with entries would be refused as its own non-empty target.
    if (src == dst) return Status::Ok();
    std::shared_ptr<Node> target = Find(dst);
    if (node->type == FileType::kDirectory) {
        // Moving "/a" to "/a/b" would leave the subtree under a parent that no longer exists.
        if (Inside(dst, src)) return Failed("名前の変更", from, "フォルダーをその中へは移せません");
        if (target && target->type != FileType::kDirectory) {
            return Failed("名前の変更", from, "移動先がファイルです");
        }
        // An existing target folder may be replaced only when nothing lies below it; otherwise its
        // entries would mix with the moved ones.
        for (const auto& [key, n] : nodes_) {
            if (target && Inside(key, dst))
                return Failed("名前の変更", from, "移動先が空でありません");
        }
        // Every descendant has its full path as key, so each must be re-keyed. They are all taken
        // out first and put back after the scan. From "/a" to "/b", "/a/x/y" keeps its tail "/x/y"
        // and becomes "/b/x/y".
        std::vector<std::pair<std::string, std::shared_ptr<Node>>> moved;
        for (auto it = nodes_.begin(); it != nodes_.end();) {
            if (Inside(it->first, src)) {
                moved.emplace_back(dst + it->first.substr(src.size()), it->second);
                it = nodes_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [key, n] : moved) nodes_[key] = std::move(n);
    } else if (target && target->type == FileType::kDirectory) {
        return Failed("名前の変更", from, "移動先がフォルダーです");
    }
    // The local pointer keeps the node alive between the erase and the insertion. All refusals
    // come before the first change to the map, so a failed rename leaves it as it was.
    nodes_.erase(src);
    nodes_[dst] = std::move(node);  // replaces the target in one step
    return Status::Ok();
}

Status MemEnv::Remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(path);
    std::shared_ptr<Node> node = Find(key);
    if (!node) return Missing(path);
    // Erasing a folder's key alone would strand the entries below it.
    if (node->type == FileType::kDirectory) return Failed("削除", path, "フォルダーです");
    nodes_.erase(key);
    return Status::Ok();
}

Status MemEnv::SyncDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mu_);
    std::shared_ptr<Node> node = Find(Normalise(dir));
    if (!node || node->type != FileType::kDirectory) return Missing(dir);
    ++syncs_;
    return Status::Ok();
}

bool MemEnv::Exists(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    return Find(Normalise(path)) != nullptr;
}

bool MemEnv::IsDirectory(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    std::shared_ptr<Node> node = Find(Normalise(path));
    return node && node->type == FileType::kDirectory;
}

Result<FileInfo> MemEnv::Stat(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    std::shared_ptr<Node> node = Find(Normalise(path));
    if (!node) return Missing(path);
    FileInfo info;
    info.type = node->type;
    info.size = node->data.size();
    // The device is the same for all nodes, so the inode alone tells two files apart.
    info.device = 1;
    info.inode = node->inode;
    return info;
}

// With no links to follow, the normalised key is the real path, given only if something exists
// there.
Result<std::string> MemEnv::RealPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(path);
    if (!Find(key)) return Missing(path);
    return key;
}

Result<std::vector<std::string>> MemEnv::ListDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(dir);
    std::shared_ptr<Node> node = Find(key);
    if (!node || node->type != FileType::kDirectory) return Missing(dir);
    const std::string prefix = key == "/" ? "/" : key + "/";
    std::vector<std::string> names;
    // The map is sorted, so the keys sharing the prefix sit together and the scan can stop at the
    // first that lacks it. For "/a", "/a/b" yields "b", while "/a/b/c" leaves "b/c" and is skipped
    // as deeper. Listing the root meets "/" itself, whose empty rest is skipped. Names come out in
    // byte order.
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) break;
        const std::string rest = it->first.substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
    }
    return names;
}

Status MemEnv::CreateDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(dir);
    if (std::shared_ptr<Node> node = Find(key)) {
        // An existing folder counts as success, but a missing parent does not get created: only
        // the last level is made.
        if (node->type == FileType::kDirectory) return Status::Ok();
        return Failed("フォルダーの作成", dir, "同じ名前のファイルがあります");
    }
    std::shared_ptr<Node> parent = Find(ParentOf(key));
    if (!parent || parent->type != FileType::kDirectory) return Missing(dir);
    auto node = std::make_shared<Node>();
    node->type = FileType::kDirectory;
    node->inode = next_inode_++;
    nodes_[key] = std::move(node);
    return Status::Ok();
}

Status MemEnv::CreateDirExclusive(const std::string& dir, const FileInfo*) {
    if (Exists(dir))
        return Status(Code::kInvalidArgument, "ファイルが既に存在します: " + Quoted(dir));
    return CreateDir(dir);
}

Status MemEnv::RemoveDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string key = Normalise(dir);
    std::shared_ptr<Node> node = Find(key);
    if (!node) return Missing(dir);
    if (node->type != FileType::kDirectory)
        return Failed("フォルダーの削除", dir, "フォルダーではありません");
    for (auto it = nodes_.upper_bound(key); it != nodes_.end() && Inside(it->first, key); ++it)
        return Failed("フォルダーの削除", dir, "空でありません");
    nodes_.erase(key);
    return Status::Ok();
}

// Exists takes mu_ itself, and the mutex is not recursive, so it must not be held here.
bool MemEnv::CanAccess(const std::string& path, bool) { return Exists(path); }

}  // namespace base
