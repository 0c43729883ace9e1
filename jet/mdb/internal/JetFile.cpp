// Opening a Jet file: size checks and the header page.
#include "jet/mdb/internal/JetFile.h"

#include <vector>

#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::Env;
using base::File;
using base::OpenMode;
using base::Result;
using base::TextCodec;

namespace {
// Code page assumed for Jet 3 files whose header names none.
constexpr int kDefaultCodePage = 1252;

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the file at `path` did not open, `why` being the environment's answer: a file the process
// may not read, or a folder on the way that it may not enter, is told apart from a file that is
// not there (kNotFound), since the remedy differs. The folder named is the deepest one on the way
// that can still be looked at: the one whose entries cannot be reached.
base::Status WhyNotOpened(Env* env, const std::string& path, const base::Status& why) {
    if (why.code() == base::Code::kNotFound) return why;
    if (env->Exists(path)) {
        return env->CanAccess(path, false) ? why : errors::FileNotReadable(path);
    }
    std::string folder = Parent(path);
    while (folder != "." && folder != "/" && !env->IsDirectory(folder)) folder = Parent(folder);
    return errors::FolderNotSearchable(path, folder);
}
}  // namespace

JetFile::JetFile(std::unique_ptr<File> file, const FileHeader& header, std::uint64_t size)
    : header_(header), pages_(std::move(file), header.format->page_size, size) {}

Result<std::shared_ptr<JetFile>> JetFile::Open(Env* env, const std::string& path) {
    if (env->IsDirectory(path)) {
        return errors::IsAFolder(path);
    }
    auto opened = env->Open(path, OpenMode::kRead);
    if (!opened.ok()) return WhyNotOpened(env, path, opened.status());
    std::unique_ptr<File> file = std::move(opened).value();
    std::uint64_t size = 0;
    RETURN_IF_ERROR(file->Size(&size));
    std::vector<std::uint8_t> head(2048);
    std::size_t got = 0;
    RETURN_IF_ERROR(file->ReadAt(0, head.data(), head.size(), &got));
    ASSIGN_OR_RETURN(FileHeader header, ParseFileHeader(path, head.data(), got));
    const std::uint32_t ps = header.format->page_size;
    if (size % ps != 0) {
        return errors::NotWholePages(path, size);
    }
    if (size < 3ull * ps) return errors::NoSystemTable(path);
    return std::make_shared<JetFile>(std::move(file), header, size);
}

Result<const TextCodec*> JetFile::Codec() const {
    if (header_.format->version != 3) return static_cast<const TextCodec*>(nullptr);
    const int cp = header_.code_page != 0 ? header_.code_page : kDefaultCodePage;
    auto codec = TextCodec::ForCodePage(cp);
    if (!codec.ok()) {
        return errors::UnsupportedCodePage(path(), codec.status());
    }
    return *codec;
}

}  // namespace jet::mdb
