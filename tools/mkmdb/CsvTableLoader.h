// CsvTableLoader: one CSV file (a header row of "name:TYPE" cells, then one row per record) added
// to a JetWriter as a table. Every error names the file, the line and the field.
#pragma once

#include <cstdint>
#include <string>

#include "base/Env.h"
#include "base/Status.h"
#include "tools/mkmdb/JetWriter.h"

namespace mkmdb {

class CsvTableLoader {
  public:
    // Adds table `table` from `csv_path`; *rows receives the number of rows added.
    static base::Status Load(base::Env* env, const std::string& csv_path,
                             const std::u16string& table, JetWriter& writer, std::uint64_t* rows);
};

}  // namespace mkmdb
