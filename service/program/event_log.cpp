/*
 * Hands records to the Windows event log and puts Win32 error codes into words for them. A
 * problem's text is made into a record first and then goes through WriteEvent like any other. The
 * source is opened anew for each record, so nothing is kept between calls, and a record that
 * cannot be written is dropped without word to the caller.
 */
#include "service/program/event_log.h"

#include <windows.h>

#include <sddl.h>

#include <memory>

#include <vector>

#include "common/names.h"
#include "platform/win32/handles.h"
#include "platform/win32/registry_win32.h"
#include "platform/win32/shell_win32.h"
#include "platform/win32/wide_text.h"

namespace service {

namespace {

WORD WindowsType(EventType type)
{
    switch (type) {
    case EventType::Error: return EVENTLOG_ERROR_TYPE;
    case EventType::Warning: return EVENTLOG_WARNING_TYPE;
    case EventType::Information: return EVENTLOG_INFORMATION_TYPE;
    }
    // Reached only by a value that is none of the three cases; it is logged as an error.
    return EVENTLOG_ERROR_TYPE;
}

}  // namespace

void WriteEvent(const EventRecord& record)
{
    const platform::OwnedEventSource source(RegisterEventSourceW(nullptr, platform::Wide(names::kEventSource).c_str()));
    if (!source)
        return;
    PSID converted = nullptr;
    // converted stays null for an empty SID or one that does not convert; the event is then
    // written without a user.
    if (!record.sid.empty())
        ConvertStringSidToSidW(platform::Wide(record.sid).c_str(), &converted);
    const platform::OwnedLocal sid(converted);
    std::vector<std::wstring> wide;
    for (const std::string& text : record.strings)
        wide.push_back(platform::Wide(text));
    // Pointers are taken only once wide is full: a growing vector moves its strings, and a short
    // string's characters move with it.
    std::vector<const wchar_t*> strings;
    for (const std::wstring& text : wide)
        strings.push_back(text.c_str());
    constexpr WORD kNoCategory = 0;
    ReportEventW(source.Get(), WindowsType(record.type), kNoCategory, static_cast<DWORD>(record.id), converted,
                 static_cast<WORD>(strings.size()), 0, strings.data(), nullptr);
}

void RecordProblem(EventType type, const std::string& text) { WriteEvent(ProblemRecord(type, text)); }

bool RegisterThisProgramsMessages()
{
    const std::unique_ptr<platform::Registry> registry = platform::NewSystemRegistry();
    return RegisterEventMessages(*registry, platform::ProgramFileName());
}

std::string ErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the call stores the address of its own buffer in text, hence the cast.
    // No arguments are passed, so inserts such as %1 must be left alone.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const platform::OwnedLocal held(text);
    std::string words = text ? platform::Narrow(std::wstring(text, length)) : std::string();
    // The system's texts end in a full stop and a line break; the event's sentence has its own.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    // On an English system code 5 gives 19 characters, "Access is denied." and a line break, cut
    // to 16.
    return words.empty() ? "error " + std::to_string(code) : words;
}

}  // namespace service
