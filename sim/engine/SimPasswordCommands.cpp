// Password check and log out. Both are answered without a login.
#include <string>

#include "sim/engine/SimCommandTable.h"
#include "wire/OrvFrame.h"
#include "wire/OrvStatusCodes.h"

namespace {
constexpr size_t PASSWORD_MAX = 15;

// Parameters: the password's length, then 15 characters, zero-padded.
void CheckPassword(CSimController &model, const sSimRequest &request, CSimResponse &response)
{
    size_t length = request.At(0);
    if (request.length < 1 + PASSWORD_MAX || length > PASSWORD_MAX) {
        return response.Status(GUI_INVALID_PARAMETER);
    }
    std::string given(reinterpret_cast<const char *>(request.params) + 1, length);
    response.Status(model.Login(given) ? GUI_OK : GUI_INVALID_PASSWORD);
}

void LogOut(CSimController &model, const sSimRequest &, CSimResponse &response)
{
    model.Logout();
    response.Status(GUI_OK);
}
}  // namespace

void SimAddPasswordCommands(CSimCommandTable &table)
{
    table.Add({ORV_CMD_CHECK_PASSWORD, CheckPassword, SimNeverChanges, true});
    table.Add({ORV_CMD_LOGOUT, LogOut, SimNeverChanges, true});
}
