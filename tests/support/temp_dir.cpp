/*
 * Makes a uniquely named directory under the system's temporary path, hands out paths inside it
 * and deletes it with its contents on destruction; two free helpers read and write whole files as
 * raw bytes.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/files.h"

namespace fs = std::filesystem;

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // create_directory also returns false, with no error set, when the name already exists, so a
    // clash simply moves on to the next counter value. Real errors take the same path until 100
    // tries are spent.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() / ("vardex-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    // Read-only and hidden files a test left behind must not block the removal.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
        platform::SystemFiles().SetAttributes(entry.path().string(), 0);
    fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields no characters, so the result is then an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}
