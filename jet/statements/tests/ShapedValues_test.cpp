// Values at the edges of what a copy stores as read, without converting them first: the ones
// that fit go in as they are, and the ones just past a limit fail with the conversion's own
// message for the row, the same on the statement's thread and on the workers.
#include <gtest/gtest.h>

#include "base/testing/DenyingEnv.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Value;

namespace {

// Enough rows for the workers to start (a smaller table is copied in line).
constexpr int kRows = 20000;
constexpr int kAt = 15000;  // the row holding the value under test

TEST_F(SessionTest, ValuesAtTheEdgesOfStoringAsReadGoInOrFailAsConverted) {
    struct Case {
        const char* what;
        int column;                      // of 番号, 食品群, 食品名, キロカロリ
        Value value;                     // at row kAt (a key at the last row)
        std::vector<std::string> error;  // words of the message beside the row's number; empty
                                         // when the copy goes in
        Value stored;                    // read back in its place when it goes in
    };
    const Case cases[] = {
        {"an Alpha(20) exactly full",
         1,
         Value::Text(u"一二三四五六七八九十"),
         {},
         Value::Text(u"一二三四五六七八九十")},
        {"one byte past an Alpha(20)",
         1,
         Value::Text(u"一二三四五六七八九十a"),
         {"食品群", "21 バイト、上限 20 バイト"},
         {}},
        {"40 half-width katakana in an Alpha(40)",
         2,
         Value::Text(std::u16string(40, u'ｱ')),
         {},
         Value::Text(std::u16string(40, u'ｱ'))},
        {"41 of them",
         2,
         Value::Text(std::u16string(41, u'ｱ')),
         {"食品名", "41 バイト、上限 40 バイト"},
         {}},
        {"a character code page 932 lacks", 2, Value::Text(u"caf\u00e9"), {"食品名", "U+00E9"}, {}},
        {"a NUL character", 2, Value::Text(std::u16string(u"a\0b", 3)), {"食品名", "NUL"}, {}},
        {"an empty text, blank as NULL", 2, Value::Text(u""), {}, Value::Null()},
        {"NULL outside the key", 3, Value::Null(), {}, Value::Null()},
        {"NULL in the key", 0, Value::Null(), {"番号", "主キー"}, {}},
        {"the largest Long", 0, Value::Int(2147483647), {}, Value::Int(2147483647)},
        {"the Jet Long Paradox keeps for blank",
         0,
         Value::Int(-2147483647 - 1),
         {"番号", "-2147483647 ～ 2147483647"},
         {}},
    };
    const std::vector<mkmdb::ColumnSpec> columns = {{u"番号", mkmdb::JetType::kLong, 0},
                                                    {u"食品群", mkmdb::JetType::kText, 60},
                                                    {u"食品名", mkmdb::JetType::kText, 60},
                                                    {u"キロカロリ", mkmdb::JetType::kDouble, 0}};
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A key goes last, where the largest Long keeps the rows in key order.
        const int at = c.column == 0 ? kRows : kAt;
        std::vector<std::vector<Value>> rows;
        for (int k = 1; k <= kRows; ++k) rows.push_back(Food(k, u"穀類", u"精白米", k));
        rows[static_cast<std::size_t>(at - 1)][static_cast<std::size_t>(c.column)] = c.value;
        const std::string jet = dir_.path() + "/edge" + std::to_string(++file) + ".mdb";
        MakeJetFile(jet, u"食品カロリ表", columns, rows);
        for (int processors : {1, 4}) {
            SCOPED_TRACE(processors == 1 ? "in line" : "threaded");
            DenyingEnv env;
            env.processors = processors;
            auto session = MakeJetSession(&env, {data_, false});
            auto r =
                Exec(u"INSERT INTO ParaTest SELECT * FROM 食品カロリ表" + In(jet), session.get());
            const std::vector<provider::Row> got = Rows(u"SELECT * FROM ParaTest");
            if (c.error.empty()) {
                ASSERT_TRUE(r.ok()) << r.status().message();
                ASSERT_EQ(got.size(), static_cast<std::size_t>(kRows));
                EXPECT_EQ(got[static_cast<std::size_t>(at - 1)][static_cast<std::size_t>(c.column)],
                          c.stored);
            } else {
                ASSERT_FALSE(r.ok());
                EXPECT_NE(r.status().message().find(std::to_string(at)), std::string::npos)
                    << r.status().message();
                for (const std::string& word : c.error) {
                    EXPECT_NE(r.status().message().find(word), std::string::npos)
                        << r.status().message() << " lacks " << word;
                }
                EXPECT_TRUE(got.empty());
            }
            Ok(u"DELETE FROM ParaTest");
        }
    }
}

}  // namespace
}  // namespace jet::testing
