// A controller for shell tests: its transport answers every request with a
// system information record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "commands/COrvlibCLI.h"
#include "tests/support/FakeTransport.h"
#include "wire/SystemInfo.h"

// Builds a controller whose session is started on a fake transport that answers every request with
// one system information record. That record carries the given name and an event count of 16.
inline COrvlibCLI *MakeController(const char *name, int sourceType)
{
    sSYSTEM_INFO info{};
    // strnlen caps the copy at the field's size, and the zeroed record pads a shorter name.
    memcpy(info.gsiControllerName, name, strnlen(name, sizeof info.gsiControllerName));
    info.gsiEventCount = 16;
    std::vector<unsigned char> body(sizeof info);
    memcpy(body.data(), &info, sizeof info);
    auto *transport = new FakeTransport();
    transport->answers.push_back(FakeTransport::Reply(body));
    // The one reply repeats for OrvInitSession and every later request.
    transport->repeatLast = true;
    auto *controller = new COrvlibCLI();
    controller->nSourceType = sourceType;
    // A nonzero status records a failure, but the controller is still returned.
    EXPECT_EQ(controller->OrvInitSession(transport), 0u);
    return controller;
}
