// orvsim(1) names every option that orvsim --help lists.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sim/SimOptions.h"

namespace {

// The page's text with roff's escaped hyphens and font changes taken out.
std::string PlainPage()
{
    std::ifstream in(ORV_SOURCE_DIR "/sim/orvsim.1");
    std::stringstream page;
    page << in.rdbuf();
    const std::string roff = page.str();
    std::string text;
    for (size_t i = 0; i < roff.size(); ++i) {
        if (roff.compare(i, 2, "\\-") == 0) {
            text += '-';
            ++i;
        } else if (roff.compare(i, 2, "\\f") == 0 && i + 2 < roff.size()) {
            i += 2;
        } else {
            text += roff[i];
        }
    }
    return text;
}

// Whether the page names the option as a whole word (not "--fail" inside "--fail-drive").
bool Names(const std::string &page, const std::string &option)
{
    for (size_t at = page.find(option); at != std::string::npos; at = page.find(option, at + 1)) {
        const char next = at + option.size() < page.size() ? page[at + option.size()] : ' ';
        if (next != '-' && (next < 'a' || next > 'z')) {
            return true;
        }
    }
    return false;
}

TEST(OrvsimManualPage, NamesEveryOption)
{
    std::set<std::string> options;
    std::istringstream usage(SimUsage());
    for (std::string word; usage >> word;) {
        if (word.rfind("--", 0) == 0 && word.size() > 2) {
            options.insert(word.substr(0, word.find_first_of(",=")));
        }
    }
    ASSERT_GT(options.size(), 10u);
    const std::string page = PlainPage();
    for (const std::string &option : options) {
        EXPECT_TRUE(Names(page, option)) << option;
    }
}

}  // namespace
