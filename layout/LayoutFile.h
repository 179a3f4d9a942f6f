// The layout file: an INI file of named sections and keys, read and written
// with the project's INI class (ini/CIniX).
#pragma once

#include <string>

#include "layout/LayoutModel.h"

// The file's text: a path, or "-" for standard input. False with a message
// when it cannot be read.
bool LayoutLoadText(const std::string &path, std::string &text, std::string &error);

// Reads a layout file's text into the wanted layout. False with a message
// (naming the section and key) on anything it cannot take as it stands:
// unknown sections and keys, values out of range, names or drives given twice.
bool LayoutParse(const std::string &text, CLayout &wanted, std::string &error);

// The layout file of a controller's current layout; `origin` says where it
// was read (a comment at the top).
std::string LayoutExport(const CLayout &current, const std::string &origin);
