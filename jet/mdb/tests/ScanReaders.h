// Test helpers: every row of a table read through one whole scan (row by row, or some rows at a
// time), or through a scan in pieces (one after the other, or spread over four threads at once),
// with the first failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "jet/mdb/MdbDatabase.h"

namespace jet::mdb::testing {

struct ReadOut {
    std::vector<std::vector<base::Value>> rows;
    base::Status status;  // the first failure, or ok
};

inline base::Status ReadCursor(RowCursor& cursor, std::vector<std::vector<base::Value>>& rows) {
    std::vector<base::Value> row;
    for (;;) {
        auto more = cursor.Next(row);
        if (!more.ok()) return more.status();
        if (!*more) return base::Status::Ok();
        rows.push_back(row);
    }
}

inline ReadOut ReadScan(Database& db, const std::u16string& table, const std::vector<int>& cols) {
    ReadOut out;
    auto cursor = db.Scan(table, cols);
    out.status = cursor.ok() ? ReadCursor(**cursor, out.rows) : cursor.status();
    return out;
}

// The whole scan read `batch` rows a call; the rows before a failure are kept, and the failure
// must come again on the next call.
inline ReadOut ReadBatches(Database& db, const std::u16string& table, const std::vector<int>& cols,
                           std::size_t batch) {
    ReadOut out;
    auto cursor = db.Scan(table, cols);
    if (!cursor.ok()) {
        out.status = cursor.status();
        return out;
    }
    std::vector<std::vector<base::Value>> rows(batch);
    for (;;) {
        std::size_t n = 0;
        out.status = (*cursor)->NextRows(rows, n);
        out.rows.insert(out.rows.end(), rows.begin(),
                        rows.begin() + static_cast<std::ptrdiff_t>(n));
        if (!out.status.ok()) {
            std::size_t again = 0;
            EXPECT_EQ((*cursor)->NextRows(rows, again).message(), out.status.message());
            EXPECT_EQ(again, 0u);
            return out;
        }
        if (n < batch) return out;
    }
}

inline ReadOut ReadPieces(Database& db, const std::u16string& table, const std::vector<int>& cols,
                          std::uint32_t pages_per_piece, bool threaded) {
    ReadOut out;
    auto scan = db.ScanInPieces(table, cols, pages_per_piece);
    if (!scan.ok()) {
        out.status = scan.status();
        return out;
    }
    const PiecedScan& pieces = **scan;
    std::vector<ReadOut> each(pieces.piece_count());
    auto read = [&](std::size_t k) {
        auto cursor = pieces.OpenPiece(k);
        each[k].status = cursor.ok() ? ReadCursor(**cursor, each[k].rows) : cursor.status();
    };
    if (threaded) {
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t k = t; k < each.size(); k += 4) read(k);
            });
        }
        for (auto& t : threads) t.join();
    } else {
        for (std::size_t k = 0; k < each.size(); ++k) read(k);
    }
    // The pieces' rows in order, up to the first failure, as one scan would give them.
    for (ReadOut& piece : each) {
        out.rows.insert(out.rows.end(), piece.rows.begin(), piece.rows.end());
        if (!piece.status.ok()) {
            out.status = piece.status;
            return out;
        }
    }
    out.status = pieces.CheckRowCount(out.rows.size());
    return out;
}

}  // namespace jet::mdb::testing
