/*
 * Turns the parser's byte position into a line and column by looking for newlines, and its message
 * into plain words by searching it for known phrases.
 */
#include "host/core/JsonErrorText.h"

#include <algorithm>
#include <utility>

namespace ostrana {

std::string ReadableJsonError(const std::string& text, size_t byte, const std::string& parserMessage)
{
    // The parser counts from 1 and points just past the offending character.
    size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
    // Counts the newlines before the character: for "{\n]" and byte 3, at is 2, one newline
    // precedes it, and the line is 2.
    size_t line =
        1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
    // Searching from at - 1 skips the character itself, which may be a newline. In the same
    // example lineStart is 1, so the column is 1.
    size_t lineStart = text.rfind('\n', at > 0 ? at - 1 : 0);
    size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    const std::pair<const char*, const char*> reasons[] = {
        {"unexpected end of input", "the file ends too early (it may have been cut short)"},
        {"expected '[', '{', or a literal", "a value is missing"},
        {"expected value", "a value is missing"},
        {"expected ',' or '}'", "a comma or a closing brace is missing"},
        {"expected ',' or ']'", "a comma or a closing bracket is missing"},
        {"expected ':'", "a colon is missing after a name"},
        {"expected string literal", "a name in quotes is missing"},
        {"invalid literal", "there is a word that is not a value (only true, false and null are)"},
        {"invalid string", "a text in quotes is broken (a control character or a bad escape)"},
        {"invalid number", "a number is written wrongly"},
        {"number overflow", "a number is too large"},
        {"end of input expected", "there is more after the end of the drawing"},
    };
    std::string reason = "the text is not valid JSON";
    // The first match wins, so order matters: a message about a premature end may also name what
    // was expected.
    for (const auto& [key, words] : reasons)
        if (parserMessage.find(key) != std::string::npos) {
            reason = words;
            break;
        }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
}

} // namespace ostrana
