/*
 * Turns a layout plan, and for apply also the report of what was done, into a pretty-printed JSON
 * document. Document builds the part both share: schema version, kind, the controller's model and
 * firmware, one change per plan step, the blocked flag and the errors. Change renders each step,
 * with OpOf reducing its kind to one of five verbs. LayoutApplyJson adds the report's fields to
 * that shared part.
 */
#include "layout/LayoutJson.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Several step kinds share one verb, e.g. every Delete kind gives "delete"; the return after the
// switch covers a value that no case matches.
const char *OpOf(const CLayoutStep &step)
{
    switch (step.kind) {
    case CLayoutStepKind::DeleteVolume:
    case CLayoutStepKind::DeletePassThrough:
    case CLayoutStepKind::DeleteHotSpare:
    case CLayoutStepKind::DeleteRaidSet:
        return "delete";
    case CLayoutStepKind::CreateRaidSet:
    case CLayoutStepKind::CreateHotSpare:
    case CLayoutStepKind::CreateVolume:
    case CLayoutStepKind::CreatePassThrough:
        return "create";
    case CLayoutStepKind::ExpandRaidSet:
        return "expand";
    case CLayoutStepKind::ModifyVolume:
    case CLayoutStepKind::ModifyPassThrough:
        return "modify";
    case CLayoutStepKind::SetSetting:
        return "set";
    }
    return "set";
}

json Change(const CLayoutStep &step, const CLayoutPlanOptions &options)
{
    json fields = json::array();
    for (const CLayoutField &field : step.fields) {
        // One object per changed field, keeping the step's field order.
        fields.push_back({{"field", field.field}, {"from", field.from}, {"to", field.to}});
    }
    // line and missing_options depend on the options, so the same step can render differently with
    // other flags; long_running is null rather than an empty string when the step has none.
    return {
        {"op", OpOf(step)},
        {"object", step.object},
        {"name", step.name},
        {"line", step.Line(options)},
        {"destroys_data", step.destroysData},
        {"long_running", step.longRunning.empty() ? json(nullptr) : json(step.longRunning)},
        {"needs", step.needs},
        {"missing_options", step.Missing(options)},
        {"fields", fields},
    };
}

json Document(const char *kind, const CLayout &current, const CLayoutPlan &plan, const CLayoutPlanOptions &options,
              const std::vector<std::string> &errors)
{
    json changes = json::array();
    for (const CLayoutStep &step : plan.steps) {
        changes.push_back(Change(step, options));
    }
    // The caller's errors come first, then the plan's own, in one list.
    std::vector<std::string> all = errors;
    all.insert(all.end(), plan.errors.begin(), plan.errors.end());
    return {
        {"schema_version", LAYOUT_SCHEMA_VERSION},
        {"kind", kind},
        {"controller", {{"model", current.model}, {"firmware", current.firmware}}},
        {"changes", changes},
        {"blocked", plan.Blocked(options)},
        {"errors", all},
    };
}

}  // namespace

std::string LayoutPlanJson(const CLayout &current, const CLayoutPlan &plan, const CLayoutPlanOptions &options,
                           const std::vector<std::string> &errors)
{
    // Two-space indentation and a trailing newline, so the document prints as a whole line.
    return Document("plan", current, plan, options, errors).dump(2) + "\n";
}

std::string LayoutApplyJson(const CLayout &current, const CLayoutPlan &plan, const CLayoutPlanOptions &options,
                            const CLayoutApplyReport &report, const std::vector<std::string> &errors)
{
    json document = Document("apply", current, plan, options, errors);
    document["done"] = report.done;
    document["not_done"] = report.notDone;
    // refusal is null when refusedLine is empty; otherwise it carries the refused step's line, its
    // numeric status and that status as text.
    document["refusal"] =
        report.refusedLine.empty()
            ? json(nullptr)
            : json{{"line", report.refusedLine}, {"status", report.refusedStatus}, {"status_line", report.statusLine}};
    document["converged"] = report.converged;
    return document.dump(2) + "\n";
}
