#pragma once
// korvane-dbtool copy: every table of the schema from one database into
// another one made with init, whatever their providers. Rows go in batches,
// each batch in one transaction, so that a copy cut off leaves whole batches
// behind and a second run with --append skips the rows the target has (by
// key; a table without a key is copied in one transaction, whole or not at
// all). At the end each table is compared by its row count and a checksum
// of its rows.

#include <cstddef>
#include <ostream>
#include <string>

namespace dbtool {

struct CopyOptions {
    std::string from;  // data-link files
    std::string to;
    bool append = false;  // a target that holds rows is added to
    std::size_t batch = 500;
};

// Exit status: 0 copied and the same on both sides, 1 refused, failed, cut
// off or different. terminal: draw progress bars on out.
int copyDatabase(const CopyOptions& options, std::ostream& out, std::ostream& err, bool terminal);

}  // namespace dbtool
