#include <strings.h>

#include <charconv>

#include "db/Driver.h"

namespace db {

std::unique_ptr<ResultSet> ResultSet::closedSet() {
    return std::unique_ptr<ResultSet>(new ResultSet());
}

ResultSet::ResultSet(std::vector<std::string> columns, std::vector<Row> rows)
    : open_(true), columns_(std::move(columns)), rows_(std::move(rows)) {}

void ResultSet::requireOpen() const {
    if (!open_)
        throw DriverError{"Operation is not allowed when the object is closed. ", {}};
}

void ResultSet::requireRow() const {
    requireOpen();
    if (pos_ >= rows_.size())
        throw DriverError{"Either BOF or EOF is True, or the current record has been deleted. ",
                          {}};
}

bool ResultSet::eof() const {
    requireOpen();
    return pos_ >= rows_.size();
}

void ResultSet::first() {
    requireOpen();
    pos_ = 0;
}

void ResultSet::next() {
    requireRow();
    ++pos_;
}

std::size_t ResultSet::column(std::string_view name) const {
    requireOpen();
    for (const auto& [asked, index] : lookups_)
        if (asked == name)
            return index;
    // The first column of that name wins, as with a duplicate name in a join.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string& c = columns_[i];
        if (c.size() == name.size() && strncasecmp(c.data(), name.data(), name.size()) == 0) {
            lookups_.emplace_back(name, i);
            return i;
        }
    }
    throw DriverError{
        "Item cannot be found in the collection corresponding to the requested name. ",
        "no column " + std::string(name)};
}

bool ResultSet::isNull(std::size_t column) const {
    requireRow();
    return !rows_[pos_].at(column).has_value();
}

const std::string& ResultSet::text(std::size_t column) const {
    requireRow();
    const auto& value = rows_[pos_].at(column);
    if (!value)
        throw DriverError{"Invalid use of Null. ", {}};
    return *value;
}

void ResultSet::close() {
    open_ = false;
    rows_.clear();
    pos_ = 0;
}

std::string decimalText(double value) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return std::to_string(value);
    return std::string(buf, r.ptr);
}

std::string trimTimestamp(const std::string& text) {
    // "YYYY-MM-DD HH:MM:SS" is 19 characters; what follows is a fraction or a zone.
    if (text.size() > 19 && text[4] == '-' && (text[10] == ' ' || text[10] == 'T') &&
        text[13] == ':' && text[16] == ':') {
        std::string out = text.substr(0, 19);
        out[10] = ' ';
        return out;
    }
    return text;
}

}  // namespace db
