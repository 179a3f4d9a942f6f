// The controller's SNMP agent and status page read with the clients
// administrators use (Net-SNMP's snmpget, snmpgetnext and snmpwalk; curl),
// directly from orvsim's own ports and through orvproxy, which forwards them
// through the controller channel. Both ways must give the same answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/CliOnSim.h"

namespace {

// Starts orvsim with its SNMP agent and HTTP status page on loopback ports, and orvproxy pointed
// at that controller. It then queries both the direct and the proxied addresses with the same
// Net-SNMP and curl commands and requires identical answers. SetUp records the four addresses in
// fields that each test loops over, and Snmp and Curl fix the client options so only the target
// and extra arguments differ. A separate test runs orvproxy alone for its usage errors. kSystem is
// the numeric prefix of the standard MIB-II system group.
const std::string kSystem = "1.3.6.1.2.1.1";

// Drops every line containing marker and keeps each remaining line's newline. For example,
// Without("a\nTimeticks: 5\nb", "Timeticks") returns "a\nb". It is used to remove the uptime line,
// whose value changes between runs.
std::string Without(const std::string &text, const std::string &marker)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A final line with no newline ends at the end of the text, so it is not lost.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find(marker) == std::string::npos) {
            kept += line;
        }
        start = end;
    }
    return kept;
}

class PassThroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick free ports; the addresses actually used are read back with
        // WaitForLine.
        ASSERT_TRUE(cli.Start({"--profile", "sata", "--snmp", "127.0.0.1:0", "--http", "127.0.0.1:0"}))
            << cli.sim.Error();
        directSnmp = cli.sim.WaitForLine("snmp on ");
        directHttp = cli.sim.WaitForLine("http on ");
        ASSERT_FALSE(directSnmp.empty());
        ASSERT_FALSE(directHttp.empty());
        // The proxy gets the simulator's controller address, not its SNMP or HTTP addresses.
        const std::string controller = cli.sim.Address() + ":" + std::to_string(cli.sim.Port());
        ASSERT_TRUE(proxy.StartProgram(ORVPROXY_PATH, {"--ctrl", controller, "--snmp", "0", "--http", "0"}, "snmp on "))
            << proxy.Error();
        proxySnmp = proxy.Address() + ":" + std::to_string(proxy.Port());
        proxyHttp = proxy.WaitForLine("http on ");
        ASSERT_EQ(proxySnmp.rfind("127.0.0.1:", 0), 0u);
        ASSERT_EQ(proxyHttp.rfind("127.0.0.1:", 0), 0u);
    }

    static ProcessResult Snmp(const std::string &tool, const std::string &where, std::vector<std::string> args,
                              const std::string &community = "public")
    {
        // SNMPv1, numeric OID output, no retries and a two-second timeout, so an unanswered
        // request fails after one wait.
        std::vector<std::string> all = {"-v1", "-c", community, "-On", "-r0", "-t2", "udp:" + where};
        all.insert(all.end(), args.begin(), args.end());
        return RunProcess("/usr/bin/" + tool, all);
    }
    static ProcessResult Curl(const std::string &where, std::vector<std::string> args = {})
    {
        // Silent mode, response headers included in the output, and a ten-second cap; the request
        // always goes to the root path.
        std::vector<std::string> all = {"-s", "-i", "--max-time", "10"};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("http://" + where + "/");
        return RunProcess("/usr/bin/curl", all);
    }

    CliOnSim cli;
    SimProcess proxy;
    std::string directSnmp, directHttp, proxySnmp, proxyHttp;
};

TEST_F(PassThroughTest, SystemGroupIsTheSameDirectAndThroughTheProxy)
{
    // sysUpTime (.3.0) is left out because its value changes; the other values are the sata
    // profile's SNMP settings.
    const std::string expected = ".1.3.6.1.2.1.1.1.0 = STRING: \"Orvan RAID Subsystem ORV-7151, Firmware V1.49 "
                                 "2010-12-02\"\n"
                                 ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.32473.1.7151\n"
                                 ".1.3.6.1.2.1.1.4.0 = STRING: \"admin@example.com\"\n"
                                 ".1.3.6.1.2.1.1.5.0 = STRING: \"ORV-7151-A\"\n"
                                 ".1.3.6.1.2.1.1.6.0 = STRING: \"Server Room 2\"\n"
                                 ".1.3.6.1.2.1.1.7.0 = INTEGER: 72\n";
    for (const std::string &where : {directSnmp, proxySnmp}) {
        ProcessResult get = Snmp("snmpget", where,
                                 {kSystem + ".1.0", kSystem + ".2.0", kSystem + ".4.0", kSystem + ".5.0",
                                  kSystem + ".6.0", kSystem + ".7.0"});
        EXPECT_EQ(get.output, expected) << where << get.errors;
        EXPECT_EQ(get.exitStatus, 0);

        // Nothing follows .7.0 in this agent, so SNMPv1 getnext reports noSuchName; from .3.0 it
        // returns the following object, .4.0.
        ProcessResult next = Snmp("snmpgetnext", where, {kSystem + ".7.0"});
        EXPECT_EQ(next.output, "");
        EXPECT_NE(next.errors.find("(noSuchName)"), std::string::npos) << next.errors;
        next = Snmp("snmpgetnext", where, {kSystem + ".3.0"});
        EXPECT_EQ(next.output, ".1.3.6.1.2.1.1.4.0 = STRING: \"admin@example.com\"\n");

        // The walk includes sysUpTime, so its line is removed before comparing and only its
        // beginning is checked separately.
        ProcessResult walk = Snmp("snmpwalk", where, {kSystem});
        EXPECT_EQ(Without(walk.output, "Timeticks"), expected + "End of MIB\n") << where;
        EXPECT_NE(walk.output.find(".1.3.6.1.2.1.1.3.0 = Timeticks: ("), std::string::npos);
    }
}

TEST_F(PassThroughTest, AnotherCommunityGetsNoAnswer)
{
    for (const std::string &where : {directSnmp, proxySnmp}) {
        // A wrong community gets no reply at all, so the client times out after its single
        // two-second try and exits 1.
        ProcessResult get = Snmp("snmpget", where, {kSystem + ".5.0"}, "private");
        EXPECT_EQ(get.output, "");
        EXPECT_EQ(get.errors, "Timeout: No Response from udp:" + where + ".\n");
        EXPECT_EQ(get.exitStatus, 1);
    }
    // The agent still answers the right community afterwards.
    EXPECT_EQ(Snmp("snmpget", proxySnmp, {kSystem + ".5.0"}).output, ".1.3.6.1.2.1.1.5.0 = STRING: \"ORV-7151-A\"\n");
}

TEST_F(PassThroughTest, StatusPageIsTheSameBytesDirectAndThroughTheProxy)
{
    // The raid set is created first so the page has content to compare; it shows as row 2 over
    // channels 6 to 8.
    cli.Expect({"rsf", "create", "drv=6~8", "name=WebShown"}, "GuiErrMsg<0x00>: Success.\n", 0);
    const std::string padding(3000, 'p');  // the request goes out as three 0x16 frames
    // The variants are plain, a large header, HTTP/1.0, HEAD, an empty Host header and DELETE.
    // Error responses must match byte for byte too.
    const std::vector<std::vector<std::string>> requests = {
        {},
        {"-H", "X-Padding: " + padding},
        {"--http1.0"},
        {"-I"},
        {"-H", "Host:"},  // HTTP/1.1 without Host is malformed
        {"-X", "DELETE"},
    };
    for (const std::vector<std::string> &args : requests) {
        ProcessResult direct = Curl(directHttp, args);
        ProcessResult proxied = Curl(proxyHttp, args);
        // Only the direct exit status is checked; curl without a fail option also exits 0 on 400
        // and 405 answers.
        EXPECT_EQ(direct.exitStatus, 0);
        EXPECT_EQ(proxied.output, direct.output) << JoinWords(args);
    }
    const std::string page = Curl(proxyHttp).output;
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("<tr><td>2</td><td>WebShown</td><td>Channel#6, Channel#7, Channel#8</td>"), std::string::npos)
        << page;
    // The last eight bytes being the closing html tag and a newline shows that the body arrived
    // whole.
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    EXPECT_EQ(Curl(proxyHttp, {"-H", "X-Padding: " + padding}).output, page);
    EXPECT_EQ(Curl(proxyHttp, {"-H", "Host:"}).output.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
    EXPECT_EQ(Curl(proxyHttp, {"-X", "DELETE"}).output.rfind("HTTP/1.1 405 Method Not Allowed\r\n", 0), 0u);
}

TEST_F(PassThroughTest, SettingsChangedWithOrvcliShowInTheAgent)
{
    const std::string ok = "GuiErrMsg<0x00>: Success.\n";
    // Name and location are changed with orvcli on the same simulator, then read through the agent
    // both ways.
    cli.Expect({"snmp", "name", "p=Rack-9-Top"}, ok, 0);
    cli.Expect({"snmp", "location", "p=Hall-B"}, ok, 0);
    for (const std::string &where : {directSnmp, proxySnmp}) {
        ProcessResult get = Snmp("snmpget", where, {kSystem + ".5.0", kSystem + ".6.0"});
        EXPECT_EQ(get.output, ".1.3.6.1.2.1.1.5.0 = STRING: \"Rack-9-Top\"\n"
                              ".1.3.6.1.2.1.1.6.0 = STRING: \"Hall-B\"\n")
            << where << get.errors;
    }
    // A new community: the old one is no longer answered.
    cli.Expect({"snmp", "community", "p=orvmon"}, ok, 0);
    EXPECT_EQ(Snmp("snmpget", proxySnmp, {kSystem + ".5.0"}, "orvmon").output,
              ".1.3.6.1.2.1.1.5.0 = STRING: \"Rack-9-Top\"\n");
    // After the community change, public gets no answer, which shows as exit status 1.
    EXPECT_EQ(Snmp("snmpget", directSnmp, {kSystem + ".5.0"}, "public").exitStatus, 1);
}

TEST_F(PassThroughTest, ProxyStopsCleanlyOnSigterm)
{
    proxy.Stop();
    EXPECT_EQ(proxy.ExitStatus(), 0);
}

// orvproxy runs here without a simulator. Usage mistakes exit 2, and --ctrl values that are
// neither a number nor an IPv4 address, or that name no controller, exit 1. Nothing is written to
// standard output in any case.
TEST(ProxyUsage, WrongUsageAndUnreachableControllers)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errors;
    } cases[] = {
        {{"--snmp", "0"}, 2, "orvproxy: --ctrl is needed (see orvproxy --help)\n"},
        {{"--ctrl", "127.0.0.1"}, 2, "orvproxy: nothing to serve: give --snmp, --http or both (see orvproxy --help)\n"},
        {{"--ctrl", "127.0.0.1", "--http", "1.2.3:80"},
         2,
         "orvproxy: bad value for --http: 1.2.3:80 (see orvproxy --help)\n"},
        {{"--ctrl", "host.example", "--http", "0"},
         1,
         "orvproxy: --ctrl takes a controller number or an IPv4 address: host.example\n"},
        {{"--ctrl", "3", "--http", "0"}, 1, "orvproxy: no controller 3 (found 0)\n"},
    };
    for (const Case &c : cases) {
        ProcessResult result = RunProcess(ORVPROXY_PATH, c.args);
        EXPECT_EQ(result.exitStatus, c.status) << JoinWords(c.args);
        EXPECT_EQ(result.errors, c.errors) << JoinWords(c.args);
        EXPECT_EQ(result.output, "");
    }
}

}  // namespace
