/*
 * Keeps the last settings text that could be read and answers each section's working hours from
 * it. Refresh drops the parsed answers only when the text has changed; Of parses a section once
 * and then serves it from the map. Neither takes a lock, so calls from several threads must be
 * serialised by the caller.
 */
#include "service/session_hours.h"

#include <utility>

#include "store/convert.h"
#include "store/memory_file.h"
#include "store/settings_file.h"

namespace service {
namespace {

// The separator the file was written with is the user's, unknown to the service; the reading
// falls back to the other one.
constexpr char kSeparator = '.';

}  // namespace

HoursBook::HoursBook(platform::FileSystem& files, std::string fileName) : files_(files), fileName_(std::move(fileName))
{
}

bool HoursBook::Refresh()
{
    std::string text;
    try {
        text = files_.ReadAll(fileName_);
    } catch (const platform::FileError&) {
        return false;
    }
    if (text != text_) {
        text_ = std::move(text);
        read_.clear();
    }
    return true;
}

config::WorkingHours HoursBook::Of(const std::string& section)
{
    const auto found = read_.find(section);
    if (found != read_.end())
        return found->second;
    config::WorkingHours hours;
    if (!text_.empty()) {
        store::MemoryFile held(fileName_, text_);
        store::SettingsFile file(fileName_, store::Scrambling::Scrambled, held);
        try {
            hours = config::ReadWorkingHours(file, section, kSeparator);
        } catch (const store::ConversionError&) {
            hours = {};
        } catch (const platform::FileError&) {
            hours = {};
        }
    }
    // Default hours from a failed reading are kept too, so a bad section is not parsed again until
    // the text changes.
    read_[section] = hours;
    return hours;
}

}  // namespace service
