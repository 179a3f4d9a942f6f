/*
 * Checks the encoder against an independent BER decoder. Each case builds a message, encodes it,
 * writes the bytes to a temporary file and runs an external Python script on that file. The script
 * prints one field per line, and the test compares that text with the expected dump for the case.
 * The cases cover get, get-next, get-response, set and trap PDUs, application types, multi-byte
 * OID components, long-form lengths and a first sub-identifier above 127.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>

#include "snmp/SNMP.h"

// Messages the codec builds, with every integer below 128 where its integer
// rule and standard BER agree, are decoded by pyasn1's BER decoder (Debian
// package python3-pyasn1) to the same fields.

namespace {

struct InteropCase {
    const char *name;
    // Returns a new message, which the test takes ownership of.
    std::function<SNMPMessage *()> make;
    // The expected decoder output; null means Expected builds it.
    const char *decoded;
};

// Wraps each OID text and value into a pair inside a fresh var-bind list. The values are handed
// over as raw pointers, and the caller passes the returned list on to a PDU.
SNMPSequence *Bindings(std::initializer_list<std::pair<const char *, SNMPObject *>> pairs)
{
    auto *list = new SNMPVarBindList();
    for (const auto &[oid, value] : pairs) {
        list->addSNMPObject(new SNMPVariablePair(new SNMPObjectIdentifier(oid), value));
    }
    return list;
}

const InteropCase kCases[] = {
    {"GetRequest",
     [] {
         return new SNMPMessage(0, "public",
                                new SNMPPDU(0xA0, 1, 0, 0, Bindings({{"1.3.6.1.2.1.1.1.0", new SNMPInteger(0)}})));
     },
     "version 0\ncommunity public\npdu get-request\nrequest-id 1\nerror-status 0\nerror-index 0\n"
     "varbind 1.3.6.1.2.1.1.1.0 integer 0\n"},
    {"GetNextRequestWithLargeComponent",
     [] {
         return new SNMPMessage(0, "public",
                                new SNMPPDU(0xA1, 77, 0, 0,
                                            Bindings({{"1.3.6.1.2.1.2.2.1.10.3", new SNMPNull()},
                                                      {"1.3.6.1.4.1.200.70000.5", new SNMPOctetString("abc")}})));
     },
     "version 0\ncommunity public\npdu get-next-request\nrequest-id 77\nerror-status 0\nerror-index 0\n"
     "varbind 1.3.6.1.2.1.2.2.1.10.3 null \nvarbind 1.3.6.1.4.1.200.70000.5 string 616263\n"},
    {"GetResponseWithApplicationTypes",
     [] {
         return new SNMPMessage(0, "public",
                                new SNMPPDU(0xA2, 5, 2, 1,
                                            Bindings({{"1.3.6.1.2.1.1.2.0", new SNMPObjectIdentifier("1.3.6.1.4.1.99")},
                                                      {"1.3.6.1.2.1.4.20.1.1", new SNMPIPAddress("192.168.0.1")},
                                                      {"1.3.6.1.2.1.1.3.0", new SNMPTimeTicks(100)},
                                                      {"1.3.6.1.2.1.1.7.0", new SNMPInteger(127)}})));
     },
     "version 0\ncommunity public\npdu get-response\nrequest-id 5\nerror-status 2\nerror-index 1\n"
     "varbind 1.3.6.1.2.1.1.2.0 object 1.3.6.1.4.1.99\nvarbind 1.3.6.1.2.1.4.20.1.1 address 192.168.0.1\n"
     "varbind 1.3.6.1.2.1.1.3.0 ticks 100\nvarbind 1.3.6.1.2.1.1.7.0 integer 127\n"},
    {"SetRequestWithLongLengthsAndJointArcs",
     [] {
         // 200 content bytes need the long length form 81 C8. The OID 2.100.3 packs its first two
         // components into 2*40+100 = 180, which takes two bytes.
         static const std::string text(200, 'z');
         return new SNMPMessage(0, "private",
                                new SNMPPDU(0xA3, 3, 0, 0, Bindings({{"2.100.3", new SNMPOctetString(text.c_str())}})));
     },
     nullptr},
    {"Trap",
     [] {
         return new SNMPMessage(0, "public",
                                new SNMPTrapPDU(new SNMPObjectIdentifier("1.3.6.1.4.1.99"),
                                                new SNMPIPAddress("10.0.0.1"), 6, 2, new SNMPTimeTicks(100),
                                                Bindings({{"1.3.6.1.4.1.99.1", new SNMPOctetString("hi")}})));
     },
     "version 0\ncommunity public\npdu trap\nenterprise 1.3.6.1.4.1.99\nagent-addr 10.0.0.1\ngeneric-trap 6\n"
     "specific-trap 2\ntime-stamp 100\nvarbind 1.3.6.1.4.1.99.1 string 6869\n"},
};

// The 200-byte value is too long to write out in the table, so its hex dump, 7a for each z, is
// built here.
std::string Expected(const InteropCase &c)
{
    if (c.decoded != nullptr) {
        return c.decoded;
    }
    std::string hex;
    for (int i = 0; i < 200; ++i) {
        hex += "7a";
    }
    return "version 0\ncommunity private\npdu set-request\nrequest-id 3\nerror-status 0\nerror-index 0\n"
           "varbind 2.100.3 string " +
           hex + "\n";
}

std::string RunDecoder(const std::string &file)
{
    // The script path comes from a compile-time string macro. Standard error is merged into the
    // output, so a script error shows up in the compared text.
    const std::string command = "/usr/bin/python3 " ORV_SNMP_DECODER_SCRIPT " " + file + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    // Returns a text that no expectation matches, so a failed popen fails the comparison.
    if (!pipe) {
        return "popen failed";
    }
    std::string output;
    std::array<char, 256> chunk;
    size_t n;
    // Reads until the output ends; pclose runs when pipe goes out of scope.
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) {
        output.append(chunk.data(), n);
    }
    return output;
}

void PrintTo(const InteropCase &c, std::ostream *os)
{
    *os << c.name;
}

class StandardDecoder : public ::testing::TestWithParam<InteropCase> {};

TEST_P(StandardDecoder, AgreesOnEveryField)
{
    std::unique_ptr<SNMPMessage> message(GetParam().make());
    ByteArray encoded;
    message->getBEREncoding(&encoded);
    // An empty encoding would mean the message did not fit the output buffer.
    ASSERT_GT(encoded.getLength(), 0);

    std::string file = ::testing::TempDir() + "orv_snmp_XXXXXX";
    // mkstemp replaces the XXXXXX in place and opens the file, which needs the string's own
    // writable buffer.
    int fd = mkstemp(file.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, encoded.getArray(), static_cast<size_t>(encoded.getLength())), encoded.getLength());
    // The file is closed before the script reads it and removed once the script's output has been
    // captured.
    close(fd);
    const std::string output = RunDecoder(file);
    unlink(file.c_str());
    EXPECT_EQ(output, Expected(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardDecoder, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
