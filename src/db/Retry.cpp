/*
 * Judges a retry from the kind of failure and the first real word of the SQL; the text itself is
 * read only when the statement was lost under way.
 */
#include "db/Retry.h"

#include <strings.h>

#include <cctype>

namespace db {
namespace {

bool startsWithWord(std::string_view text, std::string_view word) {
    // Size is tested first because strncasecmp reads word.size() bytes and a view has no
    // terminator to stop it.
    if (text.size() < word.size() || strncasecmp(text.data(), word.data(), word.size()) != 0)
        return false;
    // The word must end here: "select(1)" matches, "SELECTED" and "SELECT_X" do not.
    return text.size() == word.size() ||
           !(std::isalnum(static_cast<unsigned char>(text[word.size()])) ||
             text[word.size()] == '_');
}

}  // namespace

bool changesData(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
        char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            auto end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(i, 2) == "/*") {
            auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    // Text of nothing but blanks and comments leaves rest empty, which counts as a change.
    std::string_view rest = sql.substr(i);
    return !(startsWithWord(rest, "SELECT") || startsWithWord(rest, "VALUES"));
}

bool mayRunAgain(Failure failure, std::string_view sql) {
    switch (failure) {
        case Failure::NotSent:
            return true;
        case Failure::Lost:
            return !changesData(sql);
        case Failure::Statement:
            break;
    }
    return false;
}

}  // namespace db
