/*
 * Stamps log texts with the local time, stores them, and fills or empties the log page. When
 * sendToService is set, new lines and clears go through it, while PageShown still reads the file
 * directly. Failures that arrive as exceptions in writing, reading or a service clear end in
 * ShowError and do not reach the caller. The settings record is held by reference, so it must
 * outlive the log, and a change to its logFile counts from the next line.
 */
#include "config/access_log.h"

#include <utility>

#include "store/file_text.h"

namespace config {
namespace {

// Pads with zeros on the left but never cuts: 7 in two digits gives "07", while 123 in two digits
// stays "123".
void AppendPadded(std::string& out, unsigned value, int digits)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    out += text;
}

}  // namespace

// 5 March 2024, 9:07:03 with '.' and ':' gives "05.03.2024 09:07:03".
std::string LogTimeStamp(const platform::SystemTime& local, char dateSeparator, char timeSeparator)
{
    std::string out;
    AppendPadded(out, local.day, 2);
    out += dateSeparator;
    AppendPadded(out, local.month, 2);
    out += dateSeparator;
    AppendPadded(out, local.year, 4);
    out += ' ';
    AppendPadded(out, local.hour, 2);
    out += timeSeparator;
    AppendPadded(out, local.minute, 2);
    out += timeSeparator;
    AppendPadded(out, local.second, 2);
    return out;
}

std::string LogLine(const platform::SystemTime& local, char dateSeparator, char timeSeparator, const std::string& text)
{
    return LogTimeStamp(local, dateSeparator, timeSeparator) + " " + text + "\r\n";
}

// Empty lines are kept, but a break at the very end adds none: "a\r\n\nb\n" gives "a", "" and "b".
// An empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        // Skips the LF of a CR LF pair, which would otherwise count as a second, empty line.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

AccessLog::AccessLog(const Settings& record, AccessLogEnvironment environment)
    : record_(record), env_(std::move(environment))
{
}

void AccessLog::WriteLogLine(const std::string& text)
{
    if (!record_.logFile)
        return;
    platform::FileSystem& files = env_.files;
    try {
        // Inside the try, so a clock or separator function that throws also ends in the message
        // box.
        const platform::SystemTime now = env_.now ? env_.now() : platform::SystemTime{};
        const char dateSeparator = env_.dateSeparator ? env_.dateSeparator() : '/';
        const char timeSeparator = env_.timeSeparator ? env_.timeSeparator() : ':';
        const std::string line = LogLine(now, dateSeparator, timeSeparator, text);
        if (env_.sendToService) {
            service::ThrowUnlessDone(
                env_.sendToService(service::FormatRequest({service::RequestKind::AppendLog, "", line})));
            return;
        }
        // A missing file is created empty first, so the append finds one.
        if (files.GetAttributes(env_.logFileName) == platform::kInvalidAttributes)
            files.WriteAll(env_.logFileName, "");
        files.AppendText(env_.logFileName, line);
    } catch (const std::exception& e) {
        // The lock screen goes on as after a successful write.
        ShowError(e);
    }
}

void AccessLog::PageShown(bool logFilePageShown)
{
    platform::FileSystem& files = env_.files;
    // A log not yet written is an empty page, not an error.
    if (!logFilePageShown || files.GetAttributes(env_.logFileName) == platform::kInvalidAttributes) {
        ShowLines({});
        return;
    }
    std::string content;
    try {
        content = files.ReadAll(env_.logFileName);
    } catch (const std::exception& e) {
        // Emptied before the box opens, so no lines of an earlier reading stand behind the error.
        ShowLines({});
        ShowError(e);
        return;
    }
    ShowLines(store::DecodeFileLines(SplitLines(content)));
}

void AccessLog::ClearLog()
{
    // Without a message box function nobody can confirm, so nothing is cleared.
    if (!env_.messageBox || env_.messageBox("Clear LogFile?", "Confirmation", kConfirmBox) != kIdOk)
        return;
    if (env_.sendToService) {
        // A log the service did not clear stays shown.
        try {
            service::ThrowUnlessDone(
                env_.sendToService(service::FormatRequest({service::RequestKind::ClearLog, env_.logProfile, ""})));
        } catch (const std::exception& e) {
            ShowError(e);
            return;
        }
        ShowLines({});
        return;
    }
    // The field is emptied whether or not the deletion works; if the file remains, the next
    // PageShown brings its lines back.
    ShowLines({});
    // A file that cannot be deleted stays as it was, without a word.
    env_.files.get().Delete(env_.logFileName);
}

void AccessLog::ShowError(const std::exception& e)
{
    // With no message box function the error is dropped and the caller goes on.
    if (env_.messageBox)
        env_.messageBox(e.what(), env_.applicationTitle, kErrorBox);
}

void AccessLog::ShowLines(const std::vector<std::string>& lines)
{
    if (env_.showLogLines)
        env_.showLogLines(lines);
}

}  // namespace config
