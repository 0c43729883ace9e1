// Which refusal a row gets when several of its values are refused: always the first in column
// order, whether that value went to the encoder as read (a text into Alpha) or was converted
// first (a text into Long); and a row the encoder refuses although every conversion passes it
// comes out converted, for the appender to refuse with its own message. A refused row is named
// by its key as read, wherever the conversion has put the key's value by then.
#include "jet/statements/internal/BatchEncoder.h"

#include <gtest/gtest.h>

#include "base/ValueText.h"
#include "base/testing/TempDir.h"

namespace jet::testing {
using base::Env;
using base::Value;
using base::testing::TempDir;

namespace {

// A new table P of `fields` (the first `key_fields` of them its key), being appended to.
class BatchEncoderTest : public ::testing::Test {
  protected:
    void Target(std::vector<paradox::FieldDef> fields, int key_fields = 0) {
        paradox::TableSchema schema;
        schema.code_page = 932;
        schema.key_fields = key_fields;
        schema.fields = std::move(fields);
        ASSERT_TRUE(paradox::Table::Create(Env::Default(), dir_.path(), u"P", schema).ok());
        auto table =
            paradox::Table::Open(Env::Default(), dir_.path(), u"P", paradox::Table::Access::kWrite);
        ASSERT_TRUE(table.ok());
        table_ = std::move(*table);
        auto appender = table_->BeginAppend();
        ASSERT_TRUE(appender.ok());
        appender_ = std::move(*appender);
    }

    // An encoder of the plan that copies a row's values into the fields `targets`.
    std::unique_ptr<BatchEncoder> Encoder(const std::vector<int>& targets) {
        auto plan = PlanCopy(table_->schema(), u"P", targets, nullptr);
        EXPECT_TRUE(plan.ok());
        plan_ = std::move(*plan);
        return std::make_unique<BatchEncoder>(plan_, appender_->MakeEncoder());
    }

    TempDir dir_;
    std::unique_ptr<paradox::Table> table_;
    std::unique_ptr<paradox::Appender> appender_;
    CopyPlan plan_;
};

TEST_F(BatchEncoderTest, TheFirstRefusedValueInColumnOrderNamesTheRow) {
    Target({{u"名前", paradox::FieldType::kAlpha, 4}, {u"数", paradox::FieldType::kLong, 4}});
    struct Case {
        const char* what;
        std::vector<int> targets;  // the field of each value
        provider::Row row;
        BatchEncoder::Outcome outcome;
        int column;  // of the refusal
    };
    const Case cases[] = {
        {"a shaped text too long before a text that is no number",
         {0, 1},
         {Value::Text(u"長すぎる"), Value::Text(u"abc")},
         BatchEncoder::Outcome::kRefused,
         0},
        {"a text that is no number before a shaped text too long",
         {1, 0},
         {Value::Text(u"abc"), Value::Text(u"長すぎる")},
         BatchEncoder::Outcome::kRefused,
         0},
        {"a shaped text too long after a number that fits",
         {1, 0},
         {Value::Text(u"12"), Value::Text(u"長すぎる")},
         BatchEncoder::Outcome::kRefused,
         1},
        {"a character the code page lacks, left to the appender",
         {0, 1},
         {Value::Text(u"ca\u00e9"), Value::Int(1)},
         BatchEncoder::Outcome::kRecord,
         0},
        {"every value fits",
         {0, 1},
         {Value::Text(u"米"), Value::Text(u"7")},
         BatchEncoder::Outcome::kEncoded,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto encoder = Encoder(c.targets);
        std::vector<std::uint8_t> out(encoder->record_size());
        provider::Row row = c.row;
        ASSERT_EQ(encoder->Encode(row, out.data()), c.outcome);
        if (c.outcome == BatchEncoder::Outcome::kRefused) {
            EXPECT_EQ(encoder->fault().column, c.column) << encoder->fault().reason.message();
            // The value named is the one as read.
            EXPECT_EQ(encoder->fault().value,
                      base::DescribeValue(c.row[static_cast<std::size_t>(c.column)]));
        }
        if (c.outcome == BatchEncoder::Outcome::kRecord) {
            EXPECT_EQ(encoder->record()[0], c.row[0]);
        }
    }
}

TEST_F(BatchEncoderTest, ARefusedRowIsNamedByItsKey) {
    // A Date field: no value goes as read, so every key text is converted (moved) first.
    Target({{u"名前", paradox::FieldType::kAlpha, 8}, {u"日", paradox::FieldType::kDate, 4}}, 1);
    struct Case {
        const char* what;
        std::vector<int> targets;
        provider::Row row;
        std::string key;  // the row's name; empty: named by its place
    };
    const Case cases[] = {
        {"the key converted before the refusal",
         {0, 1},
         {Value::Text(u"米"), Value::Text(u"x")},
         "名前が「米」の行"},
        {"the key after the refusal",
         {1, 0},
         {Value::Text(u"x"), Value::Text(u"米")},
         "名前が「米」の行"},
        {"the key refused itself", {0, 1}, {Value::Null(), Value::Text(u"x")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto encoder = Encoder(c.targets);
        std::vector<std::uint8_t> out(encoder->record_size());
        provider::Row row = c.row;
        ASSERT_EQ(encoder->Encode(row, out.data()), BatchEncoder::Outcome::kRefused);
        EXPECT_EQ(encoder->fault().key, c.key);
    }
}

}  // namespace
}  // namespace jet::testing
