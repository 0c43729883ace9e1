// RowEncoder: value conversion with range checks, and the row layout of both versions. In Jet 3
// the offsets are single bytes; a jump table counts, for each 256-byte boundary the row crosses,
// the first offset entry lying beyond it.
#include "tools/mkmdb/RowEncoder.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/DateTime.h"

namespace mkmdb {

namespace {

base::Status Mismatch(const ColumnLayout& c, const char* what) {
    return base::Status(base::Code::kTypeMismatch,
                        "列「" + base::ToUtf8(c.spec.name) + "」には" + what + "を入れられません");
}

base::Status Range(const ColumnLayout& c, const std::string& value) {
    return base::Status(
        base::Code::kOutOfRange,
        "値 " + value + " は列「" + base::ToUtf8(c.spec.name) + "」の型の範囲を超えています");
}

// Tests the type and fetches the number in one call; *out keeps its old value when the result is
// false.
bool IntOf(const base::Value& v, std::int64_t* out) {
    if (v.type != base::ValueType::kInt) return false;
    *out = v.i;
    return true;
}

}  // namespace

// The buffers are sized once and reused for each row: var_ is indexed by a column's var_index,
// long_bytes_ by its position in the table.
RowEncoder::RowEncoder(const JetFormat& format, const TableLayout& layout, TextEncoder& text,
                       std::vector<std::unique_ptr<LongValueStore>>& long_values)
    : f_(format), layout_(layout), text_(text), long_values_(long_values) {
    var_.resize(layout.var_count());
    long_bytes_.resize(layout.columns().size());
}

// Checks one non-null value against its column's type and range. Numbers and dates are written
// straight into fixed_ at the column's offset; text and binary content goes to `bytes`, which
// Encode has bound to the right buffer. Encode must size fixed_ before calling, since fx points
// into it.
base::Status RowEncoder::Convert(const ColumnLayout& c, const base::Value& v, std::string& bytes) {
    std::uint8_t* fx = fixed_.data() + c.fixed_offset;
    std::int64_t i = 0;
    switch (c.spec.type) {
        case JetType::kBoolean: {
            // Nothing is stored here, because a Yes/No value lives in the null bitmap, where
            // Encode sets its bit. The integers 0 and 1 are accepted as well; 2 is a mismatch.
            if (v.type != base::ValueType::kBool && !(IntOf(v, &i) && (i == 0 || i == 1))) {
                return Mismatch(c, "Yes/No 以外の値");
            }
            return base::Status::Ok();
        }
        case JetType::kByte:
        case JetType::kInteger:
        case JetType::kLong: {
            if (!IntOf(v, &i)) return Mismatch(c, "整数以外の値");
            std::int64_t lo = 0, hi = 255;
            if (c.spec.type == JetType::kInteger) lo = -32768, hi = 32767;
            if (c.spec.type == JetType::kLong) lo = INT32_MIN, hi = INT32_MAX;
            if (i < lo || i > hi) return Range(c, std::to_string(i));
            // Going through int32 keeps the two's complement bits of negative numbers: -2 becomes
            // 0xFFFFFFFE, of which an Integer column needs the low half, 0xFFFE.
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(i));
            if (c.spec.type == JetType::kByte) {
                fx[0] = static_cast<std::uint8_t>(u);
            } else if (c.spec.type == JetType::kInteger) {
                Put16(fx, u);
            } else {
                Put32(fx, u);
            }
            return base::Status::Ok();
        }
        case JetType::kSingle:
        case JetType::kDouble: {
            double d;
            if (v.type == base::ValueType::kDouble) {
                d = v.d;
            } else if (IntOf(v, &i)) {
                d = static_cast<double>(i);
            } else {
                return Mismatch(c, "数値以外の値");
            }
            // This has to precede the range test below, since NaN compares false with everything
            // and would pass it.
            if (!std::isfinite(d)) return Range(c, "(無限大または非数)");
            if (c.spec.type == JetType::kSingle) {
                if (std::fabs(d) > std::numeric_limits<float>::max()) {
                    return Range(c, std::to_string(d));
                }
                const float s = static_cast<float>(d);
                std::uint32_t bits;
                std::memcpy(&bits, &s, 4);
                Put32(fx, bits);
            } else {
                std::uint64_t bits;
                std::memcpy(&bits, &d, 8);
                Put64(fx, bits);
            }
            return base::Status::Ok();
        }
        case JetType::kCurrency: {
            std::int64_t scaled;
            if (v.type == base::ValueType::kCurrency) {
                scaled = v.i;
            } else if (IntOf(v, &i)) {
                // Currency is stored as a count of ten-thousandths, so the integer 12 becomes
                // 120000, while a currency value already has that scale. The limits are divided
                // instead of the value being multiplied, because the product itself could
                // overflow.
                if (i > INT64_MAX / 10000 || i < INT64_MIN / 10000)
                    return Range(c, std::to_string(i));
                scaled = i * 10000;
            } else {
                return Mismatch(c, "通貨以外の値");
            }
            Put64(fx, static_cast<std::uint64_t>(scaled));
            return base::Status::Ok();
        }
        case JetType::kDateTime: {
            std::int64_t ms;
            if (v.type == base::ValueType::kTimestamp) {
                ms = v.i;
            } else if (v.type == base::ValueType::kDate) {
                // A date counts days, so it is brought to milliseconds first and both kinds share
                // the conversion to an OLE date, a double stored by its bits.
                ms = v.i * base::kMsPerDay;
            } else {
                return Mismatch(c, "日付以外の値");
            }
            const double ole = base::TimestampMsToOleDate(ms);
            std::uint64_t bits;
            std::memcpy(&bits, &ole, 8);
            Put64(fx, bits);
            return base::Status::Ok();
        }
        case JetType::kText:
        case JetType::kMemo: {
            if (v.type != base::ValueType::kText) return Mismatch(c, "文字列以外の値");
            if (c.spec.type == JetType::kText) {
                ASSIGN_OR_RETURN(std::size_t units, text_.Units(v.text));
                // The limit is counted in the units of the format, characters in Jet 4 and encoded
                // bytes in Jet 3, so the same string can fit one and not the other. Memo text
                // skips this test and is measured by Encode once it is encoded.
                if (units > static_cast<std::size_t>(c.spec.size)) {
                    const char* unit = text_.jet4() ? " 文字" : " バイト";
                    return base::Status(base::Code::kTooLong,
                                        "列「" + base::ToUtf8(c.spec.name) +
                                            "」の値が長すぎます (" + std::to_string(units) + unit +
                                            "、上限 " + std::to_string(c.spec.size) + unit + ")");
                }
            }
            // Compressed memo text is kept to values the engine itself would compress.
            const bool compress =
                c.compressed && (c.spec.type == JetType::kText || v.text.size() <= 1024);
            base::Status s = text_.Encode(v.text, compress, bytes);
            if (!s.ok()) {
                // Keeps the encoder's error code and only puts the column name in front of its
                // message.
                return base::Status(s.code(),
                                    "列「" + base::ToUtf8(c.spec.name) + "」: " + s.message());
            }
            return base::Status::Ok();
        }
        case JetType::kBinary:
        case JetType::kOle: {
            if (v.type != base::ValueType::kBytes) return Mismatch(c, "バイナリ以外の値");
            // OLE content has no limit here; Encode checks it against kMaxLongValue.
            if (c.spec.type == JetType::kBinary && v.bytes.size() > c.stored_length) {
                return base::Status(base::Code::kTooLong,
                                    "列「" + base::ToUtf8(c.spec.name) + "」の値が長すぎます (" +
                                        std::to_string(v.bytes.size()) + " バイト、上限 " +
                                        std::to_string(c.stored_length) + " バイト)");
            }
            bytes = v.bytes;
            return base::Status::Ok();
        }
    }
    return base::Status(base::Code::kInternal, "未知の列の型です");
}

// Works in stages: convert and check each value, decide which long values stay in the row,
// assemble a trial row to check its length, then store the external values and assemble again with
// their real fields. Refusals for type, range or length all come before the first Store call, so a
// refused row uses up no long-value pages.
base::Status RowEncoder::Encode(const std::vector<base::Value>& row,
                                std::vector<std::uint8_t>& out) {
    const auto& cols = layout_.columns();
    if (row.size() != cols.size()) {
        return base::Status(base::Code::kCountMismatch,
                            "値の数 " + std::to_string(row.size()) + " が列の数 " +
                                std::to_string(cols.size()) + " と合いません");
    }
    failed_column_ = kNoColumn;
    fixed_.assign(layout_.fixed_size(), 0);
    // One bit per column, rounded up to whole bytes: 9 columns take 2 bytes. All bits start clear,
    // so a null column needs no further work.
    nulls_.assign((cols.size() + 7) / 8, 0);
    // The buffers still hold the previous row, and a null column would otherwise repeat that row's
    // value.
    for (auto& s : var_) s.clear();
    std::size_t long_total = 0;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        const ColumnLayout& c = cols[k];
        const base::Value& v = row[k];
        long_bytes_[k].clear();
        // Set before the value is looked at, so that every early return in this loop leaves the
        // index of the column at fault.
        failed_column_ = k;
        if (v.is_null()) {
            // The bitmap bit is the value of a Yes/No column, so a null could not be told from No.
            if (c.spec.type == JetType::kBoolean) {
                return base::Status(
                    base::Code::kTypeMismatch,
                    "Yes/No 列「" + base::ToUtf8(c.spec.name) + "」には NULL を入れられません");
            }
            continue;
        }
        std::string scratch;  // fixed columns write into the fixed area directly
        std::string& bytes =
            c.long_value() ? long_bytes_[k] : (c.fixed ? scratch : var_[c.var_index]);
        RETURN_IF_ERROR(Convert(c, v, bytes));
        bool set = true;
        if (c.spec.type == JetType::kBoolean) {
            set = v.type == base::ValueType::kBool ? v.i != 0 : v.i == 1;
        }
        // A set bit means "not null", or Yes for a Yes/No column. Column 10 is bit 2 of byte 1.
        if (set) nulls_[c.number / 8] |= static_cast<std::uint8_t>(1u << (c.number % 8));
        if (c.long_value()) {
            if (bytes.size() > kMaxLongValue) {
                return base::Status(base::Code::kTooLong,
                                    "列「" + base::ToUtf8(c.spec.name) + "」の値が長すぎます (" +
                                        std::to_string(bytes.size()) + " バイト、上限 " +
                                        std::to_string(kMaxLongValue) + " バイト)");
            }
            // Counts the value as if it were kept inline, a 12-byte field followed by the content.
            long_total += 12 + bytes.size();
        }
    }
    failed_column_ = kNoColumn;
    // Long values stay in the row when short, unless the row would not fit the page then.
    std::size_t base = 0;
    for (const ColumnLayout& c : cols) {
        if (!c.fixed && !c.long_value()) base += var_[c.var_index].size();
    }
    // Everything in the row besides variable data: column count, offsets with their end entry,
    // variable count, fixed area and bitmap. Jet 3 adds 8 bytes of room for jump entries. In Jet
    // 4, 5 columns with 3 variable ones and 8 fixed bytes give 12 + 8 + 1 = 21.
    const std::size_t overhead =
        (f_.jet4() ? 2 + 2 + 2 * layout_.var_count() + 2 : 1 + 1 + layout_.var_count() + 1 + 8) +
        layout_.fixed_size() + nulls_.size();
    // The choice is made for the row as a whole: if it would not fit with its long values inline,
    // even the short ones move to long-value pages.
    const bool all_out = base + overhead + long_total > f_.max_row();
    // First with placeholders, so that a row too long is refused before any page is written.
    bool external = false;
    for (const ColumnLayout& c : cols) {
        if (!c.long_value() || row[c.number].is_null()) continue;
        const std::string& content = long_bytes_[c.number];
        std::string& slot = var_[c.var_index];
        if (!all_out && content.size() <= kInlineLongValue) {
            LongValueField field = InlineLongValueField(content.size());
            slot.assign(reinterpret_cast<const char*>(field.data()), field.size());
            slot += content;
        } else {
            // The placeholder is as long as the real field, so the length checked below is also
            // the final one.
            slot.assign(12, '\0');
            external = true;
        }
    }
    Assemble(out);
    if (out.size() > f_.max_row()) {
        return base::Status(base::Code::kTooLong,
                            "行が長すぎて 1 ページに収まりません (" + std::to_string(out.size()) +
                                " バイト、上限 " + std::to_string(f_.max_row()) + " バイト)");
    }
    if (!external) return base::Status::Ok();
    for (const ColumnLayout& c : cols) {
        if (!c.long_value() || row[c.number].is_null()) continue;
        std::string& slot = var_[c.var_index];
        // Length alone does not settle it, as an empty inline value is also exactly 12 bytes. The
        // inline flag in the top bit of byte 3 tells it from a placeholder, which is all zeros.
        if (slot.size() != 12 || (slot[3] & 0x80) != 0) continue;  // inline
        ASSIGN_OR_RETURN(LongValueField field,
                         long_values_[c.number]->Store(long_bytes_[c.number]));
        slot.assign(reinterpret_cast<const char*>(field.data()), field.size());
    }
    Assemble(out);
    return base::Status::Ok();
}

// Lays the row out as column count, fixed area, variable data, offsets, variable count and null
// bitmap. It only reads the buffers, which is why Encode can call it twice.
void RowEncoder::Assemble(std::vector<std::uint8_t>& out) const {
    const auto& cols = layout_.columns();
    const std::size_t nvar = layout_.var_count();
    out.clear();
    const auto ncols = static_cast<std::uint16_t>(cols.size());
    out.push_back(static_cast<std::uint8_t>(ncols));
    if (f_.jet4()) out.push_back(static_cast<std::uint8_t>(ncols >> 8));
    out.insert(out.end(), fixed_.begin(), fixed_.end());
    // Without variable columns the offsets and the variable count are left out altogether.
    if (nvar == 0) {
        out.insert(out.end(), nulls_.begin(), nulls_.end());
        return;
    }
    std::vector<std::uint32_t> offsets(nvar + 1);  // the last one is the end of the data
    // Offsets count from the start of the row, column count included. A null or empty column adds
    // no bytes, so its offset equals the next one; only the bitmap tells the two cases apart.
    for (std::size_t k = 0; k < nvar; ++k) {
        offsets[k] = static_cast<std::uint32_t>(out.size());
        out.insert(out.end(), var_[k].begin(), var_[k].end());
    }
    offsets[nvar] = static_cast<std::uint32_t>(out.size());
    if (f_.jet4()) {
        std::uint8_t b[2];
        // Offsets are stored last to first, beginning with the end of the data.
        for (std::size_t k = nvar + 1; k-- > 0;) {
            Put16(b, offsets[k]);
            out.insert(out.end(), b, b + 2);
        }
        Put16(b, static_cast<std::uint32_t>(nvar));
        out.insert(out.end(), b, b + 2);
    } else {
        // Row length without the jump table, then as many jump entries as the whole row's
        // length asks for: one per 256 bytes the row reaches past its first.
        const std::size_t base = out.size() + (nvar + 1) + 1 + nulls_.size();
        // The jump entries lengthen the row and may call for another one, so the count is repeated
        // until it settles. With base 512 the first pass gives 1, the second (512 + 1 - 1) / 256 =
        // 2, and 2 then holds.
        std::size_t jumps = 0;
        while ((base + jumps - 1) / 256 != jumps) jumps = (base + jumps - 1) / 256;
        for (std::size_t k = nvar + 1; k-- > 0;)
            out.push_back(static_cast<std::uint8_t>(offsets[k]));
        std::vector<std::uint8_t> table(jumps, 0xFF);
        for (std::size_t j = 0; j < jumps; ++j) {
            const std::uint32_t boundary = static_cast<std::uint32_t>(256 * (j + 1));
            // With offsets 5, 200 and 600 the boundaries 256 and 512 both get entry 2. The byte
            // kept for 600 is 88, and the two jumps at that entry restore 88 + 2 * 256. An entry
            // stays 0xFF when only the bytes after the data cross its boundary.
            for (std::size_t k = 0; k <= nvar; ++k) {
                if (offsets[k] >= boundary) {
                    table[j] = static_cast<std::uint8_t>(k);
                    break;
                }
            }
        }
        // Also reversed, which puts the entry for boundary 256 right before the variable count.
        for (std::size_t j = jumps; j-- > 0;) out.push_back(table[j]);
        out.push_back(static_cast<std::uint8_t>(nvar));
    }
    out.insert(out.end(), nulls_.begin(), nulls_.end());
}

}  // namespace mkmdb
