// The three outputs of orvstat, made from the controllers' health.
#pragma once

#include <string>
#include <vector>

#include "stat/StatHealth.h"

constexpr int STAT_SCHEMA_VERSION = 1;

// One JSON document for all controllers; generatedAt is an ISO 8601 time.
std::string StatJson(const std::vector<CStatController> &controllers, const std::string &generatedAt);

// The Prometheus text exposition format.
std::string StatPrometheus(const std::vector<CStatController> &controllers, double scrapeSeconds);

// Exit statuses of a monitoring plugin.
enum StatCheckStatus : int {
    STAT_OK = 0,
    STAT_WARNING = 1,
    STAT_CRITICAL = 2,
    STAT_UNKNOWN = 3,
};

struct CStatCheckOptions {
    int driveTempWarning = 55;  // degrees Celsius; a drive above it is a warning
};

struct CStatCheckResult {
    StatCheckStatus status = STAT_OK;
    std::string line;  // the status line with its performance data, ending in a line end
};

CStatCheckResult StatCheck(const std::vector<CStatController> &controllers, const CStatCheckOptions &options);
