// Page 0 of a Jet file: signature, version byte, and the masked area holding the code page.
#include "jet/mdb/internal/FileHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/Coding.h"
#include "jet/mdb/internal/MdbErrors.h"
#include "jet/mdb/internal/Rc4.h"

namespace jet::mdb {
using base::LoadLe16;
using base::Result;

namespace {
constexpr std::size_t kHeaderBytes = 2048;  // the first page of a Jet 3 file, the least there is
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kMaskStart = 0x18;
constexpr std::size_t kCodePageOffset = 0x3C;
constexpr std::array<std::uint8_t, 4> kMaskKey = {0xC7, 0xDA, 0x39, 0x6B};
}  // namespace

Result<FileHeader> ParseFileHeader(const std::string& path, const std::uint8_t* data,
                                   std::size_t n) {
    // The signature, its NUL included: what the file's first bytes must be.
    static const char kJet[] = "\0\x01\0\0Standard Jet DB";
    static const char kAce[] = "\0\x01\0\0Standard ACE DB";
    if (n == 0) return errors::EmptyFile(path);
    const std::size_t signed_bytes = std::min(n, sizeof kJet);
    if (std::memcmp(data, kJet, signed_bytes) != 0 && std::memcmp(data, kAce, signed_bytes) != 0) {
        return errors::NotAJetFile(path);
    }
    if (n < kHeaderBytes) return errors::HeaderTooShort(path, n);
    FileHeader h;
    h.raw_version = data[kVersionOffset];
    if (h.raw_version == 0) {
        h.format = &JetFormat::Jet3();
    } else if (h.raw_version <= 6) {
        h.format = &JetFormat::Jet4();
    } else {
        return errors::UnsupportedVersion(path, h.raw_version);
    }
    const std::size_t mask_len = h.format->version == 3 ? 126 : 128;
    std::array<std::uint8_t, 128> masked;
    std::memcpy(masked.data(), data + kMaskStart, mask_len);
    Rc4Apply(kMaskKey.data(), kMaskKey.size(), masked.data(), mask_len);
    h.code_page = LoadLe16(masked.data() + (kCodePageOffset - kMaskStart));
    return h;
}

}  // namespace jet::mdb
