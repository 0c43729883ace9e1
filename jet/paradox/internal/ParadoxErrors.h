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
// kInvalidArgument: a table definition that cannot be made: a count of fields or key fields out
// of range, a block size that is none of the four, a header past its limit; a field whose type or
// length, or name, is not allowed, or whose name comes twice.
base::Status BadFieldCount();
base::Status BadKeyFieldCount();
base::Status BadBlockSize();
base::Status HeaderTooLarge();
base::Status BadFieldType(std::u16string_view field);
base::Status BadFieldName(std::u16string_view field);
base::Status FieldTwice(std::u16string_view field);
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
// Which of a table's files a message names: the .DB (ファイル), the .PX or the .MB.
enum class FileKind : std::uint8_t { kTable, kIndex, kMemo };
// kReadOnly: a file of the table or its folder that this user may not write; `held`: refused
// only when opened, so perhaps because another program holds it open against writers.
base::Status FileNotWritable(const std::string& table, FileKind kind, const std::string& path,
                             bool held);
base::Status FolderNotWritable(const std::string& table, const std::string& folder);
// kIoError: a file of the table that this user may not read.
base::Status FileUnreadable(const std::string& table, FileKind kind, const std::string& path);
// kInvalidArgument: files that would be taken for the new table's (`names`) stand in `folder`.
base::Status NameTaken(const std::string& table, const std::string& folder,
                       const std::vector<std::string>& names);

// Values that do not go into their fields. `row`: the statement's row (0: a change of one row,
// which its key or the consumer names): "N 行目の値 V をテーブル「T」の列「C」に入れられません:
// what。", as the statements' own value messages read.
base::Status BadValue(base::Code code, const std::string& table, std::u16string_view field,
                      std::int64_t row, const base::Value& value, const std::string& what);
// The `what` of BadValue: why the value does not go in.
std::string NotConvertible();
std::string OutOfFieldRange();
std::string NulInAlpha();
// Longer than the field's `size` bytes (`bytes`, when known, is the value's length).
std::string LongerThanField(int size);
std::string LongerThanField(int size, std::size_t bytes);
std::string TooManyDecimals(int scale);
std::string AllZeroBytes();
std::string ValueTooLong();
// Rows and values that do not fit the table's files.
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

// The `what` of the Corrupt* above: what is wrong, as the check that failed found it.
// Any of the three files' headers.
std::string HeaderTooShort();
std::string HeaderInvalid();
// A .DB's header.
std::string NotATableFile();
std::string UnknownFileVersion();
std::string BlockSizeInvalid();
std::string HeaderLengthInvalid();
std::string FieldCountInvalid();
std::string KeyFieldCountInvalid();
std::string IndexedWithoutKey();
std::string DescriptorsPastHeader();
std::string UnknownFieldType(int type);
// `field`: 1-based.
std::string FieldLengthInvalid(int field);
std::string FieldNameInvalid(int field);
std::string RecordSizeNotSum();
std::string RecordSizeInvalid();
std::string NamesPastHeader();
std::string BlockNumberPastCount();
std::string FileShorterThanBlocks();
std::string RecordsNotBlocks();
// A .DB's chain of blocks; `block` is a block's number.
std::string ChainBroken();
std::string FreeChainBroken();
std::string BlockCountInvalid(int block);
std::string PreviousBlockInvalid(int block);
// The header counts `expected` rows where the blocks hold `seen` (all, or as far as a reader got
// when more is already past the header's count), worded as the Jet reader words its count.
std::string RowCountMismatch(std::int64_t expected, std::int64_t seen);
// A record's fields as stored (the field is named by CorruptField).
std::string UnreadableText(int code_page);
std::string DateOutOfRange();
std::string BcdDigitCountInvalid();
std::string BcdDigitInvalid();
std::string MemoLengthInvalid();
std::string MemoFileAbsent();
// A memo file (.MB) and the value a record points to there.
std::string ValueOutsideFile();
std::string ValueBlockCut();
std::string ValueBlockTypeInvalid();
std::string ValueLengthMismatch();
std::string ValueBlockLengthInvalid();
std::string ValueCut();
std::string ValueNumberInvalid();
std::string ValueDeleted();
std::string ValuePlaceInvalid();
// A primary index (.PX): its header against the file and the table (`needed` bytes where the
// file has `size`), its blocks.
std::string IndexHeaderCut();
std::string NotAnIndexHeader();
std::string IndexKeyMismatch();
std::string IndexShorterThanHeader(std::uint64_t needed, std::uint64_t size);
std::string IndexShorterThanRecord(std::uint64_t needed, std::uint64_t size);
std::string RootBlockInvalid();
std::string BlockReferenceInvalid();
std::string BlockRecordCountInvalid();
// A journal against the files it was written for; `file` is a file's name in the folder.
std::string JournalFileGone(const std::string& file);
std::string JournalFileReplaced(const std::string& file);
std::string JournalSizeMatchesNoPoint(const std::string& file);
std::string JournalBytesDiffer(const std::string& file, std::uint64_t byte);
std::string JournalFileShorter(const std::string& file);
std::string JournalHeaderDiffers(const std::string& file);
// A journal this engine cannot read, or one whose contents are damaged.
std::string ForeignJournal();
std::string JournalContentsDamaged();
// A write refused because a block it changes holds a damaged memo or binary value: field `field`
// of record `record` (1-based) of block `block` of the .DB at `path`; `why` says what is wrong
// (the memo file's own message when the damage is found there).
base::Status DamagedValueInBlock(const std::string& path, int block, int record,
                                 std::u16string_view field, const std::string& why);

}  // namespace jet::paradox::errors
