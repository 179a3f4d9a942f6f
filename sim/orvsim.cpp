// orvsim: a simulated controller on a UDP port, and with --pty also on a
// serial line through a pseudo-terminal; with --snmp and --http its SNMP agent
// and web server also answer on ports of their own.
#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "OrvVersion.h"
#include "sim/SimOptions.h"
#include "sim/engine/SimEngine.h"
#include "sim/engine/SimFirmwareImage.h"
#include "sim/front/SimPtyServer.h"
#include "sim/front/SimSnmpServer.h"
#include "sim/front/SimUdpServer.h"
#include "sim/front/SimWebServerTcp.h"
#include "sim/model/SimController.h"
#include "sim/store/SimProfile.h"
#include "sim/store/SimState.h"
#include "sim/store/SimStateLock.h"

namespace {
volatile sig_atomic_t gStop = 0;

void OnSignal(int)
{
    gStop = 1;
}

int Fail(const std::string &message)
{
    fprintf(stderr, "orvsim: %s\n", message.c_str());
    return 2;
}

// The model from the state file, or else from the profile; the answer times
// always from the profile (they are no part of the state), unless --answer-us
// gives one for every request.
bool LoadModel(const sSimOptions &options, CSimController &model, sSimAnswerTimes &answers, std::string &error)
{
    bool exists = false;
    if (!options.statePath.empty() && !SimLoadState(options.statePath, model, exists, error)) {
        return false;
    }
    std::string path = SimFindProfile(options.profile);
    if (path.empty()) {
        error = "no profile " + options.profile;
        // A state file needs no profile; its answer times are then the defaults.
        if (!exists) {
            return false;
        }
    } else if (exists ? !SimLoadAnswerTimes(path, answers, error) : !SimLoadProfile(path, model, error, &answers)) {
        return false;
    }
    if (options.answerUs) {
        answers = sSimAnswerTimes::All(*options.answerUs);
    }
    error.clear();
    return true;
}

// Writes an image the model accepts; the exit status of orvsim.
int MakeFirmware(const sSimOptions &options, const CSimController &model)
{
    const std::vector<uint8_t> image =
        SimMakeFirmwareImage(model.identity.model, options.firmwareVersion, options.firmwarePayload);
    FILE *out = fopen(options.firmwareFile.c_str(), "wb");
    if (out == nullptr) {
        return Fail("cannot create " + options.firmwareFile);
    }
    const bool written = fwrite(image.data(), 1, image.size(), out) == image.size();
    if (fclose(out) != 0 || !written) {
        return Fail("cannot write " + options.firmwareFile);
    }
    printf("%s: firmware %s for %s, %zu bytes\n", options.firmwareFile.c_str(), options.firmwareVersion.c_str(),
           model.identity.model.c_str(), image.size());
    return 0;
}

struct sFrontEnds {
    CSimUdpServer udp;
    CSimPtyServer pty;
    CSimSnmpServer snmp;
    CSimWebServer web;
    bool hasPty = false;
    bool hasSnmp = false;
    bool hasWeb = false;
};

// Every front end on one thread, since the controller serves one request at a time.
void Serve(sFrontEnds &ends, CSimEngine &engine)
{
    while (!gStop) {
        if (!ends.hasPty && !ends.hasSnmp && !ends.hasWeb && ends.udp.Idle()) {
            ends.udp.ReceiveWithin(engine, ends.udp.WaitMs());
            ends.udp.SendDue();
            continue;
        }
        std::vector<pollfd> watch = {{ends.udp.Descriptor(), POLLIN, 0}};
        // In microseconds, so that a reply held back for a short answer time goes out on time.
        uint64_t wait = ends.udp.WaitMicros();
        if (ends.hasPty) {
            watch.push_back({ends.pty.Descriptor(), POLLIN, 0});
            wait = std::min(wait, ends.pty.WaitMicros());
        }
        if (ends.hasSnmp) {
            watch.push_back({ends.snmp.Descriptor(), POLLIN, 0});
        }
        const size_t webFirst = watch.size();
        if (ends.hasWeb) {
            ends.web.Watch(watch);
            wait = std::min<uint64_t>(wait, static_cast<uint64_t>(std::max(ends.web.WaitMs(), 0)) * 1000);
        }
        const timespec timeout = {static_cast<time_t>(wait / 1000000), static_cast<long>(wait % 1000000) * 1000};
        if (ppoll(watch.data(), watch.size(), &timeout, nullptr) > 0) {
            size_t next = 0;
            if (watch[next++].revents & POLLIN) {
                ends.udp.Receive(engine);
            }
            if (ends.hasPty && (watch[next++].revents & POLLIN)) {
                ends.pty.OnReadable(engine);
            }
            if (ends.hasSnmp && (watch[next++].revents & POLLIN)) {
                ends.snmp.Receive(engine.Model());
            }
        }
        if (ends.hasWeb) {
            ends.web.Serve(std::vector<pollfd>(watch.begin() + static_cast<long>(webFirst), watch.end()),
                           engine.Model());
        }
        ends.udp.SendDue();
        if (ends.hasPty) {
            ends.pty.SendDue();
        }
    }
}

void InstallSignals()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
}  // namespace

int main(int argc, char **argv)
{
    // Given alone, --version is the program's; after --make-firmware it names the image's.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        printf("orvsim %s\n", ORV_VERSION);
        return 0;
    }
    sSimOptions options;
    std::string error;
    if (!SimParseOptions(argc - 1, argv + 1, options, error)) {
        return Fail(error + " (see orvsim --help)");
    }
    if (options.help) {
        fputs(SimUsage(), stdout);
        return 0;
    }
    // Held until the process ends: another orvsim or a demo on the same state
    // file would otherwise overwrite this one's saves, and this one theirs.
    CSimStateLock stateLock;
    if (!options.statePath.empty() && !stateLock.HoldAlone(options.statePath, error)) {
        return Fail(error);
    }
    CSimController model;
    sSimAnswerTimes answers;
    if (!LoadModel(options, model, answers, error)) {
        return Fail(error);
    }
    if (options.makeFirmware) {
        return MakeFirmware(options, model);
    }
    model.restartMs = options.resetMs;
    if (options.password) {
        model.setup.SetPassword(*options.password);
    }
    model.PowerOn();

    CSimEngine engine(model, options.faults);
    engine.SetAnswerTimes(answers);
    if (!options.statePath.empty()) {
        auto save = [&model, &options]() {
            std::string why;
            if (SimSaveState(model, options.statePath, why)) {
                return true;
            }
            fprintf(stderr, "orvsim: %s\n", why.c_str());
            return false;
        };
        model.TakeChanged();
        if (!save()) {
            return 2;
        }
        engine.SetChangeHook(save);
    }

    sFrontEnds ends;
    if (!ends.udp.Open(options.listenAddress, options.listenPort, error)) {
        return Fail(error);
    }
    ends.hasPty = options.pty;
    if (options.pty && !ends.pty.Open(error)) {
        return Fail(error);
    }
    ends.hasSnmp = options.snmp.has_value();
    if (options.snmp && !ends.snmp.Open(options.snmp->address, options.snmp->port, error)) {
        return Fail(error);
    }
    ends.hasWeb = options.http.has_value();
    if (options.http && !ends.web.Open(options.http->address, options.http->port, error)) {
        return Fail(error);
    }
    InstallSignals();
    printf("listening on %s:%u\n", ends.udp.Address().c_str(), static_cast<unsigned>(ends.udp.Port()));
    if (options.pty) {
        printf("pty %s\n", ends.pty.Path().c_str());
    }
    if (options.snmp) {
        printf("snmp on %s:%u\n", ends.snmp.Address().c_str(), static_cast<unsigned>(ends.snmp.Port()));
    }
    if (options.http) {
        printf("http on %s:%u\n", ends.web.Address().c_str(), static_cast<unsigned>(ends.web.Port()));
    }
    fflush(stdout);
    Serve(ends, engine);
    return 0;
}
