// alternate: times commands against each other on a shared machine. Each round runs every
// command once, in turn, so that a burst of other work slows all of them alike; the figures are
// the median (and the best) of the rounds and, for each command after the first, the median of
// its per-round ratio to the first one (the baseline). Wall time is measured around fork and
// wait, so a program's start-up counts; peak memory is the child's maximum resident size.
//
//   alternate [--rounds N] --run NAME [--setup SHELL] PROGRAM ARGS... --run NAME ...
//
// --setup runs a shell command, untimed, before every run of that command (to remove a file,
// say). Prints one line per command and one per ratio, as key=value fields for scripts:
//   run NAME median=S best=S worst=S peak_kib=K
//   ratio NAME/BASE median=R low=R high=R
// A command that fails ends the whole measurement with its exit status and its error output.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Command {
    std::string name;
    std::string setup;
    std::vector<std::string> argv;
    std::vector<double> seconds;
    long peak_kib = 0;
};

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: alternate [--rounds N] --run NAME [--setup SHELL] PROGRAM ARGS... ...\n");
    std::exit(2);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs the command once with its standard output thrown away and its error output kept in
// `errors` (shown if it fails); the wall seconds, or exits.
double RunOnce(Command& c, std::FILE* errors) {
    if (!c.setup.empty() && std::system(c.setup.c_str()) != 0) {
        std::fprintf(stderr, "alternate: setup of %s failed: %s\n", c.name.c_str(),
                     c.setup.c_str());
        std::exit(1);
    }
    std::vector<char*> args;
    for (std::string& a : c.argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::fflush(nullptr);
    const int err_fd = fileno(errors);
    if (ftruncate(err_fd, 0) != 0 || lseek(err_fd, 0, SEEK_SET) != 0) {
        std::perror("alternate: error file");
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("alternate: fork");
        std::exit(1);
    }
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr || dup2(err_fd, 2) < 0) _exit(127);
        execvp(args[0], args.data());
        std::fprintf(stderr, "alternate: cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("alternate: wait");
        std::exit(1);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "alternate: %s failed (%s %d):\n", c.name.c_str(),
                     WIFEXITED(status) ? "exit status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        char buf[4096];
        std::rewind(errors);
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, errors)) > 0;)
            std::fwrite(buf, 1, n, stderr);
        std::exit(1);
    }
    c.peak_kib = std::max(c.peak_kib, usage.ru_maxrss);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    std::vector<Command> commands;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--rounds" && commands.empty() && k + 1 < argc) {
            rounds = std::atoi(argv[++k]);
        } else if (a == "--run" && k + 1 < argc) {
            commands.push_back(Command{argv[++k], {}, {}, {}, 0});
            if (k + 2 < argc && std::string(argv[k + 1]) == "--setup") {
                commands.back().setup = argv[k + 2];
                k += 2;
            }
        } else if (!commands.empty()) {
            commands.back().argv.push_back(a);
        } else {
            Usage();
        }
    }
    if (rounds < 1 || commands.empty()) Usage();
    for (const Command& c : commands) {
        if (c.argv.empty()) Usage();
    }
    std::FILE* errors = std::tmpfile();
    if (errors == nullptr) {
        std::perror("alternate: tmpfile");
        return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        for (Command& c : commands) c.seconds.push_back(RunOnce(c, errors));
    }
    for (const Command& c : commands) {
        std::printf("run %s median=%.4f best=%.4f worst=%.4f peak_kib=%ld\n", c.name.c_str(),
                    Median(c.seconds), *std::min_element(c.seconds.begin(), c.seconds.end()),
                    *std::max_element(c.seconds.begin(), c.seconds.end()), c.peak_kib);
    }
    const Command& base = commands.front();
    for (std::size_t i = 1; i < commands.size(); ++i) {
        std::vector<double> ratios;
        for (int r = 0; r < rounds; ++r) {
            ratios.push_back(commands[i].seconds[r] / std::max(base.seconds[r], 1e-6));
        }
        std::printf("ratio %s/%s median=%.3f low=%.3f high=%.3f\n", commands[i].name.c_str(),
                    base.name.c_str(), Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }
    return 0;
}
