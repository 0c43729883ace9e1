// Interrupted: leaves behind the journal of a write that a crash interrupted, for the tests of
// what later opens and writes make of it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/testing/FaultInjectionEnv.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox::testing {

// Runs a DELETE of every row of table `table` (T unless told) in `dir`, crashing at successive
// calls until a crash leaves its journal behind (the crash came after the journal was made durable
// and before it was removed). The table's other files are as that crash left them.
inline void LeaveJournalOfDeleteAll(const std::string& dir, const std::string& table = "T") {
    TestDir golden;
    CopyFiles(dir, golden.path());
    for (std::int64_t n = 1; n < 500; ++n) {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove_all(e.path());
        CopyFiles(golden.path(), dir);
        base::FaultInjectionEnv env(base::Env::Default());
        env.FailAt(n, true);
        {
            auto t = Table::Open(&env, dir, base::FromUtf8(table), Table::Access::kWrite);
            if (t.ok()) (void)(*t)->DeleteAll();
        }
        env.ClearFault();
        {
            auto st = env.DropUnsyncedData();
            ASSERT_TRUE(st.ok()) << st.message();
        }
        if (std::filesystem::exists(dir + "/" + table + ".DB.j2p-journal")) return;
    }
    FAIL() << "no crash left a journal";
}

}  // namespace jet::paradox::testing
