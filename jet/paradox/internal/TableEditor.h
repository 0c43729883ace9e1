// TableEditor: the block-level edits of one write to a table, on top of a WriteTransaction.
// Keeps the chain of data blocks (number, record count and first key of each) in memory, puts
// records in key order (splitting full blocks) or at the end, removes and overwrites records,
// allocates blocks from the free list or past the end, and yields the primary index entries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Status.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/paradox/internal/PrimaryIndex.h"
#include "jet/paradox/internal/TableHeader.h"
#include "jet/paradox/internal/WriteTransaction.h"

namespace jet::paradox {

class TableEditor {
  public:
    // `header` is the caller's working copy; its counters are kept up to date by StoreCounters.
    TableEditor(TableHeader& header, WriteTransaction& tx, std::string path, int key_bytes)
        : h_(header), tx_(tx), path_(std::move(path)), key_bytes_(key_bytes) {}

    // Walks the block chain and the free list, checking every link; kCorrupt naming the file.
    // Every block of the chain that a later call changes has the memo and binary values of its
    // records checked first (pointer, block kind and length, as reading checks them, without
    // reading the values): a write never passes on a block with a damaged value.
    base::Status Load();

    // Inserts a record at its key position; kDuplicateKey (empty message) when the key exists.
    base::Result<Bookmark> InsertKeyed(const std::uint8_t* rec);
    // Adds a record after the last one.
    base::Result<Bookmark> Append(const std::uint8_t* rec);
    // Adds `n` records (back to back) after the last one, as n calls of Append would.
    base::Status AppendRun(const std::uint8_t* recs, std::size_t n);
    // Whether `key` is greater than every key in the table (so Append keeps key order), and
    // whether it equals the greatest.
    int CompareWithLast(const std::uint8_t* key) const;

    // The record a bookmark names; false when it names none.
    base::Result<bool> Read(Bookmark bm, std::vector<std::uint8_t>& rec);
    // Finds the record with this key; false when there is none.
    base::Result<bool> Find(const std::uint8_t* key, Bookmark* bm);
    // Calls f for every record in chain order until it returns true.
    base::Status Each(const std::function<base::Result<bool>(Bookmark, const std::uint8_t*)>& f);
    base::Status Remove(Bookmark bm);
    base::Status Overwrite(Bookmark bm, const std::uint8_t* rec);
    // Empties the table (every block becomes unused; the file is cut back after the commit).
    void Clear();

    // The .PX file of the chain as it is now (keyed tables).
    std::vector<std::uint8_t> PrimaryIndexFile() const;
    // Copies the chain's shape into the header's counters (and its raw bytes).
    void StoreCounters();
    std::int64_t records() const { return records_; }

  private:
    // One block of the chain. Its first key is kept apart, in keys_, so that a chain of
    // 65,535 blocks costs a few hundred KiB, not a string per block.
    struct Link {
        std::uint16_t block;
        int count;
    };
    const std::uint8_t* FirstKey(const Link& l) const;
    void SetFirstKey(std::uint16_t block, const std::uint8_t* key);
    // Makes room for one more link, a step of blocks at a time (see the .cpp).
    void RoomForLink();
    // The block, loaded for changing; a block of the chain taken for the first time has its
    // values checked (CheckValues).
    base::Result<DataBlock*> Touch(std::uint16_t n);
    base::Status CheckValues(std::uint16_t n, const DataBlock& b);
    base::Result<std::uint16_t> Allocate(DataBlock** out);
    // Links the new block n (nb) into the file's chain right after `block` (b).
    base::Status LinkAfter(std::uint16_t block, DataBlock* b, std::uint16_t n, DataBlock* nb);
    base::Status Free(std::uint16_t n);
    // Takes the empty block at chain index i out of the chain (the first block keeps its place
    // and takes the second one's records instead, so that block 1 is never freed).
    base::Status DropEmpty(int i);
    base::Status RefreshLastKey();
    int IndexOf(std::uint16_t block) const;
    // A record of the chain: its chain index and its slot in that block.
    struct Place {
        int index;
        int slot;
    };
    // Where a bookmark points in the chain; nullopt when it names no record of it.
    std::optional<Place> PlaceOf(Bookmark bm) const;
    int BlockFor(const std::uint8_t* key) const;  // chain index whose range holds key
    base::Status Corrupt(const std::string& what) const;
    // Debug builds: asserts what every edit keeps true of chain_: each block in it once and in
    // the file, counts within a block's room that add up to records_, no empty block but a lone
    // one, and (keyed) first keys rising along the chain. AssertChain checks the whole chain
    // (once a write, at Load); AssertLinks the links first..last that an edit touched, against
    // their neighbours, so that checking stays constant work per edit.
    void AssertChain() const;
    void AssertLinks(int first, int last) const;

    TableHeader& h_;
    WriteTransaction& tx_;
    std::string path_;
    int key_bytes_;
    std::vector<Link> chain_;
    std::vector<std::uint8_t> keys_;  // the first key of block n at n * key_bytes_
    std::vector<int> blob_fields_;    // the memo and binary fields, by number
    std::vector<bool> unchecked_;     // blocks of the chain whose values are still to be checked
    std::string last_key_;            // key of the table's last record (keyed tables)
    std::int64_t records_ = 0;
};

}  // namespace jet::paradox
