// One test file of the Cedar integration-test format: the policies, the
// entities and requests with their expected decision, reasons and errors.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace cedar_conformance {

struct Outcome {
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::vector<std::string> mismatches;  // one line each
};

// Runs every request of the test `file`; the paths it names are resolved
// against `root`. A test whose policies or entities cannot be loaded fails
// all its requests.
[[nodiscard]] Outcome run_test_file(const std::filesystem::path& file, const std::filesystem::path& root);

}  // namespace cedar_conformance
