/*
 * Formats one trace line from a source position. The source_location overload reduces the
 * signature to a bare name, then calls the other, which shortens the path for both.
 */
#include "engine/error.h"

namespace vendrix::engine {

namespace {

std::string_view shortFile(std::string_view file) {
    for (std::string_view root : {"/src/", "/tests/", "/bench/"}) {
        // The last match wins and the leading slash goes: "/x/src/app/src/a.cpp" gives
        // "src/a.cpp".
        auto at = file.rfind(root);
        if (at != std::string_view::npos) return file.substr(at + 1);
    }
    return file;
}

// "void vendrix::engine::Foo::bar(int) const" -> "bar"; "<lambda()>" parts are skipped.
std::string bareFunction(std::string_view sig) {
    auto paren = sig.find('(');
    std::string_view head = sig.substr(0, paren);
    auto space = head.rfind(' ');
    if (space != std::string_view::npos) head = head.substr(space + 1);
    auto colons = head.rfind("::");
    if (colons != std::string_view::npos) head = head.substr(colons + 2);
    // "<lambda()>" was cut to "<lambda" at its parenthesis, so it gives "?".
    if (head.empty() || head.front() == '<') return "?";
    return std::string(head);
}

} // namespace

std::string traceLine(std::string_view file, int line, std::string_view function) {
    return std::string(shortFile(file)) + ":" + std::to_string(line) + ": in function '" +
           std::string(function) + "'";
}

std::string traceLine(const std::source_location& where) {
    return traceLine(where.file_name(), static_cast<int>(where.line()),
                     bareFunction(where.function_name()));
}

} // namespace vendrix::engine
