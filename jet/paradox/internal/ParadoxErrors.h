// ParadoxErrors: the Paradox engine's Japanese messages, each naming the table, file, folder,
// field or value at fault in the same words: テーブル for a table, フォルダー for a folder, names
// and paths in 「」. Each comes with the base::Code the callers act on. `table` is a table's name
// as its files are named (UTF-8); `what` is the detail the check that failed gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Status.h"
#include "base/Value.h"

namespace jet::paradox::errors {

// Finding, creating and opening tables.
base::Status BadTableName(const std::string& table);
base::Status FolderMissing(const std::string& folder);
base::Status TableMissing(const std::string& table, const std::string& folder);
base::Status TableExists(const std::string& table, const std::string& folder);
base::Status BlobKey(std::u16string_view field);
base::Status Encrypted(const std::string& path);
// kInvalidArgument: two files that could both be the table's (or one that could belong to
// either of two tables), named.
base::Status AmbiguousFiles(const std::string& table, const std::string& folder,
                            const std::string& a, const std::string& b);
base::Status CompanionOfTwoTables(const std::string& file, const std::string& db1,
                                  const std::string& db2, const std::string& folder);
// kIoError: a .DB that is a symbolic link leading nowhere, or to a file that is no .DB.
base::Status DanglingLink(const std::string& link);
base::Status LinkToNoTable(const std::string& link, const std::string& target);
// kInvalidArgument: a table definition that cannot be made, `what` saying why; the second form
// names the field, `what` following its name ("の名前が不正です").
base::Status BadDefinition(const std::string& what);
base::Status BadField(std::u16string_view field, const std::string& what);
// A row of `record_bytes` does not fit a block of `block_size` bytes, `room` of which hold rows.
base::Status RecordTooLarge(std::u16string_view table, int record_bytes, int block_size, int room);

// Locks and writes.
// kInUse: another connection or process holds the table; `path` is its .DB file.
base::Status TableInUse(const std::string& table, const std::string& path);
// The table's marker names another computer (see TableMarker.h), or cannot be read.
base::Status TableInUseElsewhere(const std::string& table, const std::string& marker,
                                 const std::string& host, std::int64_t pid,
                                 const std::string& since);
base::Status MarkerOfUnknownHolder(const std::string& table, const std::string& marker);
base::Status MarkerInTheWay(const std::string& table, const std::string& marker);
// A shared lock's reader found the .DB changed by a writer its lock could not see.
base::Status ChangedWhileRead(const std::string& table, const std::string& path);
// A journal a crash left cannot be played back because `path` cannot be written (`why`).
base::Status JournalNeedsWriting(const std::string& table, const std::string& path,
                                 const base::Status& why);
base::Status RecoveryFailed(const std::string& table, const base::Status& why);
// kCorrupt: the journal at `journal` was left by an interrupted write to other files than those
// there now (`why` names the file that differs); it stays, and so the table is not written.
base::Status StaleJournal(const std::string& table, const std::string& journal,
                          const std::string& why);
// kInternal: a write was about to start with a journal still there.
base::Status JournalInTheWay(const std::string& journal);
base::Status OpenedReadOnly(const std::string& table);
// kUnsupported: the table has secondary indexes (`files`, at least one), which no write keeps
// in step.
base::Status SecondaryIndexes(const std::string& table, const std::vector<std::string>& files);
// kUnsupported: a file of the table that has a second name (a hard link), or a companion that
// is a symbolic link: a write there could meet a write through the other name.
base::Status SecondName(const std::string& table, const std::string& path);
base::Status CompanionIsLink(const std::string& table, const std::string& path);
base::Status DropThroughLink(const std::string& table, const std::string& link);
// kCorrupt: a memo or primary index file the table needs that is not there.
base::Status MemoFileMissing(const std::string& table, const std::string& path);
base::Status IndexFileMissing(const std::string& table, const std::string& path);
base::Status UnsupportedSortOrder(const std::string& table);
base::Status RowChanged(const std::string& table);
// `row`: the statement's row that brought the key (0: a change of one row, named by its key).
base::Status DuplicateKey(const std::string& table, const std::string& key, std::int64_t row);
base::Status AppendFinished();
// No block is left: `max_rows` rows (`rows_per_block` in each of the table's most blocks).
base::Status TableFull(const std::string& path, std::int64_t max_rows, int rows_per_block);
base::Status BadBookmark(const std::string& path);

// Refusals of a write before it changes anything (WritePreflight, ForeignLocks). Each says that
// reading goes on as before.
// kInUse: lock files of other Paradox programs (`names`, at least one) in `folder`.
base::Status ForeignLockFiles(const std::string& table, const std::string& folder,
                              const std::vector<std::string>& names);
// kReadOnly: the header of the .DB at `path` has its write protection set.
base::Status WriteProtected(const std::string& table, const std::string& path);
// kReadOnly: a file of the table (`kind`: ファイル for the .DB, 主索引のファイル, メモファイル) or
// its folder that this user may not write; `held`: refused only when opened, so perhaps because
// another program holds it open against writers.
base::Status FileNotWritable(const std::string& table, const std::string& kind,
                             const std::string& path, bool held);
base::Status FolderNotWritable(const std::string& table, const std::string& folder);
// kIoError: a file of the table that this user may not read.
base::Status FileUnreadable(const std::string& table, const std::string& kind,
                            const std::string& path);
// kInvalidArgument: files that would be taken for the new table's (`names`) stand in `folder`.
base::Status NameTaken(const std::string& table, const std::string& folder,
                       const std::vector<std::string>& names);

// Values that do not go into their fields. `row`: the statement's row (0: a change of one row).
base::Status BadValue(base::Code code, const std::string& table, std::u16string_view field,
                      std::int64_t row, const base::Value& value, const std::string& what);
base::Status CountMismatch(const std::string& table, std::size_t fields, std::size_t values);
base::Status NoMemoFile(const std::string& table);
base::Status MemoFull(const std::string& path, std::uint64_t limit_bytes);
base::Status MemoValueTooLong(const std::string& path, std::uint64_t bytes,
                              std::uint64_t limit_bytes);

// kCorrupt: damaged files, by kind of file.
base::Status CorruptTable(const std::string& path, const std::string& what);
base::Status CorruptField(const std::string& path, std::u16string_view field,
                          const std::string& what);
base::Status CorruptMemo(const std::string& path, const std::string& what);
base::Status CorruptIndex(const std::string& path, const std::string& what);
// A keyed table whose keys do not rise strictly along its blocks (record `record`, 1-based, of
// block `block` is not above the one before it): it is read as stored but never written.
base::Status KeysOutOfOrder(const std::string& path, int block, int record);
base::Status JournalTooLarge(const std::string& path);
// A write refused because a block it changes holds a damaged memo or binary value: field `field`
// of record `record` (1-based) of block `block` of the .DB at `path`; `why` says what is wrong
// (the memo file's own message when the damage is found there).
base::Status DamagedValueInBlock(const std::string& path, int block, int record,
                                 std::u16string_view field, const std::string& why);

}  // namespace jet::paradox::errors
