// orvlayout: a controller's whole layout as a file (export), the differences
// between a file and the controller (plan), and the changes that bring the
// controller to the file (apply). One controller per run, chosen as orvstat
// chooses: by its number in the controller list or by network address.
#include "layout/LayoutMain.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>

#include "OrvVersion.h"
#include "layout/LayoutApply.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutJson.h"
#include "layout/LayoutPlan.h"
#include "layout/LayoutRead.h"
#include "lib/CBaseController.h"
#include "lib/CControllerSet.h"
#include "transport/EthernetInterface.h"

namespace {

// Used when --ctrl gives an IPv4 address without :PORT.
constexpr uint16_t kDefaultPort = 7890;
// Plan's exit status comes from LayoutPlanStatus instead; its help text gives 0 for nothing, 2 for
// changes, 1 for an error.
constexpr int kExitOk = 0;
constexpr int kExitError = 1;
// A plan that keeps asking for more after this many steps is not converging.
constexpr size_t kMaxStepsPerPlanStep = 4;

// Read only when --password-file is not given; an empty value counts as no password.
const char kEnvPassword[] = "ORVLAYOUT_PASSWORD";

// Everything the command line sets; plan holds the flags handed to the planner, shared by the plan
// and apply subcommands.
struct COptions {
    std::string ctrl;
    std::string passwordFile;
    std::string file;
    std::string output;
    bool json = false;
    bool dryRun = false;
    bool anyModel = false;
    CLayoutPlanOptions plan;
};

// Every diagnostic goes to standard error with the program's prefix, so standard output carries
// only the layout file, the plan lines or the JSON document.
void Fail(const std::string &message)
{
    std::fprintf(stderr, "orvlayout: %s\n", message.c_str());
}

// The library's text for the status, replaced for the two timeouts, after its code in hex with at
// least two digits.
std::string StatusLine(uint32_t status)
{
    const char *message = GetErrorString(status);
    if (status == ORV_SEND_TIMEOUT) {
        message = "The request could not be sent in time.";
    } else if (status == ORV_REPLY_TIMEOUT) {
        message = "No reply in time.";
    }
    // snprintf cuts a longer message to fit the buffer.
    char line[160];
    std::snprintf(line, sizeof line, "GuiErrMsg<0x%02X>: %s", static_cast<unsigned>(status), message);
    return line;
}

// The chosen controller, opened and with its session started.
class CTarget {
public:
    bool Open(const std::string &text, std::string &error)
    {
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 5) {
            return OpenDiscovered(std::stoi(text), error);
        }
        if (text.empty()) {
            return OpenDiscovered(0, error);
        }
        std::string address = text;
        uint16_t port = kDefaultPort;
        // Only the last colon splits off a port. Its digits and length are checked before stol,
        // which therefore cannot throw; "0" or "70000" then fail the 1 to 65535 range.
        const size_t colon = text.rfind(':');
        if (colon != std::string::npos) {
            const std::string portText = text.substr(colon + 1);
            const long value =
                portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos
                    ? 0
                    : std::stol(portText);
            if (value < 1 || value > 65535) {
                error = "bad controller " + text + " (a number, or an IPv4 address with an optional :PORT)";
                return false;
            }
            port = static_cast<uint16_t>(value);
            address = text.substr(0, colon);
        }
        in_addr parsed{};
        if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
            error = "bad controller " + text + " (a number, or an IPv4 address with an optional :PORT)";
            return false;
        }
        // Set before connecting, so a failed session's message names the address.
        origin = "the controller at " + address + ":" + std::to_string(port);
        auto transport = std::make_unique<EthernetInterface>();
        if (!transport->init(address.c_str(), static_cast<short>(port))) {
            error = "no answer from " + address + ":" + std::to_string(port);
            return false;
        }
        own = std::make_unique<CBaseController>();
        own->nSourceType = SOURCE_ETHERNET;
        // release() ends this function's ownership of the transport as it is handed to
        // OrvInitSession.
        const uint32_t status = own->OrvInitSession(transport.release());
        if (status != ORV_SUCCESS) {
            error = origin + ": " + StatusLine(status);
            return false;
        }
        // lib points into own, so the target must outlive every use of lib.
        lib = own.get();
        return true;
    }

    // The controller every subcommand talks to: null until Open succeeds, then pointing into found
    // or own.
    COrvlib *lib = nullptr;
    std::string origin;

private:
    // Runs discovery on each call. Number 0 asks for the only controller: none found, or more than
    // one, ends with a message saying what to pass. Other numbers count from 1, so 3 with two
    // controllers found fails.
    bool OpenDiscovered(int number, std::string &error)
    {
        found.DiscoveryAllDevice();
        const int count = found.GetCtrlCount();
        if (number == 0) {
            if (count != 1) {
                error = count == 0 ? "no controller found (name one with --ctrl ADDR[:PORT])"
                                   : std::to_string(count) + " controllers found: choose one with --ctrl N";
                return false;
            }
            number = 1;
        }
        if (number < 1 || number > count) {
            error = "no controller " + std::to_string(number) + " found";
            return false;
        }
        lib = found.at(number - 1);
        origin = "controller " + std::to_string(number);
        return true;
    }

    // Holds the discovered controllers that lib may point into.
    CControllerSetCLI<CBaseController> found;
    std::unique_ptr<CBaseController> own;
};

// The controller password: the first line of --password-file, which only its
// owner may read (as ssh asks of a private key), or the environment.
bool ReadPassword(const COptions &options, std::optional<std::string> &password, std::string &error)
{
    // Without a file, an unset or empty variable leaves the password unset, which Apply takes as
    // running without a login rather than as a failure.
    if (options.passwordFile.empty()) {
        const char *value = std::getenv(kEnvPassword);
        if (value != nullptr && *value != '\0') {
            password = value;
        }
        return true;
    }
    struct stat info {};
    // The file must exist and be a regular file.
    if (stat(options.passwordFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read the password file " + options.passwordFile;
        return false;
    }
    // Any group or other bit is refused: mode 0640 is reported as "0640", while 0600 and 0400
    // pass.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        error = "permissions " + std::string(mode) + " for " + options.passwordFile +
                " are too open: the password file must not be readable by others (chmod 600)";
        return false;
    }
    // The owner must be the effective user or root.
    if (info.st_uid != geteuid() && info.st_uid != 0) {
        error = "the password file " + options.passwordFile + " belongs to another user";
        return false;
    }
    // Only the first line counts, and a trailing carriage return is dropped so a file with CRLF
    // endings works; an empty file gives an empty password, which is still sent.
    std::ifstream file(options.passwordFile);
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    password = line;
    return true;
}

bool ReadWanted(const COptions &options, CLayout &wanted, std::string &error)
{
    std::string text;
    if (!LayoutLoadText(options.file, text, error)) {
        return false;
    }
    // Parse errors get the file's name in front; load errors pass on as LayoutLoadText wrote them.
    if (!LayoutParse(text, wanted, error)) {
        error = options.file + ": " + error;
        return false;
    }
    return true;
}

bool ReadCurrent(COrvlib &lib, CLayout &current, std::string &error)
{
    std::string what;
    const uint32_t status = LayoutReadController(lib, current, what);
    if (status != ORV_SUCCESS) {
        // what names the part of the layout being read when the status failed.
        error = what + ": " + StatusLine(status);
        return false;
    }
    return true;
}

// Refuses a file written for another model unless --any-model says otherwise.
bool CheckModel(const COptions &options, const CLayout &wanted, const CLayout &current, std::string &error)
{
    // Passes with --any-model, when the file names no model, or when the two names match ignoring
    // case.
    if (options.anyModel || wanted.model.empty() || strcasecmp(wanted.model.c_str(), current.model.c_str()) == 0) {
        return true;
    }
    error = "the file is for a " + wanted.model + " and this controller is a " + current.model +
            " (--any-model to use it anyway)";
    return false;
}

int Export(CTarget &target, const COptions &options)
{
    CLayout current;
    std::string error;
    if (!ReadCurrent(*target.lib, current, error)) {
        Fail(error);
        return kExitError;
    }
    const std::string text = LayoutExport(current, target.origin);
    // With no -o or "-", the exit status follows the flush, so a failed write to standard output
    // ends as an error.
    if (options.output.empty() || options.output == "-") {
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitError;
    }
    // Written beside the target and renamed: a reader never sees half a file.
    const std::string temporary = options.output + ".orvlayout-tmp";
    {
        // The inner block closes the stream before the rename; on a failure the temporary file is
        // removed.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) {
            Fail("cannot write " + temporary);
            std::remove(temporary.c_str());
            return kExitError;
        }
    }
    // rename puts the new file in place of any existing output in one step.
    if (std::rename(temporary.c_str(), options.output.c_str()) != 0) {
        Fail("cannot write " + options.output);
        std::remove(temporary.c_str());
        return kExitError;
    }
    return kExitOk;
}

// Reads the file and the controller and makes the plan; false after an error
// that ends the run (already reported, as JSON too when asked).
bool MakePlan(CTarget &target, const COptions &options, CLayout &wanted, CLayout &current, CLayoutPlan &plan,
              bool applying)
{
    std::string error;
    // The file is read and parsed before the controller is, so a bad file fails without a
    // controller read; the model check needs both. The JSON on failure has an empty plan and
    // whatever current holds by then.
    if (!ReadWanted(options, wanted, error) || !ReadCurrent(*target.lib, current, error) ||
        !CheckModel(options, wanted, current, error)) {
        Fail(error);
        if (options.json) {
            const std::vector<std::string> errors = {error};
            std::fputs(applying ? LayoutApplyJson(current, {}, options.plan, {}, errors).c_str()
                                : LayoutPlanJson(current, {}, options.plan, errors).c_str(),
                       stdout);
        }
        return false;
    }
    // Plan errors are printed but do not end the run here: Plan still prints the plan, Apply stops
    // on them.
    plan = LayoutMakePlan(wanted, current, options.plan);
    for (const std::string &line : plan.errors) {
        Fail(line);
    }
    return true;
}

int Plan(CTarget &target, const COptions &options)
{
    CLayout wanted, current;
    CLayoutPlan plan;
    if (!MakePlan(target, options, wanted, current, plan, false)) {
        return kExitError;
    }
    if (options.json) {
        std::fputs(LayoutPlanJson(current, plan, options.plan, {}).c_str(), stdout);
    } else {
        for (const CLayoutStep &step : plan.steps) {
            std::printf("%s\n", step.Line(options.plan).c_str());
        }
    }
    // Flushed before the status is returned, so a pipe gets the whole output.
    std::fflush(stdout);
    return LayoutPlanStatus(plan);
}

// Progress of a wait, on standard error when it is a terminal.
void ShowProgress(const std::string &line)
{
    // static: the terminal check is made once per run. "\r" goes back to the start of the line and
    // the escape clears the rest, so each update overwrites the last.
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    if (terminal) {
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
    }
}

// Runs one step at a time: waits for and executes the plan's first step, reads the controller
// again and makes a fresh plan, until the plan is empty. Each step is thus planned against the
// controller as it is after the step before.
int Apply(CTarget &target, const COptions &options)
{
    CLayout wanted, current;
    CLayoutPlan plan;
    if (!MakePlan(target, options, wanted, current, plan, true)) {
        return kExitError;
    }
    // Kept because plan is replaced after each step; the JSON document reports the plan as it was
    // at the start.
    const CLayoutPlan first = plan;
    CLayoutApplyReport report;
    bool loggedIn = false;
    // Messages for standard error, and for the JSON document's errors.
    std::vector<std::string> problems;
    auto fail = [&](const std::string &message) {
        Fail(message);
        problems.push_back(message);
    };
    // Every return after the plan goes through here, so a login is always ended and the JSON
    // document always written.
    auto finish = [&](int status) {
        if (loggedIn) {
            target.lib->OrvLogOut();
        }
        if (options.json) {
            std::fputs(LayoutApplyJson(current, first, options.plan, report, problems).c_str(), stdout);
        }
        std::fflush(stdout);
        return status;
    };
    auto say = [&](const std::string &line) {
        if (!options.json) {
            // A step at a time: a reader of a pipe sees each one as it is done.
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        }
    };
    // MakePlan has printed these already; the JSON gets them through plan.errors.
    if (!plan.errors.empty()) {
        return finish(kExitError);
    }
    // A step needs an option that was not given: nothing is executed, the missing ones are named
    // and every step is reported as not done.
    if (plan.Blocked(options.plan)) {
        for (const CLayoutStep &step : plan.steps) {
            if (!step.Missing(options.plan).empty()) {
                fail("refused before any change: " + step.Line(options.plan));
            }
        }
        for (const CLayoutStep &step : plan.steps) {
            report.notDone.push_back(step.Line(options.plan));
        }
        return finish(kExitError);
    }
    std::optional<std::string> password;
    std::string error;
    // The password is needed only when there is something to do, so an empty plan converges
    // without a login; with no password, the steps run without OrvChkPassword.
    if (!plan.steps.empty()) {
        if (!ReadPassword(options, password, error)) {
            fail(error);
            return finish(kExitError);
        }
        if (password) {
            const uint32_t status = target.lib->OrvChkPassword(password->data());
            if (status != ORV_SUCCESS) {
                fail("login: " + StatusLine(status));
                return finish(kExitError);
            }
            loggedIn = true;
        }
    }
    // E.g. three first steps allow 3 × 4 + 8 = 20 executed steps before the run stops.
    const size_t limit = plan.steps.size() * kMaxStepsPerPlanStep + 8;
    std::string lastLine;
    for (size_t done = 0; !plan.steps.empty(); ++done) {
        const CLayoutStep &step = plan.steps.front();
        const std::string line = step.Line(options.plan);
        // The controller took the step and still differs, or the plan keeps growing.
        if (line == lastLine || done >= limit || !step.Missing(options.plan).empty()) {
            fail(line == lastLine ? "the controller took this step and still differs from the file: " + line
                                  : "the plan does not converge; stopped before: " + line);
            for (const CLayoutStep &rest : plan.steps) {
                report.notDone.push_back(rest.Line(options.plan));
            }
            return finish(kExitError);
        }
        // The wait comes first, with progress on the terminal; a failure of the wait or of the
        // step is reported the same way.
        uint32_t status = LayoutWaitForStep(*target.lib, step, current, ShowProgress);
        if (status == ORV_SUCCESS) {
            status = LayoutExecuteStep(*target.lib, step, wanted, current);
        }
        if (status != ORV_SUCCESS) {
            report.refusedLine = line;
            report.refusedStatus = status;
            report.statusLine = StatusLine(status);
            say("refused: " + line);
            say(report.statusLine);
            // notDone includes the refused step, while the printed "not done" lines start after it
            // since it was printed as refused.
            for (const CLayoutStep &rest : plan.steps) {
                report.notDone.push_back(rest.Line(options.plan));
            }
            for (size_t i = 1; i < plan.steps.size(); ++i) {
                say("not done: " + plan.steps[i].Line(options.plan));
            }
            return finish(kExitError);
        }
        say(line);
        report.done.push_back(line);
        lastLine = line;
        // Read again so the next plan compares the file with the controller as it now is.
        if (!ReadCurrent(*target.lib, current, error)) {
            fail(error);
            return finish(kExitError);
        }
        plan = LayoutMakePlan(wanted, current, options.plan);
        if (!plan.errors.empty()) {
            for (const std::string &text : plan.errors) {
                fail(text);
            }
            return finish(kExitError);
        }
    }
    // Reached only when a fresh plan has no steps left.
    report.converged = true;
    return finish(kExitOk);
}

}  // namespace

// Parses the command line, opens the controller and runs the subcommand; the controller is opened
// before any subcommand runs.
int OrvLayoutMain(int argc, char **argv)
{
    COptions options;
    CLI::App app{"A controller's whole layout in one file: export it, plan the differences, apply them.", "orvlayout"};
    app.set_version_flag("--version", std::string("orvlayout ") + ORV_VERSION);
    // Lets --ctrl and --password-file come after the subcommand's name too.
    app.fallthrough();
    app.require_subcommand(1);
    app.add_option("--ctrl", options.ctrl,
                   "the controller numbered N in orvcli's controller list, or ADDR[:PORT] over the network "
                   "(port 7890 by default); without it, the only controller found");
    app.add_option("--password-file", options.passwordFile,
                   "apply: the controller password, on the first line of a file only its owner may read "
                   "(else $ORVLAYOUT_PASSWORD)");
    CLI::App *exportCommand = app.add_subcommand("export", "print the controller's layout as a layout file");
    exportCommand->add_option("-o,--output", options.output, "write the file here instead (replaced atomically)");
    CLI::App *planCommand =
        app.add_subcommand("plan", "print what apply would change: exit 0 nothing, 2 changes, 1 error");
    CLI::App *applyCommand = app.add_subcommand("apply", "change the controller to match the file");
    // FILE and the flags go on both plan and apply, bound to the same fields.
    for (CLI::App *command : {planCommand, applyCommand}) {
        command->add_option("FILE", options.file, "the layout file (- for standard input)")->required();
        command->add_flag("--json", options.json, "print a JSON document (orvlayout.schema.json)");
        command->add_flag(
            "--exclusive", options.plan.exclusive,
            "also delete raid sets, volume sets, hot spares and pass-through disks the file does not name");
        command->add_flag("--allow-destroy", options.plan.allowDestroy,
                          "allow changes that lose data (deleting or recreating a volume set or pass-through disk)");
        command->add_flag("--any-model", options.anyModel, "use a file written for another controller model");
    }
    applyCommand->add_flag("--dry-run", options.dryRun, "only plan");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::fputs(app.help().c_str(), stdout);
        return kExitOk;
    } catch (const CLI::CallForVersion &) {
        std::printf("orvlayout %s (controller library %d)\n", ORV_VERSION, COrvlib::OrvGetLibVersion());
        return kExitOk;
    } catch (const CLI::ParseError &e) {
        Fail(std::string(e.what()) + " (see orvlayout --help)");
        return kExitError;
    }
    CTarget target;
    std::string error;
    if (!target.Open(options.ctrl, error)) {
        Fail(error);
        return kExitError;
    }
    if (exportCommand->parsed()) {
        return Export(target, options);
    }
    // apply --dry-run runs plan instead, with plan's output and exit status.
    if (planCommand->parsed() || options.dryRun) {
        return Plan(target, options);
    }
    return Apply(target, options);
}
