// Planning a copy: the checks that need no row, and the converters.
#include "jet/statements/internal/CopyPlan.h"

#include <algorithm>

#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::Result;
using base::Status;
using base::TextCodec;

Status CopyPlan::Refusal(const RowFault& fault, std::int64_t row) const {
    const CopyColumn& c = columns[static_cast<std::size_t>(fault.column)];
    return errors::CopyValueRefused(fault.reason, fault.key, row, source,
                                    schema->fields[static_cast<std::size_t>(c.target)].name, table,
                                    fault.value);
}

Result<CopyPlan> PlanCopy(const paradox::TableSchema& schema, const std::u16string& table,
                          const std::vector<int>& targets, const std::vector<SourceColumn>* source,
                          const std::u16string& source_table) {
    // A primary-key field never takes NULL: one that no value goes to fails the statement before
    // any row is read; the converters of the others refuse a NULL row by row.
    for (int key = 0; key < schema.key_fields; ++key) {
        const paradox::FieldDef& field = schema.fields[static_cast<std::size_t>(key)];
        if (field.type == paradox::FieldType::kAutoIncrement) continue;
        if (std::find(targets.begin(), targets.end(), key) == targets.end())
            return errors::KeyColumnMissing(field.name, table);
    }
    // Text is checked against the code page only where the table's is known; otherwise the
    // writer refuses what it cannot store.
    const TextCodec* codec = nullptr;
    if (auto c = TextCodec::ForCodePage(schema.code_page); c.ok()) codec = *c;

    CopyPlan plan;
    plan.schema = &schema;
    plan.table = table;
    plan.source = source_table;
    plan.shaped = !targets.empty();
    plan.columns.reserve(targets.size());
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const paradox::FieldDef& field = schema.fields[static_cast<std::size_t>(targets[k])];
        if (source) {
            const SourceColumn& sc = (*source)[k];
            if (!ValueConverter::Accepts(sc.value_type, field.type)) {
                return errors::ColumnTypeMismatch(sc.info.name, sc.type_name, field.name,
                                                  ValueConverter::FieldTypeName(field));
            }
        }
        ValueConverter converter(field, codec);
        if (targets[k] < schema.key_fields && field.type != paradox::FieldType::kAutoIncrement)
            converter.SetPrimaryKey();
        plan.shaped = plan.shaped && converter.TakesShaped();
        plan.columns.push_back(CopyColumn{static_cast<int>(k), targets[k], std::move(converter)});
    }
    return plan;
}

}  // namespace jet
