// The mail and snmp commands run as orvcli processes against orvsim: every
// field set and read back in whole screens, cleared with NULL, kept across a
// restart of the controller; the refusals that leave the settings as they
// were; and a controller without a network port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/CliOnSim.h"
#include "tests/support/ScratchDir.h"

namespace {

// Drives orvcli against an orvsim controller through CliOnSim and compares whole outputs with
// expected text. MailScreen and SnmpScreen hold the value of each field and render the full info
// screen from it, so a test updates only the fields a step changed and compares the entire screen,
// which also proves the other fields stayed put. RunSteps runs a list of commands in order against
// one simulator, so later steps see what earlier ones set. Exit statuses follow the message:
// ErrMsg refusals give 1, and GuiErrMsg<0xNN> gives NN.
const std::string kOk = "GuiErrMsg<0x00>: Success.\n";
const std::string kInvalidParameter = "ErrMsg: Invalid Parameter.\n";
const std::string kUnsupported = "GuiErrMsg<0x48>: Unsupported Command.\n";
// Seventy-five '=' and a newline: the rule drawn above and below the body of both info screens.
const std::string kRule75 = std::string(75, '=') + "\n";

// One orvcli invocation: the command words passed to it, the exact output expected and the exit
// status expected.
struct Step {
    std::vector<std::string> words;
    std::string output;
    int status;
};

// Steps run in list order against the same simulator, so each one sees what earlier steps set.
void RunSteps(const CliOnSim &cli, const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        cli.Expect(step.words, step.output, step.status);
    }
}

// The defaults are what a fresh sata controller shows: a zero IP written as four three-digit
// groups, empty names and addresses, and notification disabled.
struct MailScreen {
    std::string ip = "000.000.000.000";
    std::string senderName, senderAddress, account;
    std::string names[4], addresses[4];
    std::string level = "Disable Event Notification";
    std::string noEvent = "NO";

    // Builds the screen line by line with fixed-width labels, then appends kOk, since the info
    // command ends with the success line after the screen.
    std::string Text() const
    {
        std::string text = "Alert By Mail Configuration\n" + kRule75 + "[SMTP Server Configuration]\n" +
                           "  SMTP Server IP Address    : " + ip + "\n" + "[Mail Address Configurations]\n" +
                           "  Sender Name               : " + senderName + "\n" +
                           "  Mail Address              : " + senderAddress + "\n" +
                           "  Account                   : " + account + "\n";
        // Recipients 1 to 4 each give a name line and then an address line; the digit in the label
        // is i + 1, so names[0] is shown as MailTo Name1.
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i + 1);
            text += "  MailTo Name" + n + "              : " + names[i] + "\n";
            text += "  MailTo Address" + n + "           : " + addresses[i] + "\n";
        }
        return text + "[Event Notification Configurations]\n" + "  Event Notification Level  : " + level + "\n" +
               "  Notification For No Event : " + noEvent + "\n" + kRule75 + kOk;
    }
};

// Each trap entry is text as the screen prints it: each address octet left-aligned in three
// columns followed by a dot, then the port. The community and the other text fields default to
// empty.
struct SnmpScreen {
    std::string traps[3] = {"0  .0  .0  .0     port: 0", "0  .0  .0  .0     port: 0", "0  .0  .0  .0     port: 0"};
    std::string community, contact, name, location;
    std::string level = "Disable SNMP Trap";

    std::string Text() const
    {
        std::string text = "The SNMP Information\n" + kRule75 + "[SNMP Trap Configurations]\n";
        for (int i = 0; i < 3; ++i) {
            text += "  SNMP Trap IP Address #" + std::to_string(i + 1) + " : " + traps[i] + "\n";
        }
        return text + "[SNMP System Configurations]\n" + "  Community               : " + community + "\n" +
               "  sysContact.0            : " + contact + "\n" + "  sysName.0               : " + name + "\n" +
               "  sysLocation.0           : " + location + "\n" + "[SNMP Trap Notification Configurations]\n" +
               "  Event Notification      : " + level + "\n" + kRule75 + kOk;
    }
};

TEST(NotifyE2E, EveryFieldSetShownClearedAndKeptAcrossARestart)
{
    // Both simulators below are started on this one state file, which is how the second one sees
    // the first one's settings.
    const ScratchDir folder("orv-notify");
    const std::string state = folder.File("controller.state");
    ASSERT_FALSE(state.empty());
    MailScreen mail;
    SnmpScreen snmp;
    // These four are the sata profile's starting SNMP values, which the first screen must match.
    snmp.community = "public";
    snmp.contact = "admin@example.com";
    snmp.name = "ORV-7151-A";
    snmp.location = "Server Room 2";
    {
        CliOnSim sim;
        ASSERT_TRUE(sim.Start({"--profile", "sata", "--state", state})) << sim.sim.Error();
        // The fresh screens are checked before any change, so later differences can come only from
        // the steps.
        RunSteps(sim, {{{"mail", "info"}, mail.Text(), 0}, {{"snmp", "info"}, snmp.Text(), 0}});

        // Twenty characters, and 50 characters (38 plus the 12 of @example.org). Both are still
        // taken, while the refusal test shows that one more character is refused.
        const std::string name20(20, 'N');
        const std::string address50 = std::string(38, 'a') + "@example.org";
        // Argument order is free (mailto2 gives addr first) and command words ignore case (MAIL
        // EvtLevel).
        RunSteps(sim, {
                          {{"mail", "ipaddr", "p=10.20.30.4"}, kOk, 0},
                          {{"mail", "sender", "name=Raid01", "addr=raid01@example.com"}, kOk, 0},
                          {{"mail", "account", "name=alerts", "password=Secret01"}, kOk, 0},
                          {{"mail", "mailto1", "name=" + name20, "addr=" + address50}, kOk, 0},
                          {{"mail", "mailto2", "addr=two@example.org", "name=Two"}, kOk, 0},
                          {{"mail", "mailto3", "name=Three", "addr=three@example.org"}, kOk, 0},
                          {{"mail", "mailto4", "name=Four", "addr=four@example.org"}, kOk, 0},
                          {{"MAIL", "EvtLevel", "p=4"}, kOk, 0},
                          {{"mail", "noevtfor24h", "p=1"}, kOk, 0},
                          // Only recipient 3's name changes.
                          {{"mail", "mailto3", "name=ops"}, kOk, 0},
                          {{"snmp", "ipaddr1", "p=192.168.0.30"}, kOk, 0},
                          {{"snmp", "ipaddr2", "p=10.0.0.2"}, kOk, 0},
                          {{"snmp", "ipaddr3", "p=172.16.254.1"}, kOk, 0},
                          {{"snmp", "port1", "p=162"}, kOk, 0},
                          {{"snmp", "port2", "p=70000"}, kOk, 0},
                          {{"snmp", "port3", "p=65535"}, kOk, 0},
                          {{"snmp", "community", "p=" + std::string(40, 'c')}, kOk, 0},
                          {{"snmp", "contact", "p=noc@example.org"}, kOk, 0},
                          {{"snmp", "name", "p=" + std::string(32, 'n') + "tail"}, kOk, 0},
                          {{"snmp", "location", "p=Rack4"}, kOk, 0},
                          {{"snmp", "evtlevel", "p=3"}, kOk, 0},
                      });
        mail.ip = "010.020.030.004";
        mail.senderName = "Raid01";
        mail.senderAddress = "raid01@example.com";
        mail.account = "alerts";
        mail.names[0] = name20;
        mail.addresses[0] = address50;
        mail.names[1] = "Two";
        mail.addresses[1] = "two@example.org";
        // The second mailto3 step sent only a name, so the address from the first step remains.
        mail.names[2] = "ops";
        mail.addresses[2] = "three@example.org";
        mail.names[3] = "Four";
        mail.addresses[3] = "four@example.org";
        mail.level = "Information Notification";
        mail.noEvent = "YES";
        // Port 70000 is shown as 4464, which is 70000 minus 65536, so a port keeps only its low 16
        // bits; 65535 stays as it is.
        snmp.traps[0] = "192.168.0  .30    port: 162";
        snmp.traps[1] = "10 .0  .0  .2     port: 4464";
        snmp.traps[2] = "172.16 .254.1     port: 65535";
        snmp.community = std::string(16, 'c');  // the community field holds 16
        snmp.contact = "noc@example.org";
        // The sysName step sent 32 n followed by tail, and only the first 32 characters are kept.
        // By contrast, a mail field that is too long is refused whole.
        snmp.name = std::string(32, 'n');
        snmp.location = "Rack4";
        snmp.level = "Warning Error Notification";
        RunSteps(sim, {{{"mail", "info"}, mail.Text(), 0}, {{"snmp", "info"}, snmp.Text(), 0}});
        // The SMTP password is never shown.
        EXPECT_EQ(sim.Cli({"mail", "info"}).output.find("Secret01"), std::string::npos);
    }

    // A restart on the saved state shows the same settings.
    {
        // A new CliOnSim on the same state file, with nothing set through orvcli first.
        CliOnSim sim;
        ASSERT_TRUE(sim.Start({"--profile", "sata", "--state", state})) << sim.sim.Error();
        RunSteps(sim, {{{"mail", "info"}, mail.Text(), 0}, {{"snmp", "info"}, snmp.Text(), 0}});

        // NULL, in any case, clears a field and keeps its neighbour.
        RunSteps(sim, {
                          {{"mail", "sender", "addr=NULL"}, kOk, 0},
                          {{"mail", "account", "name=null"}, kOk, 0},
                          {{"mail", "mailto1", "name=Null", "addr=NULL"}, kOk, 0},
                          {{"mail", "mailto4"}, kOk, 0},  // rewritten unchanged
                          {{"snmp", "community", "p=null"}, kOk, 0},
                          {{"snmp", "contact", "p=NULL"}, kOk, 0},
                          {{"snmp", "name", "p=NULL"}, kOk, 0},
                          {{"snmp", "location", "p=NULL"}, kOk, 0},
                      });
        // Only the fields given NULL are emptied; the sender name, recipients 2 to 4 and the trap
        // settings are expected unchanged.
        mail.senderAddress = "";
        mail.account = "";
        mail.names[0] = mail.addresses[0] = "";
        snmp.community = snmp.contact = snmp.name = snmp.location = "";
        RunSteps(sim, {{{"mail", "info"}, mail.Text(), 0}, {{"snmp", "info"}, snmp.Text(), 0}});
    }
}

// Each refusal is checked against its exact message and status. Both info screens are then
// compared with snapshots taken before, so no refused command may have changed any field.
TEST(NotifyE2E, RefusalsLeaveTheSettingsAsTheyWere)
{
    CliOnSim sim;
    ASSERT_TRUE(sim.Start({"--profile", "sata"})) << sim.sim.Error();
    RunSteps(sim, {{{"mail", "sender", "name=Keep", "addr=keep@example.org"}, kOk, 0},
                   {{"mail", "account", "name=keep", "password=Keep01"}, kOk, 0}});
    // Snapshots taken after a known sender and account are set, so a refusal that cleared or cut
    // those fields would show.
    const std::string mailBefore = sim.Cli({"mail", "info"}).output;
    const std::string snmpBefore = sim.Cli({"snmp", "info"}).output;

    // The help text comes from orvcli itself, and only its first 38 characters are pinned; mail -h
    // with extra words must print the same text.
    const std::string help = sim.Cli({"mail", "-h"}).output;
    ASSERT_EQ(help.substr(0, 38), "\nSub-Command & Parameters Of [ mail ]\n");
    RunSteps(sim, {
                      {{"mail"}, "ErrMsg: Invalid Parameter. Use \"mail -h\" For Details.\n", 1},
                      {{"snmp"}, "ErrMsg: Invalid Parameter. Use \"snmp -h\" For Details.\n", 1},
                      {{"mail", "-h", "x", "y"}, help, 0},
                      {{"mail", "send"}, "ErrMsg: Invalid Command.\n", 1},
                      {{"snmp", "trap"}, "ErrMsg: Invalid Command.\n", 1},
                      {{"mail", "ipaddr"}, kInvalidParameter, 1},
                      {{"mail", "ipaddr", "p=10.0.0.256"}, "GuiErrMsg<0x06>: The Wrong Parameter(s).\n", 6},
                      // Longer than its field: refused whole, never cut into another address.
                      {{"mail", "sender", "name=" + std::string(21, 'n')}, kInvalidParameter, 1},
                      {{"mail", "sender", "addr=" + std::string(39, 'a') + "@example.org"}, kInvalidParameter, 1},
                      {{"mail", "mailto2", "name=ok", "addr=" + std::string(51, 'a')}, kInvalidParameter, 1},
                      {{"mail", "account", "name=" + std::string(50, 'a')}, kInvalidParameter, 1},
                      {{"mail", "account", "password=" + std::string(20, 'p')}, kInvalidParameter, 1},
                      {{"mail", "evtlevel", "p=5"}, kInvalidParameter, 1},
                      {{"mail", "evtlevel"}, kInvalidParameter, 1},
                      {{"mail", "noevtfor24h", "p=2"}, kInvalidParameter, 1},
                      {{"snmp", "evtlevel", "p=5"}, kInvalidParameter, 1},
                      {{"snmp", "port1"}, kInvalidParameter, 1},
                      {{"snmp", "port1", "p=x"}, kInvalidParameter, 1},
                      {{"snmp", "community"}, kInvalidParameter, 1},
                      {{"snmp", "ipaddr1", "p=255.255.255.255"}, "GuiErrMsg<0x06>: The Wrong Parameter(s).\n", 6},
                  });
    EXPECT_EQ(sim.Cli({"mail", "info"}).output, mailBefore);
    EXPECT_EQ(sim.Cli({"snmp", "info"}).output, snmpBefore);
}

TEST(NotifyE2E, AControllerWithoutNetworkPort)
{
    CliOnSim sim;
    ASSERT_TRUE(sim.Start({"--profile", "old"})) << sim.sim.Error();
    // Every mail subcommand, including the unknown nosuch, gets this same message, so the missing
    // port is reported whatever the subcommand.
    const std::string noNic = "ErrMsg: This Controller Has No Onboard NIC.\n";
    // On this profile snmp info shows only the community section. The %s only marks where the
    // community goes, and screen replaces those two characters.
    const std::string communityOnly = "The SNMP Information\n" + kRule75 + "[SNMP System Configurations]\n" +
                                      "  Community               : %s\n" + kRule75 + kOk;
    auto screen = [&](const std::string &community) {
        std::string text = communityOnly;
        return text.replace(text.find("%s"), 2, community);
    };
    // Setting port1 still succeeds while the other settings are unsupported. An out-of-range
    // evtlevel is refused as an invalid parameter with status 1, not as unsupported.
    RunSteps(sim, {
                      {{"mail", "info"}, noNic, 1},
                      {{"mail", "ipaddr", "p=10.0.0.1"}, noNic, 1},
                      {{"mail", "sender", "name=x"}, noNic, 1},
                      {{"mail", "account", "name=x"}, noNic, 1},
                      {{"mail", "mailto1", "name=x"}, noNic, 1},
                      {{"mail", "evtlevel", "p=1"}, noNic, 1},
                      {{"mail", "noevtfor24h", "p=1"}, noNic, 1},
                      {{"mail", "nosuch"}, noNic, 1},
                      {{"snmp", "info"}, screen(""), 0},
                      // As every other notification setting here; the screen keeps the community.
                      {{"snmp", "community", "p=private"}, kUnsupported, 0x48},
                      {{"snmp", "info"}, screen(""), 0},
                      {{"snmp", "port1", "p=162"}, kOk, 0},
                      {{"snmp", "ipaddr1", "p=10.0.0.1"}, kUnsupported, 0x48},
                      {{"snmp", "contact", "p=x"}, kUnsupported, 0x48},
                      {{"snmp", "name", "p=x"}, kUnsupported, 0x48},
                      {{"snmp", "location", "p=x"}, kUnsupported, 0x48},
                      {{"snmp", "evtlevel", "p=1"}, kUnsupported, 0x48},
                      {{"snmp", "evtlevel", "p=5"}, kInvalidParameter, 1},
                  });
}

}  // namespace
