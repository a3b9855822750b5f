/*
 * Turns the messages of both pipes into text and back; it opens no pipe itself. Session messages
 * are single lines, either key=value words or a fixed leading word with a value, while settings
 * requests and answers have a first line and then a body. Each Format function has a Parse partner
 * that must change with it, since the two run in different programs. The parsers return false on
 * malformed text and set the caller's result only on success, except ParseAnswer, which may clear
 * it first. ThrowUnlessDone then turns a parsed answer into exceptions for the client.
 */
#include "service/protocol.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

#include "common/names.h"

namespace service {

namespace {

// "key=value" words separated by blanks; false on a word without "=" or a repeated key.
bool ParseWords(const std::string& line, std::map<std::string, std::string>& words)
{
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        // The cut is at the first "=", so "grace=5000" gives "grace" and "5000". An empty value
        // passes here and is refused later by the check of that key's value.
        const auto equals = word.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        if (!words.emplace(word.substr(0, equals), word.substr(equals + 1)).second)
            return false;
    }
    return true;
}

bool ParseFlag(const std::string& text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

// Takes -1 and up. The -1 stands for no grace running in a start order; callers for which it makes
// no sense, ParseReport and ParseWait, refuse it themselves.
bool ParseMs(const std::string& text, std::int64_t& value)
{
    if (text.empty() || text.size() > 19)
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an older error
    // would otherwise spoil a good number. Nineteen nines pass the length check and are caught
    // here.
    errno = 0;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < -1)
        return false;
    value = parsed;
    return true;
}

// The one spelling of each verb, used both to write and to recognize a request.
const char* VerbOf(RequestKind kind)
{
    switch (kind) {
    case RequestKind::Save: return "SAVE";
    case RequestKind::AppendLog: return "LOG";
    case RequestKind::ClearLog: return "CLEAR";
    case RequestKind::Read: return "READ";
    case RequestKind::BootOptions: return "BOOT";
    case RequestKind::Status: return "STATUS";
    }
    return "";
}

const char kCheckWord[] = "check ";
const char kHexDigits[] = "0123456789abcdef";

// Lower case only, as FormatCheck writes it; "4A" is refused where "4a" is read.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "Profile", "Administrator" or how long: the answer's words.
const char kRightProfile[] = "right profile";
const char kRightAdministrator[] = "right admin";
const char kWrongWord[] = "wrong ";
const char kWaitWord[] = "wait ";

bool ParseWait(const std::string& text, std::uint64_t& value)
{
    std::int64_t parsed = 0;
    if (!ParseMs(text, parsed) || parsed < 0)
        return false;
    value = static_cast<std::uint64_t>(parsed);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed before.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// A final line end adds no empty line: "REFUSED\na\n" gives two lines. Empty lines in between are
// kept, and empty text gives none.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string SessionPipeName(unsigned long sessionId) { return names::kSessionPipePrefix + std::to_string(sessionId); }

// Grace is written as 0 while the hours are not out, whatever the field holds. Example: "locked=1
// hours=out grace=60000 exiting=0".
std::string FormatReport(const ClientReport& report)
{
    return std::string("locked=") + (report.locked ? "1" : "0") + " hours=" + (report.hoursOut ? "out" : "in") +
           " grace=" + std::to_string(report.hoursOut ? report.graceLeftMs : 0) +
           " exiting=" + (report.exiting ? "1" : "0");
}

bool ParseReport(const std::string& line, ClientReport& report)
{
    std::map<std::string, std::string> words;
    // With exactly four distinct keys, a misnamed one means an expected one is missing. Looking
    // that one up yields an empty string, which every check below refuses.
    if (!ParseWords(line, words) || words.size() != 4)
        return false;
    ClientReport parsed;
    const std::string& hours = words["hours"];
    if (hours != "in" && hours != "out")
        return false;
    parsed.hoursOut = hours == "out";
    if (!ParseFlag(words["locked"], parsed.locked) || !ParseFlag(words["exiting"], parsed.exiting) ||
        !ParseMs(words["grace"], parsed.graceLeftMs) || parsed.graceLeftMs < 0)
        return false;
    report = parsed;
    return true;
}

std::string FormatAlive() { return "alive"; }

bool ParseAlive(const std::string& line) { return line == FormatAlive(); }

std::string FormatCheck(const std::string& typed)
{
    std::string line = kCheckWord;
    for (const char c : typed) {
        // Through unsigned char, as a UTF-8 byte above 0x7F may be negative as a char and would
        // then index outside kHexDigits. "A" is 0x41 and becomes "41".
        const auto byte = static_cast<unsigned char>(c);
        line += kHexDigits[byte >> 4];
        line += kHexDigits[byte & 0xF];
    }
    return line;
}

bool ParseCheck(const std::string& line, std::string& typed)
{
    if (!StartsWith(line, kCheckWord))
        return false;
    const std::size_t start = std::char_traits<char>::length(kCheckWord);
    // An even count lets the loop read line[i + 1] without passing the end. No digits at all is
    // valid and means an empty password.
    if ((line.size() - start) % 2 != 0)
        return false;
    std::string parsed;
    for (std::size_t i = start; i < line.size(); i += 2) {
        const int high = HexValue(line[i]);
        const int low = HexValue(line[i + 1]);
        if (high < 0 || low < 0)
            return false;
        parsed += static_cast<char>(high * 16 + low);
    }
    typed = parsed;
    return true;
}

std::string FormatCheckAnswer(const CheckAnswer& answer)
{
    switch (answer.kind) {
    case CheckAnswer::Kind::Profile: return kRightProfile;
    case CheckAnswer::Kind::Administrator: return kRightAdministrator;
    case CheckAnswer::Kind::Wrong: return kWrongWord + std::to_string(answer.waitMs);
    case CheckAnswer::Kind::Waiting: break;
    }
    // Waiting leaves the switch and ends here, so the function returns a line for any kind.
    return kWaitWord + std::to_string(answer.waitMs);
}

std::string FormatTimeLeftQuery() { return "left?"; }

bool ParseTimeLeftQuery(const std::string& line) { return line == FormatTimeLeftQuery(); }

namespace {

const char kLeftWord[] = "left ";
const char kGrantWord[] = "grant ";

// Digits only, or "-1".
bool ParseCount(const std::string& text, std::int64_t& value)
{
    if (text == "-1") {
        value = -1;
        return true;
    }
    // Fifteen digits fit in 64 bits, so the conversion below cannot overflow and needs no errno
    // check.
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

// Any negative time becomes -1, the only negative number ParseCount accepts: -500 is sent as "left
// -1".
std::string FormatTimeLeft(std::int64_t ms) { return kLeftWord + std::to_string(ms < 0 ? -1 : ms); }

bool ParseTimeLeft(const std::string& line, std::int64_t& ms)
{
    return StartsWith(line, kLeftWord) && ParseCount(line.substr(std::char_traits<char>::length(kLeftWord)), ms);
}

std::string FormatGrant(int minutes) { return kGrantWord + std::to_string(minutes); }

// Accepts any whole number from 1 to 1440, not just the choices in kGrantMinutes. "grant 30" gives
// 30; "grant 0", "grant -1" and "grant 1441" are refused. The bound also keeps the cast to int
// exact.
bool ParseGrant(const std::string& line, int& minutes)
{
    std::int64_t value = 0;
    if (!StartsWith(line, kGrantWord) || !ParseCount(line.substr(std::char_traits<char>::length(kGrantWord)), value) ||
        value <= 0 || value > 1440)
        return false;
    minutes = static_cast<int>(value);
    return true;
}

// The two "right" answers must match the whole line, while "wrong " and "wait " are followed by
// milliseconds, so "wrong 5000" gives Wrong with waitMs 5000.
bool ParseCheckAnswer(const std::string& line, CheckAnswer& answer)
{
    CheckAnswer parsed;
    if (line == kRightProfile) {
        parsed.kind = CheckAnswer::Kind::Profile;
    } else if (line == kRightAdministrator) {
        parsed.kind = CheckAnswer::Kind::Administrator;
    } else if (StartsWith(line, kWrongWord)) {
        parsed.kind = CheckAnswer::Kind::Wrong;
        if (!ParseWait(line.substr(std::char_traits<char>::length(kWrongWord)), parsed.waitMs))
            return false;
    } else if (StartsWith(line, kWaitWord)) {
        parsed.kind = CheckAnswer::Kind::Waiting;
        // A wait of nothing is no reason not to check.
        if (!ParseWait(line.substr(std::char_traits<char>::length(kWaitWord)), parsed.waitMs) || parsed.waitMs == 0)
            return false;
    } else {
        return false;
    }
    answer = parsed;
    return true;
}

std::string FormatStartOrder(const StartOrder& order)
{
    return std::string("lock=") + (order.lockAtOnce ? "1" : "0") + " grace=" + std::to_string(order.graceLeftMs);
}

// Unlike ParseReport, this lets a grace of -1 through: "lock=0 grace=-1" is the default order.
bool ParseStartOrder(const std::string& line, StartOrder& order)
{
    std::map<std::string, std::string> words;
    if (!ParseWords(line, words) || words.size() != 2)
        return false;
    StartOrder parsed;
    if (!ParseFlag(words["lock"], parsed.lockAtOnce) || !ParseMs(words["grace"], parsed.graceLeftMs))
        return false;
    order = parsed;
    return true;
}

// The argument must hold no line feed, since the first one ends the header; the body may hold any
// number. The blank is written even when the argument is empty, because ParseRequest requires it.
std::string FormatRequest(const Request& request)
{
    return std::string(VerbOf(request.kind)) + " " + request.argument + "\n" + request.body;
}

bool ParseRequest(const std::string& text, Request& request)
{
    const std::size_t end = text.find('\n');
    const std::size_t space = text.find(' ');
    // The blank has to come before the first line end; one found only in the body does not
    // separate a verb from its argument.
    if (end == std::string::npos || space == std::string::npos || space > end)
        return false;
    const std::string verb = text.substr(0, space);
    // A new RequestKind must be added to this list as well as to VerbOf, or its requests are not
    // recognized.
    for (const RequestKind kind : {RequestKind::Save, RequestKind::AppendLog, RequestKind::ClearLog, RequestKind::Read,
                                   RequestKind::BootOptions, RequestKind::Status}) {
        if (verb == VerbOf(kind)) {
            request.kind = kind;
            // For "READ hashes\n" the blank is at 4 and the line end at 11, so six characters from
            // 5 on are taken: "hashes".
            request.argument = text.substr(space + 1, end - space - 1);
            request.body = text.substr(end + 1);
            return true;
        }
    }
    return false;
}

std::string FormatAnswer(const Answer& answer)
{
    switch (answer.kind) {
    case Answer::Kind::Done: return "DONE\n" + answer.body;
    case Answer::Kind::Failed: return "FAILED\n" + answer.error;
    case Answer::Kind::Refused: break;
    }
    std::string text = "REFUSED\n";
    // One item per line, so an item containing a line feed would arrive as two.
    for (const std::string& item : answer.refused)
        text += item + "\n";
    return text;
}

bool ParseAnswer(const std::string& text, Answer& answer)
{
    const std::vector<std::string> lines = LinesOf(text);
    if (lines.empty())
        return false;
    answer = {};
    if (lines[0] == "DONE") {
        answer.kind = Answer::Kind::Done;
        // Taken from the text and not from the split lines, so the body keeps its line ends. A
        // bare "DONE" without a line end gives an empty body.
        answer.body = text.substr(text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
    } else if (lines[0] == "REFUSED" && lines.size() > 1) {
        answer.kind = Answer::Kind::Refused;
        answer.refused.assign(lines.begin() + 1, lines.end());
    } else if (lines[0] == "FAILED") {
        answer.kind = Answer::Kind::Failed;
        answer.error = text.substr(text.find('\n') + 1);
    } else {
        return false;
    }
    return true;
}

// The message is built in a lambda because the base class needs it complete before refused_
// exists; the lambda therefore reads the parameter, not the member.
ChangesRefused::ChangesRefused(const std::vector<std::string>& refused)
    : std::runtime_error([&] {
          std::string text = "Only the administrator may change:";
          for (const std::string& item : refused)
              text += "\r\n" + item;
          return text + "\r\nNothing was saved.";
      }()),
      refused_(refused)
{
}

// ChangesRefused is itself a std::runtime_error, so a caller that treats refusals apart must catch
// it first.
void ThrowUnlessDone(const std::string& answerText)
{
    Answer answer;
    if (!ParseAnswer(answerText, answer))
        throw std::runtime_error("The Vardex service gave no answer.");
    if (answer.kind == Answer::Kind::Refused)
        throw ChangesRefused(answer.refused);
    if (answer.kind == Answer::Kind::Failed)
        throw std::runtime_error(answer.error);
}

}  // namespace service
