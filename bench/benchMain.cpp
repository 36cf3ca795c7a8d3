// The main of every benchmark program: runs the benchmarks as Google Benchmark's own main does, and
// fails (exit status 1) when any benchmark reported an error with SkipWithError, so that a broken
// benchmark fails CI instead of printing a line nobody reads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Passes every run on to the reporter it derives from and remembers the ones that failed.
template <class Reporter>
class Checked : public Reporter {
public:
    using Reporter::Reporter;

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        for (const benchmark::BenchmarkReporter::Run& run : runs)
            if (run.error_occurred)
                m_failed.push_back(run.benchmark_name() + ": " + run.error_message);
        Reporter::ReportRuns(runs);
    }

    const std::vector<std::string>& failed() const { return m_failed; }

private:
    std::vector<std::string> m_failed;
};

// The value of --name=value among the arguments, or fallback; read before Initialize takes the
// flags out of argv (the library does not export its parsed flags).
std::string flag(int argc, char** argv, const char* name, const char* fallback)
{
    std::string prefix = std::string("--") + name + "=";
    std::string value = fallback;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
            value = argv[i] + prefix.size();
    return value;
}

// A yes/no flag: given bare, or with a value other than false, 0 or no.
bool boolFlag(int argc, char** argv, const char* name)
{
    std::string bare = std::string("--") + name;
    for (int i = 1; i < argc; ++i)
        if (bare == argv[i])
            return true;
    std::string value = flag(argc, argv, name, "false");
    return value != "false" && value != "0" && value != "no";
}

template <class Reporter>
int run(Reporter& reporter)
{
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failure : reporter.failed())
        std::fprintf(stderr, "benchmark failed: %s\n", failure.c_str());
    return reporter.failed().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string format = flag(argc, argv, "benchmark_format", "console");
    std::string color = flag(argc, argv, "benchmark_color", "auto");
    bool tabular = boolFlag(argc, argv, "benchmark_counters_tabular");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (format == "json") {
        Checked<benchmark::JSONReporter> reporter;
        return run(reporter);
    }
    if (format != "console") {
        std::fprintf(stderr, "%s: only the console and json formats are supported\n", argv[0]);
        return 1;
    }
    bool colored = color == "true" || color == "yes" || (color == "auto" && isatty(STDOUT_FILENO));
    int options = (colored ? benchmark::ConsoleReporter::OO_Color : 0) |
                  (tabular ? benchmark::ConsoleReporter::OO_Tabular : 0);
    Checked<benchmark::ConsoleReporter> reporter(
        static_cast<benchmark::ConsoleReporter::OutputOptions>(options));
    return run(reporter);
}
