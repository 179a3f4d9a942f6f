// Replacing a file so that a reader sees either the old or the new content,
// never a part: node_exporter's textfile collector may read at any moment.
#pragma once

#include <string>

// Writes text to a temporary file in path's folder, with mode 0644, flushes it
// to disk, renames it over path and flushes the folder. False with a reason.
bool StatWriteFileAtomically(const std::string &path, const std::string &text, std::string &error);
