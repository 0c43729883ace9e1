// SystemTables: column lists copied from the system tables of databases made by the engine
// itself, without their indexes.
#include "tools/mkmdb/SystemTables.h"

namespace mkmdb {

namespace {
// Builds the catalogue's starting content as plain data: column lists for the four system tables
// and the first rows of MSysObjects. Nothing is written here; both public functions return
// vectors. Row fills values by position, so its indexes must follow the column order that
// SystemTableDefinitions gives MSysObjects, and the two have to change together. CatalogRows links
// its rows through ids: a row's second value is the id of the object that contains it.
ColumnSpec Col(const char16_t* name, JetType type, int size = 0) {
    return ColumnSpec{name, type, size};
}

// These ids tie the catalogue rows together. The root container gets no row of its own and appears
// only as the parent of the three containers; kTablesContainer, in the header, fills the gap at
// 0x0F000001.
constexpr std::int64_t kRootContainer = 0x0F000000;
constexpr std::int64_t kDatabasesContainer = 0x0F000002;
constexpr std::int64_t kRelationshipsContainer = 0x0F000003;
constexpr std::int64_t kDatabaseObject = 0x10000000;
// Written as the positive number 2147483648, the same bits would lie one above the largest Long,
// and Flags is a Long column.
constexpr std::int64_t kSystemFlag = INT32_MIN;  // 0x80000000 as a signed Long

// Values 8 to 16, from Database to LvExtra, stay default-constructed. A new object gets one time
// for both creation and update.
std::vector<base::Value> Row(std::int64_t id, std::int64_t parent, const char16_t* name, int type,
                             std::int64_t created_ms, std::string owner, std::int64_t flags) {
    // One value per MSysObjects column; a column added to that list needs a larger count here.
    std::vector<base::Value> r(17);
    r[0] = base::Value::Int(id);
    r[1] = base::Value::Int(parent);
    r[2] = base::Value::Text(name);
    r[3] = base::Value::Int(type);
    r[4] = base::Value::Timestamp(created_ms);
    r[5] = base::Value::Timestamp(created_ms);
    r[6] = base::Value::Bytes(std::move(owner));
    r[7] = base::Value::Int(flags);
    return r;
}
// Both owners reach Row as a std::string built from a C string, so two bytes are stored without
// the terminator. An owner holding a zero byte would be cut short there.
const char kOwner[] = "\x06\xEA";
const char kDatabaseOwner[] = "\x07\xE8";
}  // namespace

// The position in the result matters, since it stands for the definition page: index 0 is page 2,
// index 3 is page 5. Only MSysQueries depends on the format.
std::vector<SystemTable> SystemTableDefinitions(const JetFormat& f) {
    std::vector<SystemTable> t;
    t.push_back({u"MSysObjects",
                 {Col(u"Id", JetType::kLong), Col(u"ParentId", JetType::kLong),
                  Col(u"Name", JetType::kText, 255), Col(u"Type", JetType::kInteger),
                  Col(u"DateCreate", JetType::kDateTime), Col(u"DateUpdate", JetType::kDateTime),
                  Col(u"Owner", JetType::kBinary, 255), Col(u"Flags", JetType::kLong),
                  Col(u"Database", JetType::kMemo), Col(u"Connect", JetType::kMemo),
                  Col(u"ForeignName", JetType::kText, 255),
                  Col(u"RmtInfoShort", JetType::kBinary, 255), Col(u"RmtInfoLong", JetType::kOle),
                  Col(u"Lv", JetType::kOle), Col(u"LvProp", JetType::kOle),
                  Col(u"LvModule", JetType::kOle), Col(u"LvExtra", JetType::kOle)}});
    t.push_back({u"MSysACEs",
                 {Col(u"ObjectId", JetType::kLong), Col(u"SID", JetType::kBinary, 255),
                  Col(u"ACM", JetType::kLong), Col(u"FInheritable", JetType::kBoolean)}});
    // Kept in a named variable, unlike the other tables, so that the extra column can be added
    // before the table moves into the list.
    SystemTable queries{u"MSysQueries",
                        {Col(u"ObjectId", JetType::kLong), Col(u"Attribute", JetType::kByte),
                         Col(u"Order", JetType::kBinary, 255), Col(u"Name1", JetType::kText, 255),
                         Col(u"Name2", JetType::kText, 255), Col(u"Expression", JetType::kMemo),
                         Col(u"Flag", JetType::kInteger)}};
    // MSysQueries has seven columns in Jet 3 and eight in Jet 4.
    if (f.jet4()) queries.columns.push_back(Col(u"LvExtra", JetType::kLong));
    t.push_back(std::move(queries));
    t.push_back({u"MSysRelationships",
                 {Col(u"szRelationship", JetType::kText, 255), Col(u"grbit", JetType::kLong),
                  Col(u"ccolumn", JetType::kLong), Col(u"icolumn", JetType::kLong),
                  Col(u"szObject", JetType::kText, 255), Col(u"szColumn", JetType::kText, 255),
                  Col(u"szReferencedObject", JetType::kText, 255),
                  Col(u"szReferencedColumn", JetType::kText, 255)}});
    return t;
}

std::vector<std::vector<base::Value>> CatalogRows(const std::vector<CatalogEntry>& tables,
                                                  std::int64_t created_ms) {
    std::vector<std::vector<base::Value>> rows;
    rows.push_back(
        Row(kTablesContainer, kRootContainer, u"Tables", 3, created_ms, kOwner, kSystemFlag));
    rows.push_back(
        Row(kDatabasesContainer, kRootContainer, u"Databases", 3, created_ms, kOwner, kSystemFlag));
    rows.push_back(Row(kRelationshipsContainer, kRootContainer, u"Relationships", 3, created_ms,
                       kOwner, kSystemFlag));
    // The database object sits under the Databases container, not the root, and has its own type
    // and owner value.
    rows.push_back(Row(kDatabaseObject, kDatabasesContainer, u"MSysDb", 2, created_ms,
                       kDatabaseOwner, kSystemFlag));
    for (const CatalogEntry& t : tables) {
        // A table's id is its definition page number, so the table defined on page 2 gets Id 2.
        // The name is left blank here and set from the UTF-16 string below.
        std::vector<base::Value> r = Row(t.definition_page, kTablesContainer, u"", 1, created_ms,
                                         kOwner, t.system ? kSystemFlag : 0);
        r[2] = base::Value::Text(t.name);
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace mkmdb
