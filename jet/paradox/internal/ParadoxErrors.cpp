// The Paradox engine's messages.
#include "jet/paradox/internal/ParadoxErrors.h"

#include "base/ValueText.h"

namespace jet::paradox::errors {
using base::Code;
using base::DescribeValue;
using base::Quoted;
using base::Status;
using base::Value;

namespace {
std::string N(std::int64_t n) { return std::to_string(n); }
std::string T(const std::string& table) { return "テーブル" + Quoted(table); }
// "(行 3)" for a statement's row; nothing for the one row of a row change, which its key or
// the consumer names.
std::string AtRow(std::int64_t row) {
    return row > 0 ? "(行 " + std::to_string(row) + ")" : std::string();
}
// 「a」、「b」 for names listed in a sentence.
std::string QuotedList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "、") + Quoted(n);
    return out;
}
}  // namespace

Status BadTableName(const std::string& table) {
    return Status(Code::kInvalidArgument, "テーブルの名前が不正です: " + Quoted(table));
}

Status FolderMissing(const std::string& folder) {
    return Status(Code::kNotFound, "フォルダー" + Quoted(folder) + "が見つかりません");
}

Status TableMissing(const std::string& table, const std::string& folder) {
    return Status(Code::kNotFound,
                  T(table) + "が見つかりません (フォルダー" + Quoted(folder) + ")");
}

Status TableExists(const std::string& table, const std::string& folder) {
    return Status(Code::kInvalidArgument,
                  T(table) + "は既に存在します (フォルダー" + Quoted(folder) + ")");
}

Status BlobKey(std::u16string_view field) {
    return Status(Code::kInvalidArgument, "メモやバイナリの列はキーにできません: " + Quoted(field));
}

Status Encrypted(const std::string& path) {
    return Status(Code::kUnsupported, "暗号化されたテーブルには対応していません: " + Quoted(path));
}

Status AmbiguousFiles(const std::string& table, const std::string& folder, const std::string& a,
                      const std::string& b) {
    return Status(Code::kInvalidArgument,
                  T(table) + "のファイルを一つに決められません: " + Quoted(a) + "と" + Quoted(b) +
                      " (フォルダー" + Quoted(folder) + ")");
}

Status CompanionOfTwoTables(const std::string& file, const std::string& db1, const std::string& db2,
                            const std::string& folder) {
    return Status(Code::kInvalidArgument, Quoted(file) + "が" + Quoted(db1) + "と" + Quoted(db2) +
                                              "のどちらのテーブルのファイルか決められません "
                                              "(フォルダー" +
                                              Quoted(folder) + ")");
}

Status DanglingLink(const std::string& link) {
    return Status(Code::kIoError,
                  Quoted(link) + "はシンボリックリンクですが、リンク先がありません");
}

Status LinkToNoTable(const std::string& link, const std::string& target) {
    return Status(Code::kIoError, Quoted(link) + "のリンク先" + Quoted(target) +
                                      "はテーブルのファイル (.DB) ではありません");
}

Status BadFieldCount() { return Status(Code::kInvalidArgument, "フィールドの数が不正です"); }
Status BadKeyFieldCount() { return Status(Code::kInvalidArgument, KeyFieldCountInvalid()); }
Status BadBlockSize() {
    return Status(Code::kInvalidArgument, "ブロックサイズは 1024, 2048, 3072, 4096 のいずれかです");
}
Status HeaderTooLarge() { return Status(Code::kInvalidArgument, "ヘッダーが大きすぎます"); }

Status BadFieldType(std::u16string_view field) {
    return Status(Code::kInvalidArgument, "列" + Quoted(field) + "の型または長さが不正です");
}
Status BadFieldName(std::u16string_view field) {
    return Status(Code::kInvalidArgument, "列" + Quoted(field) + "の名前が不正です");
}
Status FieldTwice(std::u16string_view field) {
    return Status(Code::kInvalidArgument, "列" + Quoted(field) + "が二度定義されています");
}

Status RecordTooLarge(std::u16string_view table, int record_bytes, int block_size, int room) {
    return Status(Code::kInvalidArgument,
                  "テーブル" + Quoted(table) + "の 1 行 (" + std::to_string(record_bytes) +
                      " バイト) が 1 ブロックに収まりません (ブロック " +
                      std::to_string(block_size) + " バイト、うち行に使えるのは " +
                      std::to_string(room) + " バイト)");
}

Status TableInUse(const std::string& table, const std::string& path) {
    return Status(Code::kInUse, T(table) + "はほかのユーザーが使用中です (" + Quoted(path) + ")");
}

Status TableInUseElsewhere(const std::string& table, const std::string& marker,
                           const std::string& host, std::int64_t pid, const std::string& since) {
    return Status(Code::kInUse,
                  T(table) + "はコンピューター「" + host + "」のプロセス " + std::to_string(pid) +
                      " が " + since + " から使用中です (印" + Quoted(marker) +
                      ")。そのコンピューターでこのテーブルを使うプログラムが動いていないのにこの"
                      "表示が続くときは、書き込みの途中で止まったときの印が残っています。その"
                      "コンピューターでプログラムが動いていないことを確かめてから、この印のフォル"
                      "ダーを削除してください。");
}

Status MarkerOfUnknownHolder(const std::string& table, const std::string& marker) {
    return Status(Code::kInUse,
                  T(table) + "はほかのプログラムが使用中です (印" + Quoted(marker) +
                      "、使用者は読み取れません)。どのコンピューターでもこのテーブルを使うプロ"
                      "グラムが動いていないのにこの表示が続くときは、この印のフォルダーを削除し"
                      "てください。");
}

Status MarkerInTheWay(const std::string& table, const std::string& marker) {
    return Status(Code::kIoError,
                  T(table) + "に書き込めません: 書き込み中の印の名前" + Quoted(marker) +
                      "をほかのもの (ファイルやリンクなど) が使っています。このプログラムが作った"
                      "ものではないため、確かめてから移動するか削除してください。");
}

Status ChangedWhileRead(const std::string& table, const std::string& path) {
    return Status(Code::kInUse, T(table) +
                                    "は読み込みの途中でほかのコンピューターから書き換え"
                                    "られました。もう一度実行してください (" +
                                    Quoted(path) + ")");
}

Status JournalNeedsWriting(const std::string& table, const std::string& path, const Status& why) {
    return Status(why.code() == Code::kInUse ? Code::kInUse : Code::kReadOnly,
                  T(table) + "の中断された書き込みを元に戻すには" + Quoted(path) +
                      "に書き込めなければなりませんが、書き込めません (" + why.message() +
                      ")。テーブルは中断された書き込みの途中の状態のため、読み込めません。書き込"
                      "める利用者がテーブルを一度開くと元に戻ります。");
}

Status RecoveryFailed(const std::string& table, const Status& why) {
    return Status(why.code(), T(table) + "の中断された書き込みを元に戻せません: " + why.message());
}

Status StaleJournal(const std::string& table, const std::string& journal, const std::string& why) {
    return Status(Code::kCorrupt,
                  T(table) + "のフォルダーに中断された書き込みのジャーナル" + Quoted(journal) +
                      "が残っていますが、いまのテーブルのファイルのものではありません (" + why +
                      ")。ジャーナルは適用も削除もしていないため、このままではテーブルに書き込め"
                      "ません。いまのファイルが正しい場合 (バックアップから戻したときなど) は、"
                      "ジャーナルをフォルダーの外へ移してください。書き込みが中断されたときの"
                      "ファイルに戻す場合は、それを元の場所に置いてからテーブルを開き直すと、"
                      "ジャーナルで書き込みの前の状態に戻ります。");
}

Status JournalInTheWay(const std::string& journal) {
    return Status(Code::kInternal,
                  "ジャーナルが残ったまま書き込もうとしました: " + Quoted(journal));
}

Status OpenedReadOnly(const std::string& table) {
    return Status(Code::kReadOnly, T(table) + "は読み取り専用で開かれています");
}

Status SecondaryIndexes(const std::string& table, const std::vector<std::string>& files) {
    return Status(Code::kUnsupported, T(table) + "には二次索引" + QuotedList(files) +
                                          "があるため書き込めません (二次索引は更新できません)");
}

Status SecondName(const std::string& table, const std::string& path) {
    return Status(Code::kUnsupported,
                  Quoted(path) + "にはほかの名前 (ハードリンク) もあるため、" + T(table) +
                      "には書き込めません。ほかの名前からの書き込みと重なるおそれがあります");
}

Status CompanionIsLink(const std::string& table, const std::string& path) {
    return Status(Code::kUnsupported,
                  Quoted(path) + "はシンボリックリンクのため、" + T(table) +
                      "には書き込めません。テーブルのファイルは同じフォルダーに置いてください");
}

Status DropThroughLink(const std::string& table, const std::string& link) {
    return Status(Code::kUnsupported,
                  Quoted(link) + "はシンボリックリンクのため、" + T(table) + "を削除できません");
}

Status MemoFileMissing(const std::string& table, const std::string& path) {
    return Status(Code::kCorrupt, T(table) + "のメモファイル" + Quoted(path) +
                                      "がありません。テーブルのファイル (.DB, .PX, .MB) "
                                      "はそろえて置いてください");
}

Status IndexFileMissing(const std::string& table, const std::string& path) {
    return Status(Code::kCorrupt, T(table) + "の主索引のファイル" + Quoted(path) +
                                      "がありません。テーブルのファイル (.DB, .PX, .MB) "
                                      "はそろえて置いてください");
}

Status UnsupportedSortOrder(const std::string& table) {
    return Status(Code::kUnsupported,
                  T(table) + "の並び順には対応していないため、キーのあるテーブルに書き込めません");
}

Status RowChanged(const std::string& table) {
    return Status(
        Code::kConflict,
        T(table) + "の行は読み込まれた後にほかのユーザーによって変更または削除されています");
}

Status DuplicateKey(const std::string& table, const std::string& key, std::int64_t row) {
    return Status(Code::kDuplicateKey, T(table) + "にキーの値が重複する行があります: " + key +
                                           (row > 0 ? " " : "") + AtRow(row));
}

Status AppendFinished() { return Status(Code::kInvalidArgument, "追加はすでに確定しています"); }

Status TableFull(const std::string& path, std::int64_t max_rows, int rows_per_block) {
    return Status(Code::kOutOfRange, "テーブルがいっぱいです: " + Quoted(path) + "に入るのは " +
                                         std::to_string(max_rows) +
                                         " 行までです (ブロック 65535 個、1 ブロック " +
                                         std::to_string(rows_per_block) + " 行)");
}

Status BadBookmark(const std::string& path) {
    return Status(Code::kInternal, "ブックマークが不正です: " + Quoted(path));
}

// Refusals before a write.

Status ForeignLockFiles(const std::string& table, const std::string& folder,
                        const std::vector<std::string>& names) {
    return Status(Code::kInUse,
                  "フォルダー" + Quoted(folder) + "にほかの Paradox プログラムのロックファイル" +
                      QuotedList(names) + "があるため、" + T(table) +
                      "には書き込みません。この PC かほかの PC の Paradox "
                      "プログラムがこのフォルダーのテーブルを使用中の可能性があります。"
                      "ロックファイルはそのプログラムが異常終了したときにも残ります。"
                      "どの PC でもこのフォルダーを使う Paradox プログラムが動いていないことを"
                      "確かめてから、ロックファイルを削除してください (このプログラムはロック"
                      "ファイルを作ることも削除することもしません)。読み取りはできます。");
}

Status WriteProtected(const std::string& table, const std::string& path) {
    return Status(Code::kReadOnly, T(table) + "は書き込み保護が設定されているため書き込めません (" +
                                       Quoted(path) +
                                       "のヘッダー)。書き込むには、書き込み保護を設定した Paradox "
                                       "プログラムで解除してください。読み取りはできます。");
}

namespace {
const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::kIndex:
            return "主索引のファイル";
        case FileKind::kMemo:
            return "メモファイル";
        case FileKind::kTable:
            break;
    }
    return "ファイル";
}
}  // namespace

Status FileNotWritable(const std::string& table, FileKind kind, const std::string& path,
                       bool held) {
    return Status(
        Code::kReadOnly,
        T(table) + "の" + KindName(kind) + Quoted(path) +
            "に書き込めないため、テーブルには書き込みません (読み取り専用のファイルか、"
            "このユーザーには書き込む許可がありません" +
            (held ? "。ほかのプログラムが書き込みを禁止して開いていることもあります" : "") +
            ")。テーブルは変更していません。読み取りはできます。");
}

Status FolderNotWritable(const std::string& table, const std::string& folder) {
    return Status(Code::kReadOnly,
                  T(table) + "のフォルダー" + Quoted(folder) +
                      "に書き込めないため、テーブルには書き込みません (読み取り専用のフォルダーか、"
                      "このユーザーには書き込む許可がありません)。テーブルは変更していません。"
                      "読み取りはできます。");
}

Status FileUnreadable(const std::string& table, FileKind kind, const std::string& path) {
    return Status(Code::kIoError,
                  T(table) + "の" + KindName(kind) + Quoted(path) +
                      "を読み取れません (このユーザーには読み取る許可がありません)");
}

Status NameTaken(const std::string& table, const std::string& folder,
                 const std::vector<std::string>& names) {
    return Status(Code::kInvalidArgument,
                  T(table) + "を作成できません: フォルダー" + Quoted(folder) +
                      "に同じ名前のファイル" + QuotedList(names) +
                      "が既にあります (削除されたテーブルの残りか、ほかのプログラムのファイル"
                      "です)。作成すると新しいテーブルのファイルとして扱われてしまうため、"
                      "要らないことを確かめてからフォルダーの外へ移してください。");
}

Status BadValue(Code code, const std::string& table, std::u16string_view field, std::int64_t row,
                const Value& value, const std::string& what) {
    const std::string v = DescribeValue(value);
    // A text is shown in 「」, which takes no blank beside it; a number or NULL does.
    const bool quoted = value.type == base::ValueType::kText;
    return Status(code, (row > 0 ? N(row) + " 行目の値" : std::string("値")) +
                            (quoted ? v : " " + v + " ") + "を" + T(table) + "の列" +
                            Quoted(field) + "に入れられません: " + what + "。");
}

std::string NotConvertible() { return "列の型に変換できません"; }
std::string OutOfFieldRange() { return "列の範囲を超えています"; }
std::string NulInAlpha() { return "NUL 文字は Alpha 型に格納できません"; }
std::string LongerThanField(int size) { return "列の長さ " + N(size) + " バイトを超えています"; }
std::string LongerThanField(int size, std::size_t bytes) {
    return LongerThanField(size) + " (" + N(static_cast<std::int64_t>(bytes)) + " バイト)";
}
std::string TooManyDecimals(int scale) { return "小数点以下は " + N(scale) + " 桁までです"; }
std::string AllZeroBytes() { return "すべて 0 のバイト列は空白と区別できません"; }
std::string ValueTooLong() { return "値が長すぎます"; }

Status CountMismatch(const std::string& table, std::size_t fields, std::size_t values) {
    return Status(Code::kCountMismatch, T(table) + "の列の数 (" + std::to_string(fields) +
                                            ") と値の数 (" + std::to_string(values) +
                                            ") が違います");
}

Status NoMemoFile(const std::string& table) {
    return Status(Code::kInternal, "メモファイルが開かれていません: " + T(table));
}

Status MemoFull(const std::string& path, std::uint64_t limit_bytes) {
    return Status(Code::kDiskFull, "メモファイルがいっぱいです: " + Quoted(path) + " (上限 " +
                                       std::to_string(limit_bytes) + " バイト)");
}

Status MemoValueTooLong(const std::string& path, std::uint64_t bytes, std::uint64_t limit_bytes) {
    return Status(Code::kTooLong, "値が長すぎてメモファイルに収まりません: " + Quoted(path) + " (" +
                                      std::to_string(bytes) + " バイト、上限 " +
                                      std::to_string(limit_bytes) + " バイト)");
}

Status CorruptTable(const std::string& path, const std::string& what) {
    return Status(Code::kCorrupt,
                  "テーブルのファイルが壊れています: " + Quoted(path) + " (" + what + ")");
}

Status CorruptField(const std::string& path, std::u16string_view field, const std::string& what) {
    return CorruptTable(path, "列" + Quoted(field) + ": " + what);
}

Status CorruptMemo(const std::string& path, const std::string& what) {
    return Status(Code::kCorrupt,
                  "メモファイルが壊れています: " + Quoted(path) + " (" + what + ")");
}

Status CorruptIndex(const std::string& path, const std::string& what) {
    return Status(Code::kCorrupt,
                  "主索引のファイルが壊れています: " + Quoted(path) + " (" + what + ")");
}

Status KeysOutOfOrder(const std::string& path, int block, int record) {
    return Status(Code::kCorrupt,
                  "テーブルのファイル" + Quoted(path) +
                      "のレコードがキーの順に並んでいません (ブロック " + std::to_string(block) +
                      " の " + std::to_string(record) +
                      " 番目のレコードのキーが、その前のレコードのキーより大きくありません)。"
                      "読み取りはできますが、キーが重複したり行の並びが崩れたりしないよう、"
                      "書き込みはしません。");
}

Status JournalTooLarge(const std::string& path) {
    return Status(Code::kCorrupt, "ジャーナルが大きすぎます: " + Quoted(path));
}

// Details of damaged files.

std::string HeaderTooShort() { return "ヘッダーが短すぎます"; }
std::string HeaderInvalid() { return "ヘッダーが不正です"; }

std::string NotATableFile() { return "テーブルのファイルではありません"; }
std::string UnknownFileVersion() { return "不明なファイルバージョン"; }
std::string BlockSizeInvalid() { return "ブロックサイズが不正です"; }
std::string HeaderLengthInvalid() { return "ヘッダーの長さが不正です"; }
std::string FieldCountInvalid() { return "フィールド数が不正です"; }
std::string KeyFieldCountInvalid() { return "キーのフィールド数が不正です"; }
std::string IndexedWithoutKey() { return "キーのない索引付きテーブル"; }
std::string DescriptorsPastHeader() { return "フィールド記述子がヘッダーを超えています"; }
std::string UnknownFieldType(int type) { return "不明なフィールド型 " + N(type); }
std::string FieldLengthInvalid(int field) { return "フィールド " + N(field) + " の長さが不正です"; }
std::string FieldNameInvalid(int field) { return "フィールド " + N(field) + " の名前が不正です"; }
std::string RecordSizeNotSum() { return "レコード長がフィールドの合計と一致しません"; }
std::string RecordSizeInvalid() { return "レコード長が不正です"; }
std::string NamesPastHeader() { return "フィールド名がヘッダーを超えています"; }
std::string BlockNumberPastCount() { return "ブロック番号がブロック数を超えています"; }
std::string FileShorterThanBlocks() { return "ファイルがブロック数より短くなっています"; }
std::string RecordsNotBlocks() { return "レコード数とブロックが一致しません"; }

std::string ChainBroken() { return "ブロックの連鎖が壊れています"; }
std::string FreeChainBroken() { return "空きブロックの連鎖が壊れています"; }
std::string BlockCountInvalid(int block) {
    return "ブロック " + N(block) + " のレコード数が不正です";
}
std::string PreviousBlockInvalid(int block) {
    return "ブロック " + N(block) + " の前のブロックが不正です";
}
std::string RowCountMismatch(std::int64_t expected, std::int64_t seen) {
    if (seen > expected) return "ヘッダーにある " + N(expected) + " 行より多くの行があります";
    return "ヘッダーの行数は " + N(expected) + " のはずですが、" + N(seen) +
           " 行しか読めませんでした";
}

std::string UnreadableText(int code_page) {
    return "コードページ " + N(code_page) + " として読めない文字";
}
std::string DateOutOfRange() { return "日時が範囲外です"; }
std::string BcdDigitCountInvalid() { return "BCD の桁数が不正です"; }
std::string BcdDigitInvalid() { return "BCD の数字が不正です"; }
std::string MemoLengthInvalid() { return "メモの長さが不正です"; }
std::string MemoFileAbsent() { return "メモファイルがありません"; }

std::string ValueOutsideFile() { return "値の位置がファイルの外を指しています"; }
std::string ValueBlockCut() { return "値のブロックが途中で切れています"; }
std::string ValueBlockTypeInvalid() { return "値のブロックの種類が不正です"; }
std::string ValueLengthMismatch() { return "値の長さが一致しません"; }
std::string ValueBlockLengthInvalid() { return "値のブロックの長さが不正です"; }
std::string ValueCut() { return "値が途中で切れています"; }
std::string ValueNumberInvalid() { return "値の番号が不正です"; }
std::string ValueDeleted() { return "値が削除されています"; }
std::string ValuePlaceInvalid() { return "値の位置が不正です"; }

std::string IndexHeaderCut() { return "ヘッダーが途中で切れています"; }
std::string NotAnIndexHeader() { return "主索引のヘッダーではありません"; }
std::string IndexKeyMismatch() { return "テーブルのキーと合いません"; }
std::string IndexShorterThanHeader(std::uint64_t needed, std::uint64_t size) {
    return "途中で切れています: ヘッダーによれば " + std::to_string(needed) +
           " バイト、ファイルは " + std::to_string(size) + " バイトです";
}
std::string IndexShorterThanRecord(std::uint64_t needed, std::uint64_t size) {
    return "途中で切れています: レコードは " + std::to_string(needed) +
           " バイト目までを指していますが、ファイルは " + std::to_string(size) + " バイトです";
}
std::string RootBlockInvalid() { return "根のブロックが不正です"; }
std::string BlockReferenceInvalid() { return "ブロックの参照が不正です"; }
std::string BlockRecordCountInvalid() { return "ブロックのレコード数が不正です"; }

std::string JournalFileGone(const std::string& file) { return Quoted(file) + "がありません"; }
std::string JournalFileReplaced(const std::string& file) {
    return Quoted(file) + "が別のファイルに置き換えられています";
}
std::string JournalSizeMatchesNoPoint(const std::string& file) {
    return Quoted(file) + "の大きさが中断された書き込みのどの時点とも合いません";
}
std::string JournalBytesDiffer(const std::string& file, std::uint64_t byte) {
    return Quoted(file) + "の " + std::to_string(byte) +
           " バイト目からの内容が書き込み前とも後とも違います";
}
std::string JournalFileShorter(const std::string& file) {
    return Quoted(file) + "が書き込み前より短くなっています";
}
std::string JournalHeaderDiffers(const std::string& file) {
    return Quoted(file) + "のヘッダーが書き込み前と違います";
}
std::string ForeignJournal() { return "このエンジンのジャーナルの形式ではありません"; }
std::string JournalContentsDamaged() { return "ジャーナルの内容が壊れています"; }

Status DamagedValueInBlock(const std::string& path, int block, int record,
                           std::u16string_view field, const std::string& why) {
    return Status(Code::kCorrupt,
                  "テーブルのファイル" + Quoted(path) + "のブロック " + std::to_string(block) +
                      " の " + std::to_string(record) + " 番目のレコードの列" + Quoted(field) +
                      "の値が壊れているため、このブロックを書き換える書き込みはしません: " + why);
}

}  // namespace jet::paradox::errors
