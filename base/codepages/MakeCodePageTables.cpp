// MakeCodePageTables: writes the C++ source of the code-page tables compiled into the program,
// made through the C library's iconv (CodePageBuilder) on the machine that builds it, so that no
// table is taken from elsewhere and each build makes the same tables its own C library gives.
//   make_code_page_tables OUT.cpp CODE_PAGE...
// A code page the C library does not know is left out (TextCodec then refuses it, as before).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/internal/CodePageBuilder.h"

namespace {

template <typename T>
void Array(std::FILE* f, const char* type, const std::string& name, const std::vector<T>& v) {
    std::fprintf(f, "const std::%s %s[%zu] = {", type, name.c_str(), v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        std::fprintf(f, "%s%u,", k % 16 == 0 ? "\n    " : "", static_cast<unsigned>(v[k]));
    }
    std::fprintf(f, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_code_page_tables OUT.cpp CODE_PAGE...\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string part = out + ".part";
    std::FILE* f = std::fopen(part.c_str(), "w");
    if (f == nullptr) {
        std::perror(part.c_str());
        return 1;
    }
    std::fprintf(
        f,
        "// Made by base/codepages/MakeCodePageTables through the C library's iconv.\n"
        "#include \"base/internal/CodePageTables.h\"\n\nnamespace base {\nnamespace {\n\n");
    std::vector<int> made;
    for (int k = 2; k < argc; ++k) {
        const int cp = std::atoi(argv[k]);
        auto t = base::BuildCodePage(cp);
        if (!t) {
            std::fprintf(stderr, "make_code_page_tables: code page %d left out\n", cp);
            continue;
        }
        const std::string n = std::to_string(cp);
        Array(f, "uint8_t", "kEncodeIndex" + n, t->encode_index);
        Array(f, "uint16_t", "kEncodeBlocks" + n, t->encode_blocks);
        Array(f, "uint16_t", "kSingle" + n, t->single);
        Array(f, "uint8_t", "kPairIndex" + n, t->pair_index);
        Array(f, "uint16_t", "kPairRows" + n, t->pair_rows);
        std::fprintf(f,
                     "const CodePageTables kTables%s = {kEncodeIndex%s, kEncodeBlocks%s, "
                     "kSingle%s, kPairIndex%s, kPairRows%s};\n\n",
                     n.c_str(), n.c_str(), n.c_str(), n.c_str(), n.c_str(), n.c_str());
        made.push_back(cp);
    }
    std::fprintf(f,
                 "}  // namespace\n\nconst CodePageTables* BuiltInCodePage(int code_page) {\n"
                 "    switch (code_page) {\n");
    for (int cp : made)
        std::fprintf(f, "        case %d:\n            return &kTables%d;\n", cp, cp);
    std::fprintf(
        f, "        default:\n            return nullptr;\n    }\n}\n\n}  // namespace base\n");
    if (std::fclose(f) != 0 || std::rename(part.c_str(), out.c_str()) != 0) {
        std::perror(out.c_str());
        return 1;
    }
    return 0;
}
