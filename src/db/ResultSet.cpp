#include <strings.h>

#include <charconv>
#include <cstring>

#include "db/Driver.h"

namespace db {

std::unique_ptr<ResultSet> ResultSet::closedSet() {
    return std::unique_ptr<ResultSet>(new ResultSet());
}

ResultSet::ResultSet(std::vector<std::string> columns)
    : open_(true), columns_(std::move(columns)) {}

uint32_t ResultSet::nextOffset(std::size_t adding) const {
    if (adding >= kNull || data_.size() > kNull - 1 - adding)
        throw DriverError{"Result too large. ", "more than 4 GiB of text in one result"};
    return static_cast<uint32_t>(data_.size());
}

void ResultSet::appendText(std::string_view text) {
    cells_.push_back({nextOffset(text.size()), static_cast<uint32_t>(text.size())});
    data_.append(text);
}

void ResultSet::reserve(std::size_t textBytes, std::size_t cells) {
    data_.reserve(textBytes);
    cells_.reserve(cells);
}

namespace {
// Column names end with a NUL, which no name holds.
std::size_t namesLength(const std::vector<std::string>& columns) {
    std::size_t length = 0;
    for (const auto& c : columns) length += c.size() + 1;
    return length;
}
}  // namespace

// The cell table goes in with the text because the text alone is ambiguous: rows "7", "12" and
// rows "71", "2" both store "712".
void ResultSet::contentInto(std::string& out) const {
    const auto cellBytes = cells_.size() * sizeof(Cell);
    out.clear();
    out.reserve(namesLength(columns_) + cellBytes + data_.size());
    for (const auto& c : columns_) {
        out += c;
        out += '\0';
    }
    out.append(reinterpret_cast<const char*>(cells_.data()), cellBytes);
    out += data_;
}

bool ResultSet::hasContent(std::string_view content) const {
    const auto cellBytes = cells_.size() * sizeof(Cell);
    const auto names = namesLength(columns_);
    // Equal total size keeps the indexing in the loop below within content.
    if (content.size() != names + cellBytes + data_.size())
        return false;
    std::size_t at = 0;
    for (const auto& c : columns_) {
        if (content.compare(at, c.size(), c) != 0 || content[at + c.size()] != '\0')
            return false;
        at += c.size() + 1;
    }
    // memcmp must not see the null data() of an empty vector, even for 0 bytes.
    return (cellBytes == 0 || std::memcmp(content.data() + at, cells_.data(), cellBytes) == 0) &&
           content.substr(at + cellBytes) == data_;
}

void ResultSet::appendNull() {
    cells_.push_back({nextOffset(0), kNull});
}

void ResultSet::requireOpen() const {
    if (!open_)
        throw DriverError{"Operation is not allowed when the object is closed. ", {}};
}

void ResultSet::requireRow() const {
    requireOpen();
    if (pos_ >= rowCount())
        throw DriverError{"Either BOF or EOF is True, or the current record has been deleted. ",
                          {}};
}

bool ResultSet::eof() const {
    requireOpen();
    return pos_ >= rowCount();
}

void ResultSet::first() {
    requireOpen();
    pos_ = 0;
}

void ResultSet::next() {
    // Stepping is refused once the cursor is past the last row, so callers test eof() first.
    requireRow();
    ++pos_;
}

std::size_t ResultSet::column(std::string_view name) const {
    requireOpen();
    // The first column of that name wins, as with a duplicate name in a join.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::string& c = columns_[i];
        if (c.size() == name.size() && strncasecmp(c.data(), name.data(), name.size()) == 0)
            return i;
    }
    throw DriverError{
        "Item cannot be found in the collection corresponding to the requested name. ",
        "no column " + std::string(name)};
}

const ResultSet::Cell& ResultSet::cell(std::size_t column) const {
    requireRow();
    if (column >= columns_.size())
        throw DriverError{
            "Item cannot be found in the collection corresponding to the "
            "requested ordinal. ",
            {}};
    // With 3 columns, row 2 and column 1 (both from 0) give cell 7.
    return cells_[pos_ * columns_.size() + column];
}

bool ResultSet::isNull(std::size_t column) const {
    return cell(column).length == kNull;
}

std::string_view ResultSet::text(std::size_t column) const {
    const Cell& c = cell(column);
    if (c.length == kNull)
        throw DriverError{"Invalid use of Null. ", {}};
    // The view points into data_, so it must not be used after close() or a further append.
    return std::string_view(data_).substr(c.offset, c.length);
}

void ResultSet::close() {
    open_ = false;
    data_.clear();
    data_.shrink_to_fit();
    cells_.clear();
    cells_.shrink_to_fit();
    pos_ = 0;
}

std::string decimalText(double value) {
    // Fixed notation needs room: the largest double has 309 digits before the point.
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
        // The zone is cut, not converted: "2001-02-03T04:05:06.789+02" gives "2001-02-03
        // 04:05:06".
        std::string out = text.substr(0, 19);
        out[10] = ' ';
        return out;
    }
    return text;
}

}  // namespace db
