// jetsql: runs Jet SQL statements through the Jet provider from the command line.
//
//   jetsql [-c CONNECTION_TEXT] [-0 NULL_TEXT] [-t SECONDS] STATEMENT…
//   jetsql --help | --version
//
// Each statement runs in order over one session; rows go to standard output as CSV, the row
// count of other statements to standard error. The first error is printed to standard error
// and ends the program with exit code 1; a mistake in the command line gives exit code 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/PathText.h"
#include "base/TextCodec.h"
#include "jet/statements/JetProvider.h"
#include "provider/ConnectionProperties.h"
#include "provider/ProviderCatalog.h"
#include "tools/jetsql/CsvWriter.h"

namespace {

constexpr const char* kDefaultConnection = "Data Source=.;Extended Properties=\"Paradox 5.x;\"";

const char kUsage[] =
    "使い方: jetsql [-c 接続文字列] [-0 NULLの表記] [-t 秒] SQL文…\n"
    "       jetsql --help | --version\n";

const char kHelp[] =
    "  -c  データ ソースを開く接続文字列 (既定: Data Source=.;Extended Properties=\"Paradox "
    "5.x;\")\n"
    "  -0  結果の NULL を書く文字列 (既定: 空)\n"
    "  -t  1 文あたりの制限時間 (秒、既定: 0 = 制限なし)\n"
    "  --  これより後の引数はすべて SQL 文\n"
    "行を返す文の結果は CSV (UTF-8) "
    "で標準出力へ、ほかの文の処理行数は標準エラー出力へ書きます。\n"
    "終了コード: 0 すべての文が成功、1 文が失敗 (最初の誤りで止まります)、2 引数の誤り。\n";

// A mistake in the command line: what is wrong, then how the command is written.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "jetsql: %s\n%s", what.c_str(), kUsage);
    return 2;
}

int Fail(const base::Status& s) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string connection = kDefaultConnection;
    std::string null_text;
    long timeout_s = 0;
    std::vector<std::string> statements;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "-c" || a == "-0" || a == "-t") {
            if (k + 1 >= argc) return UsageError(a + " の後に値が必要です");
            const std::string v = argv[++k];
            if (a == "-c") {
                connection = v;
            } else if (a == "-0") {
                null_text = v;
            } else {
                char* end = nullptr;
                timeout_s = std::strtol(v.c_str(), &end, 10);
                if (v.empty() || *end != '\0' || timeout_s < 0 || timeout_s > 86'400 * 365)
                    return UsageError("-t の秒数が正しくありません: " + v);
            }
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--version") {
            std::puts("jetsql " J2P_VERSION);
            return 0;
        } else if (a == "--") {
            for (++k; k < argc; ++k) statements.emplace_back(argv[k]);
        } else if (a.size() > 1 && a[0] == '-' && statements.empty()) {
            return UsageError("知らないオプションです: " + a);
        } else {
            statements.push_back(a);
        }
    }
    if (statements.empty()) return UsageError("SQL 文がありません");

    jet::InstallJetProvider();
    auto props = provider::ConnectionProperties::Parse(base::PathToText(connection));
    if (!props.ok()) return Fail(props.status());
    std::u16string name(jet::kJetProviderName);
    if (auto p = props->Get(u"Provider"); p && !p->empty()) name = *p;
    auto chosen = provider::ProviderCatalog::Standard()->Find(name);
    if (!chosen) {
        return Fail(base::Status(base::Code::kNotFound, "プロバイダー「" + base::ToUtf8(name) +
                                                            "」は使えません (使えるのは " +
                                                            base::ToUtf8(jet::kJetProviderName) +
                                                            " だけです)。"));
    }
    provider::OpenParams params;
    params.properties = std::move(props).value();
    auto source = chosen->Open(params);
    if (!source.ok()) return Fail(source.status());
    auto session = (*source)->OpenSession();
    if (!session.ok()) return Fail(session.status());

    provider::CommandOptions options;
    options.timeout = std::chrono::milliseconds(timeout_s * 1000);
    jetsql::CsvWriter csv(stdout, null_text);
    for (const std::string& text : statements) {
        auto result = (*session)->Execute(base::FromUtf8(text), options);
        if (!result.ok()) return Fail(result.status());
        if (result->rowset) {
            base::Status s = csv.WriteAll(*result->rowset);
            if (!s.ok()) return Fail(s);
        } else {
            std::fprintf(stderr, "%lld\n", static_cast<long long>(result->rows_affected));
        }
    }
    return 0;
}
