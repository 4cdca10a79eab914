// SPDX-License-Identifier: GPL-3.0-or-later
// Every source file in the repository names the project's licence in its first line (after a
// "#!" line in scripts), so a file added later cannot leave it out unnoticed.

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/install_fixture.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kLicenceLine = "SPDX-License-Identifier: GPL-3.0-or-later";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line of a source file, or the second after a "#!" line.
std::string licenceLineOf(const fs::path& file) {
    const std::vector<std::string> head = lines(readFile(file).substr(0, 512));
    if (head.empty()) return "";
    if (head[0].rfind("#!", 0) == 0) return head.size() > 1 ? head[1] : "";
    return head[0];
}

bool isSource(const std::string& path) {
    const fs::path file(path);
    const std::string extension = file.extension().string();
    if (extension == ".cpp" || extension == ".h" || extension == ".inc" || extension == ".cmake" ||
        extension == ".sh" || file.filename() == "CMakeLists.txt")
        return true;
    return readFile(path).rfind("#!", 0) == 0;  // scripts without an extension
}

TEST(SourceFiles, EveryTrackedOneStatesTheLicence) {
    int exitCode = -1;
    const std::string tracked = shellOutput(
        std::string("git -C '") + TAVORINE_SOURCE_DIR + "' ls-files 2>/dev/null", &exitCode);
    if (exitCode != 0) GTEST_SKIP() << "not a git checkout";
    int sources = 0;
    for (const std::string& relative : lines(tracked)) {
        const fs::path file = fs::path(TAVORINE_SOURCE_DIR) / relative;
        if (!fs::is_regular_file(file) || !isSource(file.string())) continue;
        ++sources;
        const std::string first = licenceLineOf(file);
        const std::string comment = first.rfind("#", 0) == 0 ? "# " : "// ";
        EXPECT_EQ(first, comment + kLicenceLine) << relative;
    }
    EXPECT_GT(sources, 100);
}

}  // namespace
