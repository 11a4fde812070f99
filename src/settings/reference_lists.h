#pragma once

namespace kl::state {
struct AppContext;
}

namespace kl::settings {

// Three small comma-separated lists, each read whole into its table of the application
// context. A data line counts only when it splits at "," into exactly two fields, which are
// stored as they stand. Each is read only as the user's own file (platform::readLatin1Lines):
// one refused (a link, a pipe, another user's file) reads as unreadable, said in the audit log
// and the run log.

// Regions.txt in the program folder: a header line (always skipped), then
// "<region name>,<clock address>". Rebuilds app.RegionTable; a line of any other shape is
// skipped with the audit line "Pruning bad Regions.txt line <n>". A missing file leaves the
// table as it was; a file that is in use or unreadable leaves it empty. False only
// for a file that is there but could not be read, so nothing may replace it from the table.
bool blnLoadRegions(state::AppContext& app);

// models.txt in the data folder: "<model>,<description>", no header; lines shorter than 4
// characters are skipped. Rebuilds app.ModelTable (empty when the file is missing). True
// when the file was read.
bool blnGetModelDetails(state::AppContext& app);

// documents.txt in the data folder: "<display name>,<file path>", read like models.txt into
// app.DocumentTable.
bool blnGetDocumentDetails(state::AppContext& app);

} // namespace kl::settings
