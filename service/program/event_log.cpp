#include "service/program/event_log.h"

#include <windows.h>

#include "common/names.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide_text.h"

namespace service {

void RecordEvent(EventKind kind, const std::string& text)
{
    const platform::OwnedEventSource source(RegisterEventSourceW(nullptr, platform::Wide(names::kServiceName).c_str()));
    if (!source)
        return;
    const WORD type = kind == EventKind::Error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE;
    const std::wstring wide = platform::Wide(text);
    const wchar_t* strings[] = {wide.c_str()};
    ReportEventW(source.Get(), type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

std::string ErrorText(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const platform::OwnedLocal held(text);
    std::string words = text ? platform::Narrow(std::wstring(text, length)) : std::string();
    // The system's texts end in a full stop and a line break; the event's sentence has its own.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(code) : words;
}

}  // namespace service
