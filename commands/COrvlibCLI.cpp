#include "commands/COrvlibCLI.h"

#include <cstring>

COrvlibCLI::COrvlibCLI() : CIniX(), szPassword{}
{
    memset(&SysInfo, 0, sizeof SysInfo);
}

int COrvlibCLI::ExeTest(int, char **)
{
    sSYSTEM_INFO info{};
    return static_cast<int>(OrvGetSysInfo(&info));
}

void COrvlibCLI::SavePassword(const char *text)
{
    // The caller has checked the length; a longer text is cut rather than overrun.
    std::memset(szPassword, 0, sizeof szPassword);
    std::strncpy(szPassword, text, sizeof szPassword - 1);
}
