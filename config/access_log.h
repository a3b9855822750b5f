// The per-profile access log: the line the lock screen's attempts append, and the "LogFile"
// page that shows and clears it. Portable: the window forwards its events here.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/system_time.h"
#include "platform/text.h"
#include "service/protocol.h"

namespace config {

// MessageBoxA flags and results, for the message box function.
constexpr unsigned kErrorBox = 0x10;    // MB_OK | MB_ICONERROR
constexpr unsigned kConfirmBox = 0x21;  // MB_OKCANCEL | MB_ICONQUESTION
constexpr int kIdOk = 1;

// "dd/mm/yyyy hh:nn:ss" with these separators in place of "/" and ":".
std::string LogTimeStamp(const platform::SystemTime& local, char dateSeparator, char timeSeparator);

// The time stamp, a blank, the text and CR LF.
std::string LogLine(const platform::SystemTime& local, char dateSeparator, char timeSeparator, const std::string& text);

// The lines of a text as a multi-line edit takes them: a line ends at CR LF, a lone CR or a lone LF.
std::vector<std::string> SplitLines(const std::string& text);

struct AccessLogEnvironment {
    std::string logFileName;  // the settings' directory + the current profile + ".log"
    std::string logProfile;   // the current profile, whose log this is
    // Where the Vardex service writes the logs: lines and clears go to it, the file is only
    // read here. None: the log writes the file itself.
    service::SettingsSender sendToService;
    std::string applicationTitle = "Vardex";
    std::reference_wrapper<platform::FileSystem> files = platform::SystemFiles();
    // Read at each line, so a change of the regional settings counts at once.
    std::function<platform::SystemTime()> now = platform::LocalTimeNow;
    std::function<char()> dateSeparator = platform::LocaleDateSeparator;
    std::function<char()> timeSeparator = platform::LocaleTimeSeparator;
    // Application-modal, MessageBoxA's result.
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)> messageBox;
    // Replaces logEdit_'s lines, redrawing suspended meanwhile; none empties it.
    std::function<void(const std::vector<std::string>& lines)> showLogLines;
};

class AccessLog {
public:
    // Reads the record's logFile (logCheck_) at each line: it counts before it is applied.
    AccessLog(const Settings& record, AccessLogEnvironment environment);

    // Appends one line while logging is on. Returns normally in every case: a failed write
    // is shown in a message box and the line is lost.
    void WriteLogLine(const std::string& text);
    // The tab control's change: the log read afresh on entering its page, emptied otherwise.
    void PageShown(bool logFilePageShown);
    // "Clear": after confirmation, empties the log field and deletes the log file.
    void ClearLog();

private:
    void ShowError(const std::exception& e);
    void ShowLines(const std::vector<std::string>& lines);

    const Settings& record_;
    AccessLogEnvironment env_;
};

}  // namespace config
