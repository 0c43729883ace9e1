// CopySource: the rows a copy reads, cut into pieces that are read one batch at a time. A Jet
// table comes in pieces of a few pages each, which several threads can read at once; any other
// source (a Paradox table, the rows of VALUES) is one piece, read on the statement's thread.
// Reading the pieces one after the other gives every row of the source once, in its order,
// with its errors after the rows before them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/Status.h"
#include "base/Value.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/sql/Ast.h"
#include "jet/statements/internal/RowSource.h"

namespace jet {

// The rows of one piece.
class BatchCursor {
  public:
    virtual ~BatchCursor() = default;
    // Fills rows[0, n) with the next rows, their Values' buffers reused; fewer than rows.size()
    // with Ok means the end of the piece; a failure comes with n the rows read before it.
    virtual base::Status NextRows(std::span<provider::Row> rows, std::size_t& n) = 0;
};

class CopySource {
  public:
    virtual ~CopySource() = default;
    virtual std::size_t piece_count() const = 0;
    // Whether OpenPiece may be called, and its cursors read, on several threads at once.
    virtual bool parallel() const = 0;
    // A cursor over piece `k` (< piece_count()).
    virtual base::Result<std::unique_ptr<BatchCursor>> OpenPiece(std::size_t k) = 0;
    // Once every piece has been read to its end: the source's check that `rows`, their total,
    // is all it holds.
    virtual base::Status Finish(std::uint64_t rows) = 0;
};

// The pieces of a Jet table's scan.
std::unique_ptr<CopySource> CopySourceOfPieces(std::unique_ptr<mdb::PiecedScan> scan);
// A row source as one piece.
std::unique_ptr<CopySource> CopySourceOfRows(std::unique_ptr<RowSource> source);
// The rows of INSERT … VALUES, parameters filled in, as one piece (both must outlive it).
std::unique_ptr<CopySource> CopySourceOfValues(const std::vector<std::vector<sql::Operand>>& values,
                                               const std::vector<base::Value>& parameters);

}  // namespace jet
