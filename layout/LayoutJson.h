// The plan and the apply report as JSON documents (orvlayout.schema.json).
#pragma once

#include <string>
#include <vector>

#include "layout/LayoutModel.h"
#include "layout/LayoutPlan.h"

// Written as schema_version in every plan and apply document.
constexpr int LAYOUT_SCHEMA_VERSION = 1;

// What an apply run did: the lines of the steps done and not done, in order, the refused step with
// its status, and whether the controller came to match the file.
struct CLayoutApplyReport {
    std::vector<std::string> done;
    std::vector<std::string> notDone;
    std::string refusedLine;  // empty when nothing was refused
    unsigned int refusedStatus = 0;
    std::string statusLine;
    bool converged = false;
};

std::string LayoutPlanJson(const CLayout &current, const CLayoutPlan &plan, const CLayoutPlanOptions &options,
                           const std::vector<std::string> &errors);
std::string LayoutApplyJson(const CLayout &current, const CLayoutPlan &plan, const CLayoutPlanOptions &options,
                            const CLayoutApplyReport &report, const std::vector<std::string> &errors);
