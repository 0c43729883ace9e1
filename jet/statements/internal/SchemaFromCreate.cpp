// CREATE TABLE column types to Paradox fields.
#include "jet/statements/internal/SchemaFromCreate.h"

#include <string>

#include "base/JetName.h"
#include "base/ValueText.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/TableAccess.h"

namespace jet {
using base::JetNamesEqual;
using base::Result;

using paradox::FieldType;

Result<paradox::TableSchema> SchemaFromCreate(const sql::CreateTableStatement& create) {
    paradox::TableSchema schema;
    schema.code_page = 932;
    for (const sql::ColumnSpec& c : create.columns) {
        if (c.name.empty() || c.name.size() > 25) {
            return errors::ColumnNameLength(c.name);
        }
        for (const paradox::FieldDef& f : schema.fields) {
            if (JetNamesEqual(f.name, c.name)) return errors::DuplicateColumn(c.name);
        }
        paradox::FieldDef f;
        f.name = c.name;
        switch (c.type) {
            case sql::SqlType::kText:
                f.type = FieldType::kAlpha;
                f.size = static_cast<std::uint16_t>(c.size.value_or(255));
                if (c.size && (*c.size < 1 || *c.size > 255)) {
                    return errors::SizeOutOfRange(c.name, "TEXT", *c.size);
                }
                break;
            case sql::SqlType::kMemo:
                f.type = FieldType::kMemo;
                f.size = 20;
                break;
            case sql::SqlType::kLong:
                f.type = FieldType::kLong;
                f.size = 4;
                break;
            case sql::SqlType::kShort:
            case sql::SqlType::kByte:
                f.type = FieldType::kShort;
                f.size = 2;
                break;
            case sql::SqlType::kDouble:
            case sql::SqlType::kSingle:
                f.type = FieldType::kNumber;
                f.size = 8;
                break;
            case sql::SqlType::kCurrency:
                f.type = FieldType::kCurrency;
                f.size = 8;
                break;
            case sql::SqlType::kDateTime:
                f.type = FieldType::kTimestamp;
                f.size = 8;
                break;
            case sql::SqlType::kDate:
                f.type = FieldType::kDate;
                f.size = 4;
                break;
            case sql::SqlType::kTime:
                f.type = FieldType::kTime;
                f.size = 4;
                break;
            case sql::SqlType::kBit:
                f.type = FieldType::kLogical;
                f.size = 1;
                break;
            case sql::SqlType::kCounter:
                f.type = FieldType::kAutoIncrement;
                f.size = 4;
                break;
            case sql::SqlType::kDecimal: {
                const int precision = c.size.value_or(18);
                const int scale = c.scale.value_or(0);
                if (precision < 1 || precision > 32 || scale > precision) {
                    return errors::DigitsOutOfRange(c.name, precision, scale);
                }
                f.type = FieldType::kBcd;
                f.size = static_cast<std::uint16_t>(scale);
                break;
            }
            case sql::SqlType::kBinary:
                f.type = FieldType::kBytes;
                f.size = static_cast<std::uint16_t>(c.size.value_or(255));
                if (c.size && (*c.size < 1 || *c.size > 255)) {
                    return errors::SizeOutOfRange(c.name, "BINARY", *c.size);
                }
                break;
            case sql::SqlType::kLongBinary:
                f.type = FieldType::kBlob;
                f.size = 10;
                break;
        }
        schema.fields.push_back(std::move(f));
    }
    // The key: the leading columns, in order.
    const auto& key = create.primary_key;
    for (std::size_t k = 0; k < key.size(); ++k) {
        int at = -1;
        for (std::size_t j = 0; j < schema.fields.size(); ++j) {
            if (JetNamesEqual(schema.fields[j].name, key[k])) at = static_cast<int>(j);
        }
        if (at < 0) return errors::ColumnMissing(key[k], create.table.name);
        if (at != static_cast<int>(k)) {
            return errors::KeyNotLeading(key[k]);
        }
        const FieldType t = schema.fields[k].type;
        if (t == FieldType::kMemo || t == FieldType::kBlob || t == FieldType::kLogical) {
            return errors::KeyTypeRefused(key[k]);
        }
    }
    schema.key_fields = static_cast<int>(key.size());
    for (std::size_t k = 0; k < create.columns.size(); ++k) {
        if (create.columns[k].not_null && static_cast<int>(k) >= schema.key_fields) {
            return errors::NotNullOutsideKey(create.columns[k].name);
        }
    }
    return schema;
}

}  // namespace jet
