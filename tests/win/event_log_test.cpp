// The service's event records as Windows reads them: every id's text from the message table
// VardexService.exe carries, with the record's strings in place, and the event source's key the
// service writes at its start. Wine keeps no log; the writer's calls are seen in Wine's trace
// (event_trace.sh with event_probe).
#include "service/program/event_log.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/shell_win32.h"
#include "platform/win32/wide_text.h"

namespace {

// The build's Linux path as Wine's drive Z: sees it.
std::wstring ServicePath()
{
    std::string path = VARDEX_SERVICE_PATH;
    std::replace(path.begin(), path.end(), '/', '\\');
    return platform::Wide("Z:" + path);
}

// Distinct strings for each place, none of them a word of any message.
std::vector<std::wstring> StringsFor(const service::EventDefinition& definition)
{
    std::vector<std::wstring> strings;
    for (unsigned i = 1; i <= definition.strings; ++i)
        strings.push_back(L"<string " + std::to_wstring(i) + L" of " +
                          std::to_wstring(static_cast<unsigned>(definition.id)) + L">");
    return strings;
}

TEST(EventMessages, EveryIdReadsBackFromTheServiceWithItsStringsInPlace)
{
    const HMODULE service = LoadLibraryExW(ServicePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(service, nullptr) << GetLastError();
    for (const service::EventDefinition& definition : service::EventDefinitions()) {
        const unsigned id = static_cast<unsigned>(definition.id);
        SCOPED_TRACE("id " + std::to_string(id));
        const std::vector<std::wstring> strings = StringsFor(definition);
        std::vector<DWORD_PTR> arguments;
        for (const std::wstring& text : strings)
            arguments.push_back(reinterpret_cast<DWORD_PTR>(text.c_str()));
        wchar_t text[1024] = {};
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, service, id, 0, text,
                           static_cast<DWORD>(std::size(text)), reinterpret_cast<va_list*>(arguments.data()));
        ASSERT_GT(length, 0u) << GetLastError();
        const std::wstring message(text, length);
        for (const std::wstring& inserted : strings)
            EXPECT_NE(message.find(inserted), std::wstring::npos) << platform::Narrow(message);
        // Nothing left unreplaced: every place the message has, the record fills.
        EXPECT_EQ(message.find(L'%'), std::wstring::npos) << platform::Narrow(message);
    }
    // An id the table does not have is not found: the texts above came from it.
    wchar_t text[64] = {};
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS, service, 999, 0, text,
                             static_cast<DWORD>(std::size(text)), nullptr),
              0u);
    FreeLibrary(service);
}

TEST(EventSource, TheServiceNamesItselfAsTheFileOfItsMessages)
{
    const std::wstring key = platform::Wide(service::kEventSourceKey);
    HKEY before = nullptr;
    const bool existed = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &before) == ERROR_SUCCESS;
    if (existed)
        RegCloseKey(before);

    ASSERT_TRUE(service::RegisterThisProgramsMessages());
    wchar_t file[MAX_PATH] = {};
    DWORD size = sizeof file;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"EventMessageFile", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                           nullptr, file, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(platform::Narrow(file), platform::ProgramFileName());
    DWORD types = 0;
    size = sizeof types;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"TypesSupported", RRF_RT_REG_DWORD, nullptr, &types,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(types, 7u);

    if (!existed)
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
}

}  // namespace
