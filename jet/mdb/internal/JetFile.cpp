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
}  // namespace

JetFile::JetFile(std::unique_ptr<File> file, const FileHeader& header, std::uint64_t size)
    : header_(header), pages_(std::move(file), header.format->page_size, size) {}

Result<std::shared_ptr<JetFile>> JetFile::Open(Env* env, const std::string& path) {
    if (env->IsDirectory(path)) {
        return errors::IsAFolder(path);
    }
    ASSIGN_OR_RETURN(std::unique_ptr<File> file, env->Open(path, OpenMode::kRead));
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
