// SelectRowset: the rowset of a SELECT. Streams the rows of a RowSource; for SELECT * over one
// Paradox table of a writable data source it also offers row changes, each written through the
// table at once (insert, update and delete by bookmark, checked against the row's original
// values so that a row changed or removed meanwhile is never overwritten).
//
// Paradox Money fields are delivered as Currency values when the stored double is an amount of
// four decimals (every value this provider writes), else as the double itself.
#pragma once

#include <memory>

#include "jet/statements/internal/RowSource.h"
#include "provider/Provider.h"

namespace jet {

// `updatable`: offer row changes (the caller has checked the statement and the data source);
// the table is opened for writing only for the moment of each change, and only once every row
// has been read (the read releases the table at its end).
std::unique_ptr<provider::IRowset> MakeSelectRowset(const TableAccess& access,
                                                    const sql::TableRef& table,
                                                    std::unique_ptr<RowSource> source,
                                                    bool updatable);

}  // namespace jet
