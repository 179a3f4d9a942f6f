#include "commands/COrvlibEx.h"

COrvlibEx::COrvlibEx() = default;

COrvlibEx::~COrvlibEx() = default;
