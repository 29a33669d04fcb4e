// cedar-conformance [--root DIR] FILE...
//
// Runs Cedar integration tests and prints one line per request whose
// decision, reasons or errors differ from the expectation, then
// "N passed, M failed". Exit status 0 only when nothing failed.
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "conformance_case.hpp"

int main(int argc, char** argv) {
    std::filesystem::path root = ".";
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--root") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "usage: cedar-conformance [--root DIR] FILE...\n");
                return 2;
            }
            root = argv[++i];
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: cedar-conformance [--root DIR] FILE...\n");
        return 2;
    }
    std::size_t passed = 0, failed = 0;
    for (const auto& file : files) {
        auto outcome = cedar_conformance::run_test_file(file, root);
        passed += outcome.passed;
        failed += outcome.failed;
        for (const auto& line : outcome.mismatches) std::printf("%s\n", line.c_str());
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
