// JetFormat: the sizes and offsets that differ between the two Jet file versions this writer
// produces (Jet 3 with 2 KiB pages and code-page text, Jet 4 with 4 KiB pages and UCS-2 text).
#pragma once

#include <cstdint>

namespace mkmdb {

// Column type codes as stored in a table definition.
enum class JetType : std::uint8_t {
    kBoolean = 0x01,
    kByte = 0x02,
    kInteger = 0x03,
    kLong = 0x04,
    kCurrency = 0x05,
    kSingle = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
};

// Page type codes (first byte of every page).
constexpr std::uint8_t kPageHeader = 0x00;
constexpr std::uint8_t kPageData = 0x01;
constexpr std::uint8_t kPageTableDef = 0x02;
constexpr std::uint8_t kPageUsageMap = 0x05;

struct JetFormat {
    int version;                  // 3 or 4
    std::uint32_t page_size;      // 2048 or 4096
    std::uint32_t data_header;    // bytes before the row offset table on a data page
    std::uint32_t map_row_bytes;  // bitmap bytes of an inline (type 0) usage map
    std::uint32_t tdef_block;     // offset of the first column entry in a table definition
    std::uint32_t column_entry;   // bytes per column entry
    // Largest row a data page can hold (page minus its header and one offset slot).
    std::uint32_t max_row() const { return page_size - data_header - 2; }
    // Pages covered by one usage-map page (type 5): every bit after its 4-byte header.
    std::uint32_t pages_per_map_page() const { return (page_size - 4) * 8; }
    // Pages covered by an inline map row.
    std::uint32_t pages_per_inline_map() const { return map_row_bytes * 8; }
    // Page pointers in an indirect (type 1) map row: the start-page field is reused.
    std::uint32_t map_pointers() const { return (map_row_bytes + 4) / 4; }
    bool jet4() const { return version == 4; }

    static const JetFormat& Jet3();
    static const JetFormat& Jet4();
};

inline const JetFormat& JetFormat::Jet3() {
    static constexpr JetFormat kJet3{3, 2048, 10, 128, 43, 18};
    return kJet3;
}
inline const JetFormat& JetFormat::Jet4() {
    static constexpr JetFormat kJet4{4, 4096, 14, 64, 63, 25};
    return kJet4;
}

// Little-endian stores into a byte buffer. The writer keeps its own rather than base/Coding.h on
// purpose: it is the reader's independent oracle, and shares none of the reader's byte handling.
inline void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}
inline void Put64(std::uint8_t* p, std::uint64_t v) {
    Put32(p, static_cast<std::uint32_t>(v));
    Put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace mkmdb
