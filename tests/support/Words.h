// A command's words as the argc/argv pair its handler receives.
#pragma once

#include <string>
#include <utility>
#include <vector>

// argv-style view over a list of words.
struct Words {
    explicit Words(std::vector<std::string> list) : storage(std::move(list))
    {
        for (auto &word : storage) {
            pointers.push_back(word.data());
        }
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char **argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char *> pointers;
};
