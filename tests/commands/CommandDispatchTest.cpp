// The dispatch every command handler follows: word counts, help words, the system information
// read and the sub-command dispatch, for each dispatch variant.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/COrvlibCLI.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/OutputCapture.h"

namespace {

// Records each handler call as "name/argc", so a case can check which handler ran and how many
// words it was given. Unknown returns 7 so that its result can be told apart from a dispatch
// error.
class FrameController : public COrvlibCLI {
public:
    int Info(int argc, char **)
    {
        calls.push_back("info/" + std::to_string(argc));
        return 0;
    }
    int Unknown(int argc, char **argv)
    {
        calls.push_back(std::string("unknown/") + argv[0] + "/" + std::to_string(argc));
        return 7;
    }
    void Help() { Output("HELP\n"); }
    std::vector<std::string> calls;
};

using Variant = COrvlibCLI::DispatchVariant;

// words are the command's arguments after the command word. result and output are what the
// dispatch must return and print. sysInfoReads counts the requests sent during the dispatch
// itself.
struct Case {
    Variant variant;
    bool needsNetworkPort;
    bool reportsFailure;
    bool withUnknownHandler;
    std::vector<std::string> words;
    bool answers;     // the controller answers the system information read
    bool hasNetwork;  // in the system information record
    int result;
    std::string output;
    std::vector<std::string> calls;
    int sysInfoReads;
};

// The sys message has no final period; UsageMessages checks the same difference.
const char kUsage[] = "ErrMsg: Invalid Parameter. Use \"rsf -h\" For Details.\n";
const char kSysUsage[] = "ErrMsg: Invalid Parameter. Use \"sys -h\" For Details\n";

std::vector<Case> Cases()
{
    // Short names keep each case row on one line.
    const auto S = Variant::Standard, W = Variant::SingleWord, N = Variant::Network, M = Variant::Mail;
    // The rows show several behaviours. Sub-command words match regardless of case ("INFO") but
    // not as prefixes ("inf"). A standard handler gets the words after the sub-command, so INFO
    // raid=1 calls info/1. A read that gets the timeout answer returns 0x14 and prints only when
    // reportsFailure is set. The single-word variant reads system information even for help. The
    // network variant refuses without a network port only when needsNetworkPort is set. Mail sends
    // no read of its own.
    return {
        // standard dispatch
        {S, false, false, false, {}, true, true, 1, kUsage, {}, 0},
        {S, false, false, false, {"-h"}, false, true, 0, "HELP\n", {}, 0},
        {S, false, false, false, {"-HELP"}, false, true, 0, "HELP\n", {}, 0},
        {S, false, false, false, {"-h", "x"}, true, true, 1, "ErrMsg: Invalid command.\n", {}, 1},
        {S, false, false, false, {"INFO", "raid=1"}, true, true, 0, "", {"info/1"}, 1},
        {S, false, false, false, {"inf"}, true, true, 1, "ErrMsg: Invalid command.\n", {}, 1},
        {S, false, false, false, {"info"}, false, true, 0x14, "", {}, 1},
        {S, false, true, false, {"info"}, false, true, 0x14, "GuiErrMsg<0x14>: Unknown Status.\n", {}, 1},
        // single-word dispatch: even help needs a controller that answers
        {W, false, false, true, {}, true, true, 1, kUsage, {}, 0},
        {W, false, false, true, {"info", "x"}, true, true, 1, kUsage, {}, 0},
        {W, false, false, true, {"-h"}, false, true, 0x14, "", {}, 1},
        {W, false, false, true, {"-h"}, true, true, 0, "HELP\n", {}, 1},
        {W, false, false, true, {"info"}, true, true, 0, "", {"info/0"}, 1},
        {W, false, false, true, {"what"}, true, true, 7, "", {"unknown/what/1"}, 1},
        // network dispatch
        {N, true, false, false, {}, true, true, 1, kUsage, {}, 0},
        {N, true, false, false, {"-h"}, false, false, 0, "HELP\n", {}, 0},
        {N, true, false, false, {"-h", "more"}, true, false, 0, "HELP\n", {}, 1},
        {N, true, false, false, {"info"}, true, false, 1, "ErrMsg: This Controller Has No Onboard NIC.\n", {}, 1},
        {N, true, false, false, {"info"}, true, true, 0, "", {"info/0"}, 1},
        {N, true, false, false, {"bogus"}, true, true, 1, "ErrMsg: Invalid Command.\n", {}, 1},
        {N, false, false, false, {"info"}, true, false, 0, "", {"info/0"}, 1},
        // mail: no system information read of its own
        {M, true, false, false, {"-h", "a", "b"}, false, true, 0, "HELP\n", {}, 0},
        {M, true, false, false, {"info"}, false, true, 0, "", {"info/0"}, 0},
        {M, true, false, false, {"bogus"}, false, true, 1, "ErrMsg: Invalid Command.\n", {}, 0},
    };
}

// Only the event count and the network flag are set; every other field of the record is zero.
sSYSTEM_INFO SystemInfo(bool hasNetwork)
{
    sSYSTEM_INFO info{};
    info.gsiEventCount = 16;
    info.gsiHasNetwork = hasNetwork ? 1 : 0;
    return info;
}

FakeTransport::Answer Reply(const sSYSTEM_INFO &info)
{
    // The reply body is the record's raw bytes, exactly as large as the record.
    std::vector<unsigned char> body(sizeof info);
    memcpy(body.data(), &info, sizeof info);
    return FakeTransport::Reply(body);
}

TEST(CommandDispatch, Variants)
{
    // Each case gets a fresh controller and transport, so no answer or recorded call carries over.
    for (const Case &c : Cases()) {
        FrameController controller;
        auto *transport = new FakeTransport();
        // OrvInitSession's own read takes this first answer.
        transport->answers.push_back(Reply(SystemInfo(c.hasNetwork)));
        ASSERT_EQ(controller.OrvInitSession(transport), 0u);
        // The dispatch's reads see this answer, and repeatLast keeps giving it for any further
        // read.
        transport->answers.push_back(c.answers ? Reply(SystemInfo(c.hasNetwork))
                                               : FakeTransport::Result(IF_REPLY_TIMEOUT));
        transport->repeatLast = true;
        // Requests sent before the dispatch are left out of the count checked at the end.
        size_t readsBefore = transport->requests.size();

        const COrvlibCLI::SubCommand subs[] = {
            {"info", static_cast<COrvlibCLI::SubCommandHandler>(&FrameController::Info)},
        };
        // Only the standard variant with failure reporting runs as "sys". This covers the sys
        // usage text and its error report; every other case runs as "rsf".
        COrvlibCLI::CommandDispatch dispatch{c.variant == Variant::Standard && c.reportsFailure ? "sys" : "rsf",
                                             c.variant, subs,
                                             static_cast<COrvlibCLI::HelpPrinter>(&FrameController::Help)};
        dispatch.reportsSysInfoFailure = c.reportsFailure;
        dispatch.needsNetworkPort = c.needsNetworkPort;
        if (c.withUnknownHandler) {
            dispatch.unknownSubCommand = static_cast<COrvlibCLI::SubCommandHandler>(&FrameController::Unknown);
        }
        // argv needs writable strings that live through the call, so it points into this copy and
        // not into the case.
        std::vector<std::string> words = c.words;
        std::vector<char *> argv;
        for (auto &word : words) {
            argv.push_back(word.data());
        }

        OutputCapture capture;
        std::string label = (c.words.empty() ? std::string("(none)") : c.words[0]) + " variant " +
                            std::to_string(static_cast<int>(c.variant));
        EXPECT_EQ(controller.RunCommandDispatch(dispatch, static_cast<int>(argv.size()), argv.data()), c.result)
            << label;
        std::string expected = c.output;
        // The table gives one usage text, so a sys command expects the sys form instead.
        if (expected == kUsage && dispatch.command == std::string("sys")) {
            expected = kSysUsage;
        }
        EXPECT_EQ(capture.Text(), expected) << label;
        EXPECT_EQ(controller.calls, c.calls) << label;
        EXPECT_EQ(static_cast<int>(transport->requests.size() - readsBefore), c.sysInfoReads) << label;
    }
}

TEST(CommandDispatch, UsageMessages)
{
    // Checks the usage text for each command word. Some messages end in a period and some do not.
    struct Row {
        const char *command;
        const char *message;
    } rows[] = {
        {"rsf", "Invalid Parameter. Use \"rsf -h\" For Details."},
        {"vsf", "Invalid Parameter. Use \"vsf -h\" For Details."},
        {"disk", "Invalid Parameter. Use \"disk -h\" For Details."},
        {"sys", "Invalid Parameter. Use \"sys -h\" For Details"},
        {"event", "Invalid Parameter. Use \"event -h\" For Details"},
        {"hw", "Invalid Parameter. Use \"hw -h\" For Details"},
        {"net", "Invalid Parameter. Use \"net -h\" For Details."},
        {"mail", "Invalid Parameter. Use \"mail -h\" For Details."},
        {"snmp", "Invalid Parameter. Use \"snmp -h\" For Details."},
        {"set", "Invalid Parameter. Use \"set -h\" For Details."},
    };
    for (const Row &row : rows) {
        EXPECT_STREQ(COrvlibCLI::UsageMessage(row.command), row.message);
    }
}

}  // namespace
