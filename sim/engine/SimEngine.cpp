/*
 * Turns one request frame into a reply for one controller model. Process counts the request,
 * applies the fault options (drive failures after a count, silence, forced statuses, drops,
 * corruption, duplicates, delays, splitting) and otherwise calls Answer. Answer checks the frame,
 * finds the handler, applies the login rule, catches background array work up with the clock, runs
 * the handler and frames its response. With a change hook set, a snapshot taken before the handler
 * is restored when saving fails.
 */
#include "sim/engine/SimEngine.h"

#include <optional>

#include "sim/engine/SimArray.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

std::vector<uint8_t> SimDataFrame(const std::vector<uint8_t> &body)
{
    std::vector<uint8_t> frame(body.size() + ORV_FRAME_OVERHEAD);
    OrvBuildFrame(frame.data(), body.data(), static_cast<int>(body.size()));
    return frame;
}

// A status reply is a data frame whose body is the single status byte.
std::vector<uint8_t> SimStatusFrame(uint8_t status)
{
    return SimDataFrame({status});
}

namespace {
// What a request may change and a failed save must take back.
struct CModelSnapshot {
    // Taken before the handler runs, so Restore undoes everything the handler changed in these
    // parts, the clock offset included.
    explicit CModelSnapshot(const CSimController &model)
        : identity(model.identity), drives(model.drives), raidSets(model.raidSets), volumes(model.volumes),
          enclosures(model.enclosures), controllerUnit(model.controllerUnit), setup(model.setup), events(model.events),
          clockOffset(model.ClockOffset())
    {}
    void Restore(CSimController &model) const
    {
        model.identity = identity;
        model.drives = drives;
        model.raidSets = raidSets;
        model.volumes = volumes;
        model.enclosures = enclosures;
        model.controllerUnit = controllerUnit;
        model.setup = setup;
        model.events = events;
        model.SetClockOffset(clockOffset);
    }

    CSimIdentity identity;
    std::vector<CSimDrive> drives;
    std::vector<CSimRaidSet> raidSets;
    std::vector<CSimVolume> volumes;
    std::vector<CSimEnclosure> enclosures;
    CSimEnclosure controllerUnit;
    CSimSetupArea setup;
    CSimEventLog events;
    int64_t clockOffset;
};

// The length check comes first so the header bytes and the declared body length are read only when
// the overhead fits. The last test rejects a frame whose declared body runs past the bytes given.
bool HeaderOk(const uint8_t *frame, size_t length)
{
    return length >= static_cast<size_t>(ORV_FRAME_OVERHEAD) && frame[0] == ORV_FRAME_HEAD0 &&
           frame[1] == ORV_FRAME_HEAD1 && frame[2] == ORV_FRAME_HEAD2 &&
           length >= static_cast<size_t>(OrvFrameBodyLength(frame)) + ORV_FRAME_OVERHEAD;
}
}  // namespace

bool SimFrameIntact(const uint8_t *frame, size_t length)
{
    if (!HeaderOk(frame, length)) {
        return false;
    }
    // The checksum is only checked once the header is known to be whole. A result of 1 means
    // valid.
    return OrvCkFrameValid(const_cast<uint8_t *>(frame), static_cast<int>(length)) == 1;
}

CSimEngine::CSimEngine(CSimController &model, sSimFaultOptions faults)
    : model(model), faults(std::move(faults)), commands(SimStandardCommands())
{}

std::vector<uint8_t> CSimEngine::Answer(const uint8_t *frame, size_t length)
{
    // Bytes that are not a frame get no reply at all, while a framed request with a wrong checksum
    // gets a status.
    if (!HeaderOk(frame, length)) {
        return {};
    }
    if (!SimFrameIntact(frame, length)) {
        return SimStatusFrame(GUI_CHECKSUM_ERROR);
    }
    int bodyLength = OrvFrameBodyLength(frame);
    // This also keeps bodyLength - 1 below from going negative.
    if (bodyLength == 0) {
        return SimStatusFrame(GUI_UNSUPPORTED_COMMAND);
    }
    sSimRequest request{frame[ORV_FRAME_BODY_OFFSET], frame + ORV_FRAME_BODY_OFFSET + 1,
                        static_cast<size_t>(bodyLength - 1)};
    const sSimCommand *command = commands.Find(request.command);
    if (!command || !command->handler) {
        return SimStatusFrame(GUI_UNSUPPORTED_COMMAND);
    }
    // Commands whose change test says they only read pass without a login.
    if (!command->openWithoutLogin && model.PasswordSet() && !model.LoggedIn() && command->changes(request)) {
        return SimStatusFrame(GUI_PASSWORD_REQUIRED);
    }

    // Background work catches up with the clock before the controller answers.
    SimAdvanceArrayWork(model);
    // A change that cannot be saved is taken back, so that memory, the state
    // file and the reply agree.
    std::optional<CModelSnapshot> before;
    if (changeHook) {
        before.emplace(model);
    }
    CSimResponse response;
    command->handler(model, request, response);
    // The hook runs only when the handler marked a change. If it fails, the reply is Internal
    // Error whatever the handler answered.
    if (model.TakeChanged() && changeHook && !changeHook()) {
        before->Restore(model);
        return SimStatusFrame(GUI_INTERNAL_ERROR);
    }
    if (response.IsSilent()) {
        return {};
    }
    if (response.IsWholeFrame()) {
        return response.Body();
    }
    // Data and Frame clear the status, so only Status or an untouched response reaches here. A
    // handler that sets nothing answers 0x41.
    if (response.IsStatus()) {
        return SimStatusFrame(response.StatusCode());
    }
    std::vector<uint8_t> body = response.Body();
    // A one-byte body would read as a status reply; only the event counter
    // poll is exempt from that reading.
    if (body.size() == 1 && request.command != ORV_CMD_POLL_EVENT) {
        // A body of {0x05} goes out as {0x05, 0x00}.
        body.push_back(0);
    }
    return SimDataFrame(body);
}

uint32_t CSimEngine::AnswerTime(const uint8_t *frame, size_t length) const
{
    if (!HeaderOk(frame, length) || OrvFrameBodyLength(frame) == 0) {
        return answers.infoUs;
    }
    const uint8_t code = frame[ORV_FRAME_BODY_OFFSET];
    // Checked before the table's change test, so S.M.A.R.T. requests always get their own time.
    if (code == ORV_CMD_SMART) {
        return answers.smartUs;
    }
    const sSimCommand *command = commands.Find(code);
    const sSimRequest request{code, frame + ORV_FRAME_BODY_OFFSET + 1,
                              static_cast<size_t>(OrvFrameBodyLength(frame) - 1)};
    if (command != nullptr && command->changes && command->changes(request)) {
        return answers.changeUs;
    }
    return answers.infoUs;
}

sSimReply CSimEngine::Process(const uint8_t *frame, size_t length)
{
    // Counted first, so a fault with afterRequests 10 fails its drive on the 11th request. Drive
    // faults take effect even when the reply is then withheld.
    requests++;
    for (sSimDriveFault &fault : faults.failDrives) {
        if (!fault.done && requests > fault.afterRequests) {
            fault.done = true;
            SimFailDrive(model, fault.addr);
        }
    }
    sSimReply reply;
    if (faults.silentAfter && requests > *faults.silentAfter) {
        return reply;
    }
    // A controller restarting after a reset hears nothing.
    if (model.Restarting()) {
        return reply;
    }
    // A forced status replaces the handler entirely, so the model is left untouched. It needs a
    // command byte and an intact frame.
    auto forced = length > static_cast<size_t>(ORV_FRAME_BODY_OFFSET)
                      ? faults.forcedStatus.find(frame[ORV_FRAME_BODY_OFFSET])
                      : faults.forcedStatus.end();
    if (forced != faults.forcedStatus.end() && SimFrameIntact(frame, length)) {
        reply.frame = SimStatusFrame(forced->second);
    } else {
        reply.frame = Answer(frame, length);
    }
    // Hit fires on every N-th request: dropEvery 3 drops requests 3, 6, 9.
    if (reply.frame.empty() || Hit(faults.dropEvery)) {
        reply.frame.clear();
        return reply;
    }
    if (Hit(faults.corruptEvery)) {
        // Adds one to the last byte, wrapping 0xFF to 0x00.
        reply.frame.back() = static_cast<uint8_t>(reply.frame.back() + 1);
    }
    reply.answerUs = AnswerTime(frame, length);
    reply.copies = Hit(faults.duplicateEvery) ? 2 : 1;
    reply.delayMs = Hit(faults.delayEvery) ? faults.delayMs : 0;
    reply.pieceBytes = faults.splitBytes;
    return reply;
}
