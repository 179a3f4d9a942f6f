// The library's trace hook. Every operation passes it a line naming itself on
// entry, and the frame checks their rejection reasons; it prints nothing.
#pragma once

int DbgPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
