// Building and reading the primary index. Layout in FORMAT.md.
#include "jet/paradox/internal/PrimaryIndex.h"

#include <algorithm>
#include <cstring>

#include "base/Coding.h"
#include "jet/paradox/internal/DataBlock.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::LoadBe;
using base::LoadLe16;
using base::Result;
using base::Status;
using base::StoreBe;
using base::StoreLe16;
using base::StoreLe32;

namespace {

constexpr std::uint16_t kPxHeaderSize = 0x800;

int KeyBytes(const TableHeader& h) {
    int n = 0;
    for (int i = 0; i < h.schema.key_fields; ++i) n += FieldBytes(h.schema.fields[i]);
    return n;
}

// Block numbers and counts are stored like Short fields: big-endian, top bit flipped.
void PutShort(std::uint8_t* p, std::uint16_t v) { StoreBe(p, v ^ 0x8000u, 2); }
std::uint16_t GetShort(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(LoadBe(p, 2) ^ 0x8000u);
}

Status Corrupt(const std::string& path, const std::string& what) {
    return errors::CorruptIndex(path, what);
}

}  // namespace

std::vector<std::uint8_t> BuildPrimaryIndex(const TableHeader& h,
                                            const std::vector<IndexEntry>& leaves) {
    return BuildPrimaryIndex(h, leaves.size(), [&leaves](std::size_t i) {
        const IndexEntry& e = leaves[i];
        return LeafEntry{reinterpret_cast<const std::uint8_t*>(e.key.data()), e.block, e.count};
    });
}

std::vector<std::uint8_t> BuildPrimaryIndex(const TableHeader& h, std::size_t leaves,
                                            const std::function<LeafEntry(std::size_t)>& leaf) {
    const int key = KeyBytes(h);
    const int rec = key + 6;
    const int bs = h.block_size;
    const int per_block = (bs - kBlockHeaderSize) / rec;
    // Blocks per level, the lowest first; the root level has one.
    std::vector<std::size_t> counts;
    for (std::size_t n = leaves; n > 0;) {
        n = (n + per_block - 1) / per_block;
        counts.push_back(n);
        if (n == 1) break;
    }
    const int levels = static_cast<int>(counts.size());
    std::size_t blocks_total = 0;
    for (std::size_t n : counts) blocks_total += n;
    // File order is top-down: the root is block 1, each level follows the one above it, the
    // lowest comes last; and one chain runs through every block in that order. (Readers that
    // take the index as a table, record by record along the chain from the header's first
    // block, then find every record the header counts.)
    std::vector<std::size_t> first(counts.size());
    for (int l = levels - 1, at = 1; l >= 0; at += static_cast<int>(counts[l]), --l)
        first[l] = static_cast<std::size_t>(at);
    std::vector<std::uint8_t> out(kPxHeaderSize + blocks_total * bs, 0);
    // The levels above the leaves are a 1/per_block fraction of the one below: those are
    // held as IndexEntry values, the leaves are read where the caller keeps them.
    std::vector<IndexEntry> upper, below;
    std::function<LeafEntry(std::size_t)> from_below = [&below](std::size_t i) {
        const IndexEntry& e = below[i];
        return LeafEntry{reinterpret_cast<const std::uint8_t*>(e.key.data()), e.block, e.count};
    };
    const std::function<LeafEntry(std::size_t)>* entry = &leaf;
    std::size_t entries = leaves;
    std::uint32_t total = 0;
    for (int l = 0; l < levels; ++l) {
        upper.clear();
        for (std::size_t i = 0, k = 0; i < entries; i += per_block, ++k) {
            const std::size_t n = std::min<std::size_t>(per_block, entries - i);
            const std::size_t number = first[l] + k;
            std::uint8_t* b = out.data() + kPxHeaderSize + (number - 1) * bs;
            std::uint32_t sum = 0;
            const LeafEntry head = (*entry)(i);
            for (std::size_t j = 0; j < n; ++j) {
                const LeafEntry e = j == 0 ? head : (*entry)(i + j);
                std::uint8_t* r = b + kBlockHeaderSize + j * rec;
                std::memcpy(r, e.key, key);
                PutShort(r + key, e.block);
                PutShort(r + key + 2, e.count);
                sum += e.count;
            }
            StoreLe16(b + 4, static_cast<std::uint16_t>(
                                 static_cast<std::int16_t>((static_cast<int>(n) - 1) * rec)));
            total += static_cast<std::uint32_t>(n);
            IndexEntry up;
            up.key.assign(reinterpret_cast<const char*>(head.key), key);
            up.block = static_cast<std::uint16_t>(number);
            up.count = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0x7FFF));
            upper.push_back(std::move(up));
        }
        below.swap(upper);
        entry = &from_below;
        entries = below.size();
    }
    for (std::size_t k = 1; k <= blocks_total; ++k) {
        std::uint8_t* b = out.data() + kPxHeaderSize + (k - 1) * bs;
        StoreLe16(b, k < blocks_total ? static_cast<std::uint16_t>(k + 1) : 0);
        StoreLe16(b + 2, static_cast<std::uint16_t>(k - 1));
    }
    const std::uint16_t root = blocks_total ? 1 : 0;
    const std::size_t nblocks_built = blocks_total;
    std::uint8_t* p = out.data();
    StoreLe16(p + 0x00, static_cast<std::uint16_t>(rec));
    StoreLe16(p + 0x02, kPxHeaderSize);
    p[0x04] = 1;
    p[0x05] = static_cast<std::uint8_t>(bs / 1024);
    StoreLe32(p + 0x06, total);
    const auto nblocks = static_cast<std::uint16_t>(nblocks_built);
    StoreLe16(p + 0x0A, nblocks);
    StoreLe16(p + 0x0C, nblocks);
    StoreLe16(p + 0x0E, nblocks ? 1 : 0);
    StoreLe16(p + 0x10, nblocks);
    StoreLe16(p + 0x1E, root);
    p[0x20] = static_cast<std::uint8_t>(levels);
    StoreLe16(p + 0x21, static_cast<std::uint16_t>(h.schema.key_fields));
    p[0x2D] = 1;
    p[0x39] = h.version;
    StoreLe16(p + 0x3A, nblocks);
    const int desc = 0x58;
    for (int i = 0; i < h.schema.key_fields; ++i) {
        p[desc + 2 * i] = static_cast<std::uint8_t>(h.schema.fields[i].type);
        p[desc + 2 * i + 1] = static_cast<std::uint8_t>(h.schema.fields[i].size);
    }
    StoreLe16(p + 0x51, static_cast<std::uint16_t>(desc + 2 * h.schema.key_fields + 4 + 79));
    return out;
}

Result<std::vector<IndexEntry>> ReadPrimaryIndex(const std::vector<std::uint8_t>& file,
                                                 const TableHeader& h, const std::string& path) {
    if (file.size() < 0x58) return Corrupt(path, errors::HeaderTooShort());
    const std::uint8_t* p = file.data();
    const int key = KeyBytes(h);
    const int rec = LoadLe16(p);
    const int header_size = LoadLe16(p + 2);
    const int bs = p[5] * 1024;
    if (p[4] != 1 || rec != key + 6 || bs < 1024 || bs > 32768 || header_size < 0x58 ||
        static_cast<std::size_t>(header_size) > file.size()) {
        return Corrupt(path, errors::HeaderInvalid());
    }
    const std::size_t nblocks = (file.size() - header_size) / bs;
    const std::uint16_t root = LoadLe16(p + 0x1E);
    const int levels = p[0x20];
    std::vector<IndexEntry> out;
    if (root == 0) return out;
    if (root > nblocks || levels < 1 || levels > 16)
        return Corrupt(path, errors::RootBlockInvalid());
    std::vector<bool> seen(nblocks + 1, false);
    // Depth-first walk from the root; the lowest level's entries point into the .DB.
    struct Frame {
        std::uint16_t block;
        int level;
    };
    std::vector<Frame> stack{{root, levels}};
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        if (f.block == 0 || f.block > nblocks || seen[f.block])
            return Corrupt(path, errors::BlockReferenceInvalid());
        seen[f.block] = true;
        const std::uint8_t* b = p + header_size + static_cast<std::size_t>(f.block - 1) * bs;
        const int n = DataBlock::CountOf(b, rec, bs);
        if (n < 0) return Corrupt(path, errors::BlockRecordCountInvalid());
        std::vector<Frame> children;
        for (int j = 0; j < n; ++j) {
            const std::uint8_t* r = b + kBlockHeaderSize + j * rec;
            if (f.level == 1) {
                IndexEntry e;
                e.key.assign(reinterpret_cast<const char*>(r), key);
                e.block = GetShort(r + key);
                e.count = GetShort(r + key + 2);
                out.push_back(std::move(e));
            } else {
                children.push_back({GetShort(r + key), f.level - 1});
            }
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

}  // namespace jet::paradox
