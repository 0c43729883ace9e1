// TableLayout: column placement and the table-definition page, laid out as the database engine
// lays out a table without indexes (see FORMAT.md beside this file).
#include "tools/mkmdb/TableLayout.h"

#include <algorithm>

#include "base/JetName.h"

namespace mkmdb {

namespace {

// Stamp found in the definition header and in every column entry of real files.
constexpr std::uint32_t kDefinitionStamp = 0x0659;
// Sort orders for the column entries. The Japanese one is used only for Jet 3 with code page 932.
constexpr std::uint16_t kSortGeneral = 0x0409;
constexpr std::uint16_t kSortJapanese = 0x0411;

// Bytes a column takes in the fixed area of a row. Yes/No gives 0 because its value lives in the
// null mask; the variable types also give 0, and for Memo and OLE that 0 becomes the length field
// of the definition.
std::uint16_t FixedWidth(JetType t) {
    switch (t) {
        case JetType::kByte:
            return 1;
        case JetType::kInteger:
            return 2;
        case JetType::kLong:
            return 4;
        case JetType::kSingle:
            return 4;
        case JetType::kCurrency:
            return 8;
        case JetType::kDouble:
            return 8;
        case JetType::kDateTime:
            return 8;
        case JetType::kBoolean:
            return 0;
        default:
            return 0;
    }
}

// Yes/No counts as fixed although it takes no bytes, so it never uses up a variable slot.
bool IsFixed(JetType t) {
    return t != JetType::kText && t != JetType::kMemo && t != JetType::kOle &&
           t != JetType::kBinary;
}

}  // namespace

bool NameTaken(const std::vector<std::u16string>& names, std::u16string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::u16string& n) { return base::JetNamesEqual(n, name); });
}

// The first broken rule decides the message. Length is counted in UTF-16 units, so a character
// outside the basic plane counts as two of the 64.
base::Status CheckObjectName(std::u16string_view name, const char* what) {
    const std::string shown = base::ToUtf8(name);
    if (name.empty()) {
        return base::Status(base::Code::kInvalidArgument, std::string(what) + "の名前が空です");
    }
    if (name.size() > 64) {
        return base::Status(base::Code::kInvalidArgument,
                            std::string(what) + "名「" + shown + "」が長すぎます (" +
                                std::to_string(name.size()) + " 文字、上限 64 文字)");
    }
    // Reading the first character relies on the empty name having been turned away above.
    if (name[0] == u' ') {
        return base::Status(base::Code::kInvalidArgument,
                            std::string(what) + "名「" + shown + "」が空白で始まっています");
    }
    for (char16_t c : name) {
        if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') {
            return base::Status(base::Code::kInvalidArgument,
                                std::string(what) + "名「" + shown +
                                    "」に使えない文字 (. ! ` [ ] または制御文字) があります");
        }
    }
    return base::Status::Ok();
}

base::Result<TableLayout> TableLayout::Make(const JetFormat& format, std::u16string name,
                                            std::vector<ColumnSpec> columns, bool system) {
    RETURN_IF_ERROR(CheckObjectName(name, "テーブル"));
    const std::string table = base::ToUtf8(name);
    if (columns.empty()) {
        return base::Status(base::Code::kInvalidArgument,
                            "テーブル「" + table + "」に列がありません");
    }
    if (columns.size() > 255) {
        return base::Status(base::Code::kOutOfRange,
                            "テーブル「" + table + "」の列が 255 を超えています");
    }
    TableLayout t;
    t.name_ = std::move(name);
    t.system_ = system;
    std::vector<std::u16string> seen;
    std::uint16_t var = 0;
    std::uint32_t fixed = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnSpec& c = columns[i];
        RETURN_IF_ERROR(CheckObjectName(c.name, "列"));
        const std::string col = base::ToUtf8(c.name);
        if (NameTaken(seen, c.name)) {
            return base::Status(base::Code::kInvalidArgument,
                                "テーブル「" + table + "」の列名「" + col + "」が重複しています");
        }
        seen.push_back(c.name);
        ColumnLayout l;
        l.number = static_cast<std::uint16_t>(i);
        l.fixed = IsFixed(c.type);
        l.var_index = var;
        if (c.type == JetType::kText || c.type == JetType::kBinary) {
            if (c.size < 1 || c.size > 255) {
                return base::Status(base::Code::kOutOfRange,
                                    "列「" + col + "」の長さ " + std::to_string(c.size) +
                                        " は 1 から 255 の範囲にありません");
            }
            const int unit = (c.type == JetType::kText && format.jet4()) ? 2 : 1;
            l.stored_length = static_cast<std::uint16_t>(c.size * unit);
        } else if (c.type == JetType::kBoolean) {
            l.stored_length = 1;
        } else {
            l.stored_length = FixedWidth(c.type);
        }
        if (l.fixed) {
            l.fixed_offset = static_cast<std::uint16_t>(fixed);
            fixed += FixedWidth(c.type);
        } else {
            ++var;
        }
        l.compressed =
            format.jet4() && !system && (c.type == JetType::kText || c.type == JetType::kMemo);
        l.spec = std::move(c);
        t.columns_.push_back(std::move(l));
    }
    t.var_count_ = var;
    t.fixed_size_ = fixed;
    return t;
}

// Builds the page front to back: header block, column entries, column names, long-value maps, end
// mark. The total length is known only then and is patched into the header, after which the page
// is padded with zeros. Success returns exactly one page.
base::Result<std::vector<std::uint8_t>> TableLayout::EncodeDefinition(
    const JetFormat& f, TextEncoder& text, std::uint32_t row_count, std::uint32_t used_map,
    std::uint32_t free_map, const std::vector<LongValueMaps>& long_value_maps) const {
    std::vector<std::uint8_t> out(f.tdef_block, 0);
    out[0] = kPageTableDef;
    out[1] = 0x01;
    const std::uint8_t table_type = system_ ? 0x53 : 0x4E;
    const auto ncols = static_cast<std::uint16_t>(columns_.size());
    std::size_t o;
    // The two formats differ in the header up to o; from there on the same fields follow at the
    // same distances. The used map pointer, for example, lands at byte 55 in Jet 4 and at 35 in
    // Jet 3.
    if (f.jet4()) {
        Put32(&out[12], kDefinitionStamp);
        Put32(&out[16], row_count);
        out[24] = 0x01;  // autonumbers enabled (none are used)
        o = 40;
    } else {
        out[2] = 'V';
        out[3] = 'C';
        Put32(&out[12], row_count);
        o = 20;
    }
    out[o] = table_type;
    Put16(&out[o + 1], ncols);       // most columns a row has
    Put16(&out[o + 3], var_count_);  // variable columns
    Put16(&out[o + 5], ncols);       // columns
    // o + 7, o + 11: logical and real index counts stay 0
    Put32(&out[o + 15], used_map);
    Put32(&out[o + 19], free_map);

    const bool japanese = !f.jet4() && text.code_page() == 932;
    const std::uint16_t sort = japanese ? kSortJapanese : kSortGeneral;
    for (const ColumnLayout& c : columns_) {
        // Large enough for the Jet 4 entry, whose last field ends at byte 24. Only column_entry
        // bytes are copied out, and fields not set below stay zero.
        std::uint8_t e[25] = {};
        // Bit 0x02 is set for every column. A user's Long gets 0x03 and a user's Text 0x02; in a
        // system table they get 0x13 and 0x12.
        const std::uint8_t flags =
            static_cast<std::uint8_t>((c.fixed ? 0x01 : 0x00) | 0x02 | (system_ ? 0x10 : 0x00));
        e[0] = static_cast<std::uint8_t>(c.spec.type);
        if (f.jet4()) {
            Put32(&e[1], kDefinitionStamp);
            Put16(&e[5], c.number);
            Put16(&e[7], c.var_index);
            Put16(&e[9], c.number);
            Put16(&e[11], kSortGeneral);
            e[15] = flags;
            e[16] = c.compressed ? 0x01 : 0x00;
            Put16(&e[21], c.fixed_offset);
            Put16(&e[23], c.stored_length);
        } else {
            Put16(&e[1], c.number);
            Put16(&e[3], c.var_index);
            Put16(&e[5], c.number);
            Put16(&e[7], 0x0001);
            Put16(&e[9], sort);
            Put16(&e[11], static_cast<std::uint16_t>(text.code_page()));
            e[13] = flags;
            Put16(&e[14], c.fixed_offset);
            Put16(&e[16], c.stored_length);
        }
        out.insert(out.end(), e, e + f.column_entry);
    }
    // Names need a second loop because they follow the whole block of entries; they must keep the
    // same order, as a name carries no column number.
    for (const ColumnLayout& c : columns_) {
        std::string bytes;
        // Names are stored uncompressed. In Jet 3 a character the code page lacks makes the whole
        // definition fail.
        RETURN_IF_ERROR(text.Encode(c.spec.name, false, bytes));
        if (f.jet4()) {
            out.push_back(static_cast<std::uint8_t>(bytes.size()));
            out.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
        } else {
            // Jet 3 has a single byte for the length, so a longer name could not be described. Jet
            // 4 writes two bytes, low one first: 128 bytes give 80 00.
            if (bytes.size() > 255) {
                return base::Status(base::Code::kOutOfRange,
                                    "列名「" + base::ToUtf8(c.spec.name) + "」が長すぎます (" +
                                        std::to_string(bytes.size()) + " バイト、上限 255 バイト)");
            }
            out.push_back(static_cast<std::uint8_t>(bytes.size()));
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    for (const LongValueMaps& m : long_value_maps) {
        // Not zeroed, since the three fields fill all ten bytes.
        std::uint8_t e[10];
        Put16(&e[0], m.column);
        Put32(&e[2], m.used);
        Put32(&e[6], m.free);
        out.insert(out.end(), e, e + 10);
    }
    // Stands where the next column number would be and so ends the list, even when the table has
    // no long-value columns.
    out.push_back(0xFF);
    out.push_back(0xFF);
    // Has to come before the resize below, which would otherwise cut off the end of an oversized
    // definition without an error.
    if (out.size() > f.page_size) {
        return base::Status(
            base::Code::kOutOfRange,
            "テーブル「" + base::ToUtf8(name_) +
                "」の定義が 1 ページに収まりません (列が多すぎるか名前が長すぎます)");
    }
    // Taken before padding, so it counts the bytes up to and including the end mark.
    const auto len = static_cast<std::uint32_t>(out.size());
    Put32(&out[8], len);
    if (f.jet4()) Put16(&out[2], f.page_size - len - 8);
    out.resize(f.page_size, 0);
    return out;
}

}  // namespace mkmdb
