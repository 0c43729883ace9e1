// The fault-injecting, crash-simulating Env for tests.
#include "base/testing/FaultInjectionEnv.h"

#include <algorithm>
#include <vector>

#include "base/ValueText.h"

namespace base {

namespace {

// Wraps a real Env so that a test can make a chosen call fail or undo whatever a crash would lose.
// Operations pass through Tick, which counts them and returns the planned error before the real
// work is done. Beside the real disk a model is kept: live_ maps paths to nodes as programs see
// them now, durable_ maps them as they would be after a crash, and nodes_ holds the content last
// synced. Sync updates a node's content, SyncDir updates the names in a folder, and
// DropUnsyncedData rewrites the real disk from that model.
Result<std::string> ReadWhole(Env* env, const std::string& path) {
    ASSIGN_OR_RETURN(auto f, env->Open(path, OpenMode::kRead));
    std::uint64_t size = 0;
    RETURN_IF_ERROR(f->Size(&size));
    std::string s(size, '\0');
    RETURN_IF_ERROR(f->ReadExact(0, s.data(), s.size()));
    return s;
}

class FaultFile final : public File {
  public:
    FaultFile(FaultInjectionEnv* env, std::unique_ptr<File> base, int node)
        : File(base->path()), env_(env), base_(std::move(base)), node_(node) {}

    Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
        RETURN_IF_ERROR(env_->Tick("読み込み", path()));
        return base_->ReadAt(offset, buf, n, got);
    }
    Status WriteAt(std::uint64_t offset, const void* buf, std::size_t n) override {
        std::uint64_t size = 0;
        RETURN_IF_ERROR(base_->Size(&size));
        Status s = env_->TickWrite(path(), size, offset + n);
        if (!s.ok()) {
            (void)base_->WriteAt(offset, buf, n / 2);  // a torn write
            return s;
        }
        return base_->WriteAt(offset, buf, n);
    }
    Status Size(std::uint64_t* size) override {
        RETURN_IF_ERROR(env_->Tick("情報の取得", path()));
        return base_->Size(size);
    }
    Status Truncate(std::uint64_t size) override {
        RETURN_IF_ERROR(env_->Tick("切り詰め", path()));
        return base_->Truncate(size);
    }
    Status Sync() override {
        RETURN_IF_ERROR(env_->Tick("同期", path()));
        RETURN_IF_ERROR(base_->Sync());
        return env_->SyncFile(node_);
    }
    // A hint that changes nothing the model of the disk sees: no call counted, nothing synced.
    void StartWriteBack(std::uint64_t offset, std::uint64_t n) override {
        base_->StartWriteBack(offset, n);
    }
    Result<FileId> Id() override {
        RETURN_IF_ERROR(env_->Tick("情報の取得", path()));
        return base_->Id();
    }
    Result<FileInfo> Info() override {
        RETURN_IF_ERROR(env_->Tick("情報の取得", path()));
        return base_->Info();
    }
    Status Lock(std::uint64_t offset, std::uint64_t n, LockKind kind, int timeout_ms) override {
        RETURN_IF_ERROR(env_->Tick("ロック", path()));
        return base_->Lock(offset, n, kind, timeout_ms);
    }
    void Unlock(std::uint64_t offset, std::uint64_t n) override { base_->Unlock(offset, n); }
    Status ShareAccess(const FileInfo& like) override {
        RETURN_IF_ERROR(env_->Tick("アクセス権の設定", path()));
        return base_->ShareAccess(like);
    }

  private:
    FaultInjectionEnv* env_;
    std::unique_ptr<File> base_;
    int node_;
};

}  // namespace

// n is compared with the running calls_, which is not reset here. With n = 3 only the third call
// fails, or the third and all later ones if persistent; 0 or less turns faults off.
void FaultInjectionEnv::FailAt(std::int64_t n, bool persistent, Code code) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    fail_at_ = n;
    persistent_ = persistent;
    code_ = code;
}

Status FaultInjectionEnv::Tick(const std::string& what, const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    if (InNewDir(path)) return Status::Ok();
    ++calls_;
    if (fail_at_ > 0 && (calls_ == fail_at_ || (persistent_ && calls_ > fail_at_))) {
        fault_hit_ = true;
        if (code_ == Code::kDiskFull)
            return Status(code_, "ディスクの空き容量が足りません (試験): " + Quoted(path));
        return Status(code_, what + "に失敗しました (試験で起こした障害): " + Quoted(path));
    }
    return Status::Ok();
}

void FaultInjectionEnv::FillDiskAt(std::int64_t n) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    full_at_ = n;
}

Status FaultInjectionEnv::TickWrite(const std::string& path, std::uint64_t size,
                                    std::uint64_t end) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    RETURN_IF_ERROR(Tick("書き込み", path));
    if (InNewDir(path)) return Status::Ok();
    if (full_at_ > 0 && calls_ >= full_at_ && end > size) {
        fault_hit_ = true;
        return Status(Code::kDiskFull, "ディスクの空き容量が足りません (試験): " + Quoted(path));
    }
    return Status::Ok();
}

bool FaultInjectionEnv::InNewDir(const std::string& path) const {
    for (const std::string& d : new_dirs_) {
        if (path.size() > d.size() && path.compare(0, d.size(), d) == 0 && path[d.size()] == '/')
            return true;
    }
    return false;
}

void FaultInjectionEnv::Adopt(const std::string& path) {
    // What is inside a marker is not modelled (see the top of the header).
    if (InNewDir(path) || live_.count(path) || durable_.count(path)) return;
    if (!base_->Exists(path) || base_->IsDirectory(path)) return;
    auto content = ReadWhole(base_, path);
    const int id = next_node_++;
    nodes_[id].durable = content.ok() ? *content : std::string();
    live_[path] = id;
    durable_[path] = id;
}

int FaultInjectionEnv::NodeOf(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    Adopt(path);
    auto it = live_.find(path);
    return it == live_.end() ? 0 : it->second;
}

Status FaultInjectionEnv::SyncFile(int node) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    ++syncs_;
    // Looks for the path that carries the node now, since the file may have been renamed after
    // opening. A node without a live path keeps its earlier durable content. The content is read
    // through base_, so this neither counts as a call nor fails by plan.
    for (const auto& [path, id] : live_) {
        if (id != node) continue;
        ASSIGN_OR_RETURN(nodes_[node].durable, ReadWhole(base_, path));
        return Status::Ok();
    }
    return Status::Ok();
}

Result<std::unique_ptr<File>> FaultInjectionEnv::Open(const std::string& path, OpenMode mode) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    RETURN_IF_ERROR(Tick("ファイルのオープン", path));
    Adopt(path);
    ASSIGN_OR_RETURN(auto f, base_->Open(path, mode));
    int node = 0;
    auto it = live_.find(path);
    if (it != live_.end()) {
        node = it->second;
    } else {
        node = next_node_++;
        nodes_[node].durable.clear();  // a new file: nothing of it is durable yet
        live_[path] = node;
        // The new name has no durable node until SyncDir. If the path was removed and made again,
        // the old entry stays, so a crash brings the old file back.
        if (!durable_.count(path)) durable_[path] = std::nullopt;
    }
    return std::unique_ptr<File>(new FaultFile(this, std::move(f), node));
}

Status FaultInjectionEnv::Rename(const std::string& from, const std::string& to) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    const auto made = std::find(new_dirs_.begin(), new_dirs_.end(), from);
    if (made != new_dirs_.end()) {
        // A marker renamed away at the end of its life, part of it (see the top of the header).
        RETURN_IF_ERROR(base_->Rename(from, to));
        *made = to;
        return Status::Ok();
    }
    RETURN_IF_ERROR(Tick("名前の変更", from));
    Adopt(from);
    Adopt(to);
    RETURN_IF_ERROR(base_->Rename(from, to));
    if (!durable_.count(to)) durable_[to] = std::nullopt;
    auto it = live_.find(from);
    if (it != live_.end()) {
        live_[to] = it->second;
        live_.erase(from);
    }
    return Status::Ok();
}

Status FaultInjectionEnv::Remove(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    RETURN_IF_ERROR(Tick("削除", path));
    Adopt(path);
    RETURN_IF_ERROR(base_->Remove(path));
    // Only the live name goes. durable_ keeps its entry, so the file returns after a crash unless
    // SyncDir has run.
    live_.erase(path);
    return Status::Ok();
}

Status FaultInjectionEnv::SyncDir(const std::string& dir) {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    RETURN_IF_ERROR(Tick("フォルダーの同期", dir));
    RETURN_IF_ERROR(base_->SyncDir(dir));
    // Makes the present names in this folder durable, and removals too. Content is not touched: a
    // file created but never synced survives with its name and no bytes. The folder is compared as
    // text, so it must be spelled as in the file paths.
    for (auto& [path, node] : durable_) {
        if (DirName(path) != dir) continue;
        auto it = live_.find(path);
        node = it == live_.end() ? std::nullopt : std::optional<int>(it->second);
    }
    return Status::Ok();
}

Result<FileInfo> FaultInjectionEnv::Stat(const std::string& path) {
    RETURN_IF_ERROR(Tick("情報の取得", path));
    return base_->Stat(path);
}

Result<std::string> FaultInjectionEnv::RealPath(const std::string& path) {
    RETURN_IF_ERROR(Tick("リンク先の解決", path));
    return base_->RealPath(path);
}

Result<std::vector<std::string>> FaultInjectionEnv::ListDir(const std::string& dir) {
    RETURN_IF_ERROR(Tick("フォルダーの読み込み", dir));
    return base_->ListDir(dir);
}

Status FaultInjectionEnv::CreateDir(const std::string& dir) {
    RETURN_IF_ERROR(Tick("フォルダーの作成", dir));
    // Folders are not entered in the model, so DropUnsyncedData does not undo this.
    return base_->CreateDir(dir);
}

Status FaultInjectionEnv::CreateDirExclusive(const std::string& dir, const FileInfo* like) {
    RETURN_IF_ERROR(Tick("フォルダーの作成", dir));
    RETURN_IF_ERROR(base_->CreateDirExclusive(dir, like));
    std::lock_guard<std::recursive_mutex> lock(mu_);
    new_dirs_.push_back(dir);
    return Status::Ok();
}

Status FaultInjectionEnv::RemoveDir(const std::string& dir) {
    {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        const auto made = std::find(new_dirs_.begin(), new_dirs_.end(), dir);
        if (made != new_dirs_.end()) {
            // The end of a marker's life, part of it (see the top of the header).
            RETURN_IF_ERROR(base_->RemoveDir(dir));
            new_dirs_.erase(made);
            return Status::Ok();
        }
    }
    RETURN_IF_ERROR(Tick("フォルダーの削除", dir));
    return base_->RemoveDir(dir);
}

Status FaultInjectionEnv::DropUnsyncedData() {
    std::lock_guard<std::recursive_mutex> lock(mu_);
    std::vector<std::string> paths;
    for (const auto& [p, n] : durable_) paths.push_back(p);
    for (const auto& [p, n] : live_) {
        if (!durable_.count(p)) paths.push_back(p);
    }
    for (const std::string& p : paths) {
        if (InNewDir(p)) continue;
        auto it = durable_.find(p);
        if (it != durable_.end() && it->second) {
            ASSIGN_OR_RETURN(auto f, base_->Open(p, OpenMode::kCreate));
            const std::string& content = nodes_[*it->second].durable;
            RETURN_IF_ERROR(f->WriteAt(0, content.data(), content.size()));
        } else if (base_->Exists(p)) {
            RETURN_IF_ERROR(base_->Remove(p));
        }
    }
    new_dirs_.clear();
    // Start afresh: what is on disk now is all durable.
    nodes_.clear();
    live_.clear();
    durable_.clear();
    return Status::Ok();
}

}  // namespace base
