// CSV records, read one character at a time.
#include "base/testing/Csv.h"

namespace base::testing {

std::vector<std::vector<std::string>> ParseCsv(const std::string& text, CsvQuotes quotes) {
    const bool keep = quotes == CsvQuotes::kKeep;
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string cell;
    bool quoted = false;
    bool open = false;  // a record has begun that no line break has ended yet
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
                cell += keep ? "\"\"" : "\"";
                ++k;
            } else if (c == '"') {
                if (keep) cell += c;
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        open = true;
        if (c == '"') {
            if (keep) cell += c;
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n') {
            record.push_back(std::move(cell));
            cell.clear();
            records.push_back(std::move(record));
            record.clear();
            open = false;
        } else if (c != '\r' || k + 1 >= text.size() || text[k + 1] != '\n') {
            cell += c;
        }
    }
    if (open) {
        record.push_back(std::move(cell));
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace base::testing
