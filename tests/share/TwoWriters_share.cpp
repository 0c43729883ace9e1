// Two PCs writing one table on a shared folder: one jetsql through each mount of the test bed
// (testbed.sh), both at once, and either killed (SIGKILL) at a random moment in most rounds.
// After every round the table is read back through a mount with jetsql (which also plays back
// what a killed writer left) and on the server's disk with pxlib, and must hold exactly the rows
// that some order of the round's statements gives: each statement that succeeded applied once,
// each killed one applied whole or not at all, each refused one not at all. No row lost or
// doubled, every refusal says the table is in use, and the table is always readable.
//
// Once with both mounts on this host, once with the second PC's processes under another host
// name. Lanes of their own tables run side by side to keep the time down; SHARE_WRITER_ROUNDS
// sets the rounds of all lanes of one case together (default 1,000).
//   Environment: SHARE_A, SHARE_B, SHARE_SERVER, SHARE_OTHER_HOST (set by testbed.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PxOracle.h"

extern char** environ;

namespace {

const std::string kJetsql = J2P_BINARY_DIR "/tools/jetsql/jetsql";
const std::string kMkmdb = J2P_BINARY_DIR "/tools/mkmdb/mkmdb";
const std::string kSampleCsv = J2P_SOURCE_DIR "/sample/food-calories.csv";
const std::string kCreate = J2P_SOURCE_DIR "/sample/ParaTest.sql";

struct Row {
    std::string group, name;
    double kcal = 0;
    bool operator==(const Row&) const = default;
};
using Rows = std::map<long, Row>;  // by 番号, the key

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Fields of one CSV line whose texts hold no comma (true of every row here), quotes removed.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) {
        if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = f.substr(1, f.size() - 2);
        fields.push_back(f);
    }
    return fields;
}

// Rows of CSV text after its header line; a key seen twice is an error (a doubled row).
std::optional<Rows> ParseRows(const std::string& csv, std::string* error) {
    Rows rows;
    std::vector<std::string> lines = SplitLines(csv);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f = SplitFields(lines[i]);
        if (f.size() != 4) {
            *error = "a row of " + std::to_string(f.size()) + " fields: " + lines[i];
            return std::nullopt;
        }
        long key = std::stol(f[0]);
        if (!rows.emplace(key, Row{f[1], f[2], std::stod(f[3])}).second) {
            *error = "番号 " + f[0] + " twice";
            return std::nullopt;
        }
    }
    return rows;
}

// What one statement does to the table, for the model.
struct Statement {
    enum Kind { kInsertValues, kDelete, kCopy } kind = kInsertValues;
    Rows rows;        // the rows an INSERT adds
    std::string sql;  // with the Jet file's path left as "@MDB@"
};

// Applies `s` to `rows` as the engine must: all or nothing, refused on a duplicate key.
bool Apply(const Statement& s, Rows& rows) {
    if (s.kind == Statement::kDelete) {
        rows.clear();
        return true;
    }
    for (const auto& [key, row] : s.rows)
        if (rows.count(key)) return false;
    rows.insert(s.rows.begin(), s.rows.end());
    return true;
}

enum class Outcome { kDone, kInUse, kDuplicate, kKilled };
const char* OutcomeName(Outcome o) {
    switch (o) {
        case Outcome::kDone:
            return "done";
        case Outcome::kInUse:
            return "in use";
        case Outcome::kDuplicate:
            return "duplicate key";
        case Outcome::kKilled:
            return "killed";
    }
    return "?";
}

// Every table the round may leave: the two statements in either order, a killed one applied or
// not, each observed outcome holding in that order (a statement that succeeded must apply, one
// refused for a duplicate key must meet one).
std::vector<Rows> PossibleTables(const Rows& before, const Statement (&s)[2],
                                 const Outcome (&o)[2]) {
    std::vector<Rows> out;
    for (int first = 0; first < 2; ++first) {
        std::vector<Rows> states{before};
        for (int step = 0; step < 2; ++step) {
            const int w = step == 0 ? first : 1 - first;
            std::vector<Rows> next;
            for (const Rows& state : states) {
                Rows applied = state;
                const bool applies = Apply(s[w], applied);
                switch (o[w]) {
                    case Outcome::kDone:
                        if (applies) next.push_back(applied);
                        break;
                    case Outcome::kDuplicate:
                        if (!applies) next.push_back(state);
                        break;
                    case Outcome::kInUse:
                        next.push_back(state);
                        break;
                    case Outcome::kKilled:
                        next.push_back(state);
                        if (applies) next.push_back(applied);
                        break;
                }
            }
            states = std::move(next);
        }
        out.insert(out.end(), states.begin(), states.end());
    }
    return out;
}

std::string Describe(const Rows& rows) {
    if (rows.empty()) return "(empty)";
    std::string s = std::to_string(rows.size()) + " rows, 番号";
    int shown = 0;
    for (const auto& [key, row] : rows) {
        if (shown++ == 12) return s + " …";
        s += " " + std::to_string(key);
    }
    return s;
}

// A started jetsql, its output going to files.
struct Process {
    pid_t pid = -1;
    std::string out, err;
};

Process Start(const std::vector<std::string>& args, const std::string& out,
              const std::string& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Process p{-1, out, err};
    if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

int WaitFor(const Process& p) {
    int status = 0;
    while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

std::vector<std::string> Jetsql(const std::string& data_dir, const std::string& sql) {
    return {kJetsql, "-c", "Data Source=" + data_dir + ";Extended Properties=\"Paradox 5.x;\"",
            sql};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct LaneResult {
    int rounds = 0, kills_landed = 0, done = 0, in_use = 0, duplicates = 0;
    std::string failure;  // empty while every round held
};

// One table written by two PCs, round after round.
class Lane {
  public:
    // other_host: a command prefix running the second PC's processes under another host name,
    // or empty for two mounts of one host.
    Lane(int index, const std::string& a, const std::string& b, const std::string& server,
         const std::string& scratch, const Rows& jet_rows, const std::string& other_host)
        : name_("lane" + std::to_string(index)),
          data_{a + "/" + name_ + "/Data", b + "/" + name_ + "/Data"},
          mdb_{a + "/DB_MDB/ForExport.mdb", b + "/DB_MDB/ForExport.mdb"},
          server_table_(server + "/" + name_ + "/Data/ParaTest.DB"),
          scratch_(scratch + "/" + name_),
          jet_rows_(jet_rows),
          other_host_(other_host),
          random_(1000 + index),
          next_key_(100'000 * (index + 1)) {}

    LaneResult Run(int rounds) {
        LaneResult r;
        std::string error;
        mkdir(scratch_.c_str(), 0755);
        if (!Setup(&error)) {
            r.failure = name_ + ": " + error;
            return r;
        }
        for (r.rounds = 0; r.rounds < rounds; ++r.rounds) {
            if (!Round(r, &error)) {
                r.failure = name_ + ", round " + std::to_string(r.rounds + 1) + ": " + error;
                break;
            }
        }
        return r;
    }

  private:
    bool Setup(std::string* error) {
        const std::string folder = data_[0].substr(0, data_[0].size() - 5);
        mkdir(folder.c_str(), 0777);
        mkdir(data_[0].c_str(), 0777);
        Process p =
            Start(Jetsql(data_[0], ReadFile(kCreate)), scratch_ + "/out", scratch_ + "/err");
        const int status = WaitFor(p);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *error = "ParaTest cannot be made on the share: " + ReadFile(p.err);
            return false;
        }
        return true;
    }

    Statement Pick() {
        Statement s;
        const int dice = std::uniform_int_distribution<int>(0, 99)(random_);
        if (dice < 12) {
            s.kind = Statement::kDelete;
            s.sql = "DELETE FROM ParaTest";
        } else if (dice < 27) {
            s.kind = Statement::kCopy;
            s.rows = jet_rows_;
            s.sql =
                "INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) SELECT 番号, 食品群, "
                "食品名, キロカロリ FROM 食品カロリ表 IN '@MDB@'";
        } else {
            s.kind = Statement::kInsertValues;
            s.sql = "INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) VALUES ";
            const int n = std::uniform_int_distribution<int>(1, 40)(random_);
            for (int i = 0; i < n; ++i) {
                const long key = next_key_++;
                Row row{"群" + std::to_string(key % 7), "品" + std::to_string(key),
                        double(key % 900)};
                s.rows.emplace(key, row);
                s.sql += (i ? ", (" : "(") + std::to_string(key) + ", '" + row.group + "', '" +
                         row.name + "', " + std::to_string(key % 900) + ")";
            }
        }
        return s;
    }

    bool Round(LaneResult& r, std::string* error) {
        Statement s[2] = {Pick(), Pick()};
        Process p[2];
        const auto start = std::chrono::steady_clock::now();
        for (int w = 0; w < 2; ++w) {
            const std::string tag = scratch_ + "/w" + std::to_string(w);
            p[w] = Start(OnPc(w, Jetsql(data_[w], Replace(s[w].sql, "@MDB@", mdb_[w]))),
                         tag + ".out", tag + ".err");
            if (p[w].pid < 0) {
                *error = "jetsql cannot be started";
                return false;
            }
        }
        // In most rounds one of the two dies at a random moment of the time a statement takes.
        if (std::uniform_int_distribution<int>(0, 99)(random_) < 70) {
            const int victim = std::uniform_int_distribution<int>(0, 1)(random_);
            const double mean = timed_ ? total_ms_ / timed_ : 20.0;
            const double delay = std::uniform_real_distribution<double>(0, mean)(random_);
            std::this_thread::sleep_for(std::chrono::microseconds(long(delay * 1000)));
            kill(p[victim].pid, SIGKILL);
        }
        Outcome o[2];
        for (int w = 0; w < 2; ++w) {
            const int status = WaitFor(p[w]);
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
                o[w] = Outcome::kKilled;
                ++r.kills_landed;
                continue;
            }
            const std::string err = ReadFile(p[w].err);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                o[w] = Outcome::kDone;
                ++r.done;
                total_ms_ += std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
                ++timed_;
            } else if (err.find("使用中") != std::string::npos) {
                o[w] = Outcome::kInUse;
                ++r.in_use;
            } else if (err.find("重複") != std::string::npos) {
                o[w] = Outcome::kDuplicate;
                ++r.duplicates;
            } else {
                *error = std::string("the writer through mount ") + "AB"[w] +
                         " failed with neither success nor 'in use': " + err;
                return false;
            }
        }
        // The table is read through the PC whose writer died, if one did: another host cannot
        // know that a writer of this one has died, this host can.
        const int reader = o[0] == Outcome::kKilled   ? 0
                           : o[1] == Outcome::kKilled ? 1
                                                      : r.rounds % 2;
        return Check(s, o, reader, error);
    }

    std::vector<std::string> OnPc(int pc, std::vector<std::string> args) const {
        if (pc == 1 && !other_host_.empty()) args.insert(args.begin(), other_host_);
        return args;
    }

    bool Check(const Statement (&s)[2], const Outcome (&o)[2], int reader, std::string* error) {
        const std::string tag = scratch_ + "/check";
        Process p = Start(OnPc(reader, Jetsql(data_[reader], "SELECT * FROM ParaTest")),
                          tag + ".out", tag + ".err");
        const int status = WaitFor(p);
        const std::string outcomes =
            std::string(" (writers: A ") + OutcomeName(o[0]) + ", B " + OutcomeName(o[1]) + ")";
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *error = std::string("ParaTest cannot be read through mount ") + "AB"[reader] +
                     outcomes + ": " + ReadFile(p.err);
            return false;
        }
        std::optional<Rows> read = ParseRows(ReadFile(p.out), error);
        if (!read) {
            *error = "jetsql reads " + *error + outcomes;
            return false;
        }
        PxTable px = ReadTableWithPxlib(server_table_);
        if (!px.error.empty()) {
            *error = "pxlib: " + px.error + outcomes;
            return false;
        }
        Rows oracle;
        for (const auto& cells : px.rows) {
            if (cells.size() != 4 || !cells[0] || !cells[3]) {
                *error = "pxlib reads a row with blank fields" + outcomes;
                return false;
            }
            const long key = std::stol(*cells[0]);
            if (!oracle
                     .emplace(key, Row{cells[1].value_or(""), cells[2].value_or(""),
                                       std::stod(*cells[3])})
                     .second) {
                *error = "pxlib reads 番号 " + *cells[0] + " twice" + outcomes;
                return false;
            }
        }
        if (oracle != *read) {
            *error = "pxlib reads " + Describe(oracle) + ", jetsql " + Describe(*read) + outcomes;
            return false;
        }
        std::vector<Rows> possible = PossibleTables(model_, s, o);
        if (std::find(possible.begin(), possible.end(), *read) == possible.end()) {
            *error = "ParaTest holds " + Describe(*read) +
                     ", which no order of the statements gives" + outcomes +
                     "; before the round: " + Describe(model_);
            return false;
        }
        model_ = std::move(*read);
        return true;
    }

    const std::string name_;
    const std::string data_[2], mdb_[2];
    const std::string server_table_, scratch_;
    const Rows& jet_rows_;
    const std::string other_host_;
    std::mt19937 random_;
    long next_key_;
    Rows model_;
    double total_ms_ = 0;
    int timed_ = 0;
};

// Runs `lanes` lanes of SHARE_WRITER_ROUNDS rounds in all (default 1,000), each lane its own
// table on the share, and reports the failures and what the rounds did.
void RunLanes(int lanes, bool other_host) {
    const char* a = std::getenv("SHARE_A");
    const char* b = std::getenv("SHARE_B");
    const char* server = std::getenv("SHARE_SERVER");
    const char* other = std::getenv("SHARE_OTHER_HOST");
    if (!a || !b || !server || !other) GTEST_SKIP() << "not inside tests/share/testbed.sh";
    const char* rounds_text = std::getenv("SHARE_WRITER_ROUNDS");
    const int rounds = rounds_text ? std::atoi(rounds_text) : 1000;

    char scratch_template[] = "/tmp/two-writers.XXXXXX";
    ASSERT_NE(mkdtemp(scratch_template), nullptr);
    const std::string scratch = scratch_template;
    const std::string share_a = std::string(a) + (other_host ? "/two-hosts" : "/one-host");
    const std::string share_b = std::string(b) + (other_host ? "/two-hosts" : "/one-host");
    const std::string on_server = std::string(server) + (other_host ? "/two-hosts" : "/one-host");
    mkdir(share_a.c_str(), 0777);

    // The Jet file on the share, read by both PCs; its rows are what a copy adds.
    std::string jet_folder = share_a + "/DB_MDB";
    mkdir(jet_folder.c_str(), 0777);
    Process make = Start({kMkmdb, jet_folder + "/ForExport.mdb", "食品カロリ表=" + kSampleCsv},
                         scratch + "/mkmdb.out", scratch + "/mkmdb.err");
    ASSERT_EQ(WaitFor(make), 0) << ReadFile(scratch + "/mkmdb.err");
    std::string error;
    std::optional<Rows> jet_rows = ParseRows(ReadFile(kSampleCsv), &error);
    ASSERT_TRUE(jet_rows) << error;

    std::vector<LaneResult> results(lanes);
    std::vector<std::thread> threads;
    for (int i = 0; i < lanes; ++i) {
        threads.emplace_back([&, i] {
            Lane lane(i, share_a, share_b, on_server, scratch, *jet_rows, other_host ? other : "");
            results[i] = lane.Run((rounds + lanes - 1) / lanes);
        });
    }
    for (std::thread& t : threads) t.join();
    std::filesystem::remove_all(scratch);

    LaneResult all;
    for (const LaneResult& r : results) {
        if (!r.failure.empty()) ADD_FAILURE() << r.failure;
        all.rounds += r.rounds;
        all.kills_landed += r.kills_landed;
        all.done += r.done;
        all.in_use += r.in_use;
        all.duplicates += r.duplicates;
    }
    std::printf(
        "%d rounds: %d statements done, %d killed, %d refused as in use, %d refused for a "
        "duplicate key\n",
        all.rounds, all.done, all.kills_landed, all.in_use, all.duplicates);
    EXPECT_GE(all.rounds, rounds);
}

// Two mounts on one machine: a writer killed through either is this host's, and whoever comes
// next clears what it left.
TEST(TwoWriters, OneHostNoRowLostOrDoubledWhenEitherIsKilled) { RunLanes(4, false); }

// The second PC another host: what a killed writer left is cleared by its own PC; meanwhile the
// other PC may only be refused, with a message that the table is in use. Eight lanes, since
// such a refusal comes after the writer's wait.
TEST(TwoWriters, TwoHostsNoRowLostOrDoubledWhenEitherIsKilled) { RunLanes(8, true); }

}  // namespace
