// Redirects g_Fm into memory for the life of the object.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/CUtility.h"

class OutputCapture {
public:
    OutputCapture()
    {
        // open_memstream grows buffer_ as text is written. buffer_ and size_ are only brought up
        // to date on a flush, which is why Text flushes first.
        stream_ = open_memstream(&buffer_, &size_);
        CUtility::SetOutput(stream_);
    }
    ~OutputCapture()
    {
        // Output is redirected away before the stream closes. The buffer is freed only after
        // fclose has finalised it.
        CUtility::SetOutput(nullptr);
        fclose(stream_);
        free(buffer_);
    }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    std::string Text()
    {
        fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char *buffer_ = nullptr;
    size_t size_ = 0;
    FILE *stream_ = nullptr;
};
