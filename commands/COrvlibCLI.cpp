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
