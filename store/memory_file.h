// One settings file held in memory, so the settings store's own reads and writes can build
// a new copy that is put on disk in one step, or not at all.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/files.h"

namespace store {

class MemoryFile : public platform::FileSystem {
public:
    MemoryFile(const std::string& path, const std::string& content);
    const std::string& Content() const;

    std::string ReadAll(const std::string& path) override;
    void WriteAll(const std::string& path, const std::string& content) override;
    void AppendText(const std::string& path, const std::string& text) override;
    std::uint32_t GetAttributes(const std::string& path) override;
    bool SetAttributes(const std::string& path, std::uint32_t attributes) override;
    int CopyOver(const std::string& source, const std::string& target) override;
    bool Delete(const std::string& path) override;

private:
    std::string path_;
    std::map<std::string, std::string> files_;
};

}  // namespace store
