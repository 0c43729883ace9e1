// mkmdb: writes a new Jet database file with one table per CSV file given. Exit code 0 when the
// file is written, 1 when it cannot be (and then nothing is left behind), 2 for a mistake in the
// command line.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Env.h"
#include "tools/mkmdb/CsvTableLoader.h"
#include "tools/mkmdb/JetWriter.h"

namespace {

// Reads the command line by hand, then drives one JetWriter: create it, load each CSV in the order
// given, commit. All arguments are checked before the writer exists, so a usage mistake never
// reaches the output. The first failure ends the program through UsageError (2) or Fail (1), and
// Commit runs only after every load has succeeded.
const char kUsage[] =
    "使い方: mkmdb [--jet3 [--codepage N]] [--force] OUTPUT.mdb TABLE=FILE.csv ...\n"
    "       mkmdb --help | --version\n";

// Printed straight after kUsage, hence the blank first line. The limits are plain text, so they
// have to be kept in step by hand with the checks elsewhere, such as the 255 columns in
// TableLayout.
const char kHelp[] =
    "\n"
    "新しい Jet データベースファイル OUTPUT.mdb を作り、引数ごとにテーブル TABLE を FILE.csv の\n"
    "内容で作ります。\n"
    "\n"
    "  --jet3        Jet 3 の形式で書きます (既定は Jet 4。文字列は "
    "UCS-2、短くなるときは圧縮形式)\n"
    "  --codepage N  Jet 3 の文字列のコードページ (既定 1252、日本語は 932)\n"
    "  --force       OUTPUT.mdb が既にあるときに置き換えます (既定では書かずに止まります)\n"
    "  --help        この説明を表示します\n"
    "  --version     版を表示します\n"
    "\n"
    "CSV (RFC 4180、UTF-8): 1 行目は \"列名:型\" の並びで、型は LONG, INTEGER, BYTE, TEXT(n),\n"
    "MEMO, DOUBLE, SINGLE, CURRENCY, DATETIME, YESNO のいずれかです。引用符なしの空の値は NULL、\n"
    "\"\" は空の文字列です。日付は YYYY-MM-DD または YYYY-MM-DD HH:MM:SS (100 年から 9999 年)、\n"
    "通貨は小数点以下 4 桁までの数、YESNO は 1/0, true/false, yes/no (NULL は不可) です。\n"
    "\n"
    "制限: テスト用・見本用の書き出し専用です。索引 (主キーを含む)、リレーションシップ、\n"
    "クエリー、プロパティは作りません。既存のファイルの更新や追記はできません。TEXT は 255\n"
    "文字 (Jet 3 では 255 バイト) まで、MEMO は格納後 16 MiB 未満まで、1 行は 1 ページ\n"
    "(Jet 4 で 4080 バイト、Jet 3 で 2036 バイト) に収まる長さまで、テーブルの定義 (列と列名) も\n"
    "1 ページに収まる大きさまでです。1 テーブルの列は 255 まで、行は 2147483647 までです。\n"
    "\n"
    "CSV の誤りや型に合わない値は、ファイル名・行・列を示して止まります。そのとき OUTPUT.mdb\n"
    "は作られません。\n"
    "\n"
    "終了コード: 0 成功、1 書き出しの失敗、2 引数の誤り。\n";

// Returns the exit code so that main can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "mkmdb: %s\n", message.c_str());
    return 1;
}

// A mistake in the command line: what is wrong, then how the command is written.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "mkmdb: %s\n%s", what.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mkmdb::WriterOptions options;
    // The code page option has a default, so its value alone cannot show whether the user gave
    // one.
    bool codepage_given = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Acts as soon as it is reached. An unknown option before it is still reported as an
        // error, while anything after it is ignored.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--version") {
            std::puts("mkmdb " J2P_VERSION);
            return 0;
        } else if (a == "--jet3") {
            options.version = 3;
        } else if (a == "--force") {
            options.overwrite = true;
        } else if (a == "--codepage" || a.rfind("--codepage=", 0) == 0) {
            std::string v;
            if (a == "--codepage") {
                if (i + 1 >= argc)
                    return UsageError("--codepage の後にコードページの番号が必要です");
                // Takes the next argument whatever it looks like, so "--codepage --jet3" fails as
                // a bad number.
                v = argv[++i];
            } else {
                // Skips the 11 characters of "--codepage=".
                v = a.substr(11);
            }
            char* end = nullptr;
            const long cp = std::strtol(v.c_str(), &end, 10);
            // The end pointer catches trailing text such as "932x", and a number too large for
            // long comes back as the largest long, which the range test refuses. Only form and
            // range are checked here, not whether the code page is supported.
            if (v.empty() || *end != '\0' || cp <= 0 || cp > 65535) {
                return UsageError("コードページの番号が正しくありません: " + v);
            }
            options.code_page = static_cast<int>(cp);
            codepage_given = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            return UsageError("知らないオプションです: " + a);
        } else {
            positional.push_back(a);
        }
    }
    // Tested after the loop so that the two options may come in either order.
    if (codepage_given && options.version != 3) {
        return UsageError(
            "--codepage は --jet3 と一緒にだけ使えます (Jet 4 の文字列は UCS-2 です)");
    }
    if (positional.size() < 2) {
        return UsageError(positional.empty() ? "出力ファイルとテーブルの指定がありません"
                                             : "テーブルの指定 (TABLE=FILE.csv) がありません");
    }
    const std::string output = positional[0];
    struct Source {
        std::u16string table;
        std::string csv;
    };
    std::vector<Source> sources;
    for (std::size_t i = 1; i < positional.size(); ++i) {
        const std::string& p = positional[i];
        const auto eq = p.find('=');
        // The first equals sign splits the argument, so a path may contain more of them: A=b=c.csv
        // is table A from b=c.csv. An empty table name or an empty path is refused.
        if (eq == std::string::npos || eq == 0 || eq + 1 == p.size()) {
            return UsageError("テーブルの指定は TABLE=FILE.csv の形です: " + p);
        }
        sources.push_back({base::FromUtf8(p.substr(0, eq)), p.substr(eq + 1)});
    }
    // Replacing means renaming over the name: only ever over a plain file (or a link to one).
    std::error_code ec;
    // Looks at the name itself and not at a link's target, so a link is reported as a link. The
    // error-code form does not throw; if the query fails, the test below is passed over and the
    // writer gets its try.
    const auto kind = std::filesystem::symlink_status(output, ec).type();
    if (options.overwrite && !ec && kind != std::filesystem::file_type::not_found &&
        kind != std::filesystem::file_type::regular &&
        kind != std::filesystem::file_type::symlink) {
        return Fail("通常のファイルではないので置き換えません: " + output);
    }
    base::Env* env = base::Env::Default();
    auto writer = mkmdb::JetWriter::Create(env, output, options);
    if (!writer.ok()) return Fail(writer.status().message());
    for (const Source& s : sources) {
        std::uint64_t rows = 0;
        base::Status st = mkmdb::CsvTableLoader::Load(env, s.csv, s.table, **writer, &rows);
        // Leaving here skips Commit, so one bad CSV stops the tables that loaded before it too.
        if (!st.ok()) return Fail(st.message());
    }
    base::Status st = (*writer)->Commit();
    if (!st.ok()) return Fail(st.message());
    return 0;
}
