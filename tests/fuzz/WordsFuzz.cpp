// The command line as the shell reads it: the input (to its first NUL) is one
// line, split into words; the first word is looked up as a command word and
// every key the handlers read is looked up and converted, drive lists
// expanded, and each word also parsed as a drive list of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/CUtility.h"
#include "console/ParameterReaders.h"

namespace {

const char *const kKeys[] = {"drv=", "name=", "raid=", "vol=",  "level=", "capacity=", "stripe=", "ch=", "id=", "lun=",
                             "enc=", "slot=", "mode=", "port=", "ip=",    "password=", "",        "=",   "d"};

void ReadKeys(int argc, char **argv)
{
    for (const char *key : kKeys) {
        CUtility::FoundTargetArg(argc, argv, key);
        char small[17];
        char large[CUtility::kMaxValueLength + 1];
        CUtility::GetArgStringValue(argc, argv, key, small);
        CUtility::GetArgStringValue(argc, argv, key, large);
        int32_t number = 0;
        CUtility::GetArgIntValue(argc, argv, key, number);
        double real = 0;
        CUtility::GetArgDoubleValue(argc, argv, key, real);
        std::vector<int> list;
        if (CUtility::GetArgArrayValue(argc, argv, key, &list) && list.size() > CUtility::kMaxDriveListEntries) {
            std::abort();  // a list longer than the limit must be refused
        }
        uint32_t mask = 0;
        CUtility::GetArgDrvArrayValue(argc, argv, key, &mask);
        uint8_t value = 0;
        ReadRangedInt(argc, argv, key, 1, 255, "bad value", value);
        ReadChoice(argc, argv, key, {{"Enabled", 1}, {"Disabled", 0}}, "bad choice", value);
        ReadYesNo(argc, argv, key, "bad yes/no", value);
    }
    uint8_t channel = 0;
    uint8_t id = 0;
    uint8_t lun = 0;
    ReadScsiAddress(argc, argv, channel, id, lun);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *sink = [] {
        FILE *file = std::fopen("/dev/null", "w");
        CUtility::SetOutput(file);
        return file;
    }();
    (void)sink;
    if (size > 4096) {
        return 0;
    }
    const std::string line(reinterpret_cast<const char *>(data), size);  // to the first NUL, as the shell sees it
    int count = 0;
    std::vector<std::string> words;
    if (CUtility::SeparateToIndividualArgument(count, words, line.c_str()) != CUtility::SplitResult::Ok) {
        return 0;
    }
    if (count != static_cast<int>(words.size()) || count > CUtility::kMaxWords) {
        std::abort();
    }
    std::vector<char *> argv;
    for (std::string &word : words) {
        if (word.size() > CUtility::kMaxWordLength) {
            std::abort();  // a long word must have been refused
        }
        argv.push_back(word.data());
        std::vector<int> list;
        if (CUtility::ParseDriveList(word.c_str(), &list) && list.size() > CUtility::kMaxDriveListEntries) {
            std::abort();
        }
    }
    if (!argv.empty()) {
        CUtility::getCatCode(argv[0]);
    }
    ReadKeys(count, argv.data());
    size_t pos = 0;
    char word[CUtility::kMaxWordLength + 1];
    while (CUtility::getWord(line.c_str(), pos, word)) {
    }
    return 0;
}
