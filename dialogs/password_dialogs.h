// The password dialogs, built in code and shown modally, and the font
// measurement their layout rests on.
#pragma once

#include <functional>
#include <string>

#include "dialogs/dialog_units.h"
#include "platform/win32/ui/graphics.h"

namespace dialogs {

// The base of a dialog laid out in the font selected into dc: the 52 letters measured in one
// GetTextExtentPointA call, the width divided by 52 (truncated), the height as measured.
DialogBase AverageCharWidth(const ui::Dc& dc);

// One masked field that starts with value. True only when OK closed the dialog and the user
// changed the field; value then holds its text. Otherwise value stays as it was.
bool PasswordPrompt(const std::string& caption, const std::string& prompt, std::string& value, char maskChar);

// Two masked fields. True only when OK closed the dialog and the user changed at least one
// field; both values then hold their fields' texts. Otherwise both stay as they were.
bool NewPasswordPrompt(const std::string& caption, const std::string& prompt1, const std::string& prompt2,
                       std::string& value1, std::string& value2, char maskChar);

// Asks for a password and verifies it against expected, a stored password: a salted hash, or
// the plain text of an older settings file compared byte for byte. A wrong one is answered
// with "Incorrect Password" in an error box. While one call's prompt is open, another call
// returns false at once. verified, when given, is called with the typed text once it matched
// (to upgrade an older stored form).
bool CheckPassword(const std::string& caption, const std::string& prompt, const std::string& expected,
                   const std::function<void(const std::string& typed)>& verified = {});

// A check made elsewhere (the Vardex service's): empty when the typed password is right, else
// the error box's text.
using PasswordJudge = std::function<std::string(const std::string& typed)>;

// As above, with the judge deciding: its refusal is the error box's text.
bool CheckPassword(const std::string& caption, const std::string& prompt, const PasswordJudge& judge);

}  // namespace dialogs
