// libFuzzer target for the Jet SQL lexer and parser: any text, as UTF-8 and as raw UTF-16, must
// parse or fail with a syntax or unsupported-statement error that has a message; never crash,
// hang or read out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/TextCodec.h"
#include "jet/sql/Parser.h"

namespace {
void Check(std::u16string_view text) {
    auto r = jet::sql::Parse(text);
    if (r.ok()) return;
    const base::Code c = r.status().code();
    if ((c != base::Code::kSyntax && c != base::Code::kUnsupported) ||
        r.status().message().empty()) {
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(base::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::u16string wide(size / 2, u'\0');
    if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * 2);
    Check(wide);
    return 0;
}
