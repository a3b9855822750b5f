// How the lines of a file this program reads become its UTF-8 text. Files written before the
// program spoke UTF-8 hold the ANSI code page; a line is taken as UTF-8 when it is valid UTF-8
// and otherwise read in that code page, line by line, so a log that older lines began and newer
// lines continue reads whole. What the program writes is UTF-8 without a byte order mark.
#pragma once

#include <string>
#include <vector>

namespace store {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsUtf8(const std::string& text);

// One line as UTF-8: itself when valid, else read in the ANSI code page.
std::string DecodeLine(const std::string& line);

// A file's lines as UTF-8, a byte order mark at the start of the first line dropped.
std::vector<std::string> DecodeFileLines(std::vector<std::string> lines);

}  // namespace store
