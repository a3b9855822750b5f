#include "service/program/event_log.h"

#include <windows.h>

#include "common/names.h"
#include "platform/win32/handles.h"

namespace service {

void RecordEvent(EventKind kind, const std::string& text)
{
    const platform::OwnedEventSource source(RegisterEventSourceA(nullptr, names::kServiceName));
    if (!source)
        return;
    const WORD type = kind == EventKind::Error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE;
    const char* strings[] = {text.c_str()};
    ReportEventA(source.Get(), type, 0, 0, nullptr, 1, 0, strings, nullptr);
}

std::string ErrorText(unsigned long code)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    const platform::OwnedLocal held(text);
    std::string words(text ? text : "", text ? length : 0);
    // The system's texts end in a full stop and a line break; the event's sentence has its own.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(code) : words;
}

}  // namespace service
