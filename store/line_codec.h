// How the settings file's bytes become logical lines and back: plain CR LF lines, or the
// scrambled form (hex pairs with a position addend, a one-byte XOR key and a digit shift,
// every line ended by '!'). Reading stops at the first byte 26 in both modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace store {

constexpr std::uint8_t kScrambleKey = 0xA7;

// Which of the two forms a file's lines take.
enum class Scrambling { Plain, Scrambled };

// Byte 26 (Ctrl-Z) marks the end of the readable text in both modes.
constexpr char kEndOfText = 26;

std::uint8_t ScrambleByte(std::uint8_t b);

std::vector<std::string> DecodeLines(const std::string& bytes, Scrambling form);
void AppendLine(std::string& out, const std::string& line, Scrambling form);

}  // namespace store
