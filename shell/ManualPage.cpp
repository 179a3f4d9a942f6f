// Build tool: writes orvcli(1) from its template, with the command list made from the
// sub-command definitions in place of the line "@ORV_COMMAND_LIST@" and the version in place of
// "@PROJECT_VERSION@". Usage: orvcli-manual TEMPLATE OUTPUT VERSION.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/CommandCatalog.h"

namespace {

void ReplaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: orvcli-manual TEMPLATE OUTPUT VERSION\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    const std::string list = "@ORV_COMMAND_LIST@\n";
    if (!in || text.find(list) == std::string::npos) {
        fprintf(stderr, "orvcli-manual: %s: no line @ORV_COMMAND_LIST@\n", argv[1]);
        return 1;
    }
    ReplaceAll(text, list, CatalogManualEntries());
    ReplaceAll(text, "@PROJECT_VERSION@", argv[3]);
    std::ofstream out(argv[2]);
    out << text;
    out.close();
    if (!out) {
        fprintf(stderr, "orvcli-manual: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
