// The controller's pass-through to its own SNMP agent and web server: command
// 0x1E carries one SNMP message and its reply body is the agent's message;
// an HTTP request travels in frames of command 0x16 of at most
// ORV_HTTP_PIECE_MAX request bytes each, packed back to back in one raw
// transmission, and the web server answers them once with one frame (in the
// extended-length form of OrvFrame.h for a large response).
#pragma once

#include "wire/OrvFrame.h"

constexpr int ORV_HTTP_PIECE_MAX = 1024;

// Reply buffers: the agent's message, and the web server's whole reply frame.
constexpr int ORV_SNMP_REPLY_MAX = 2048;
constexpr int ORV_HTTP_REPLY_MAX = 0x30000;  // 196608, the exchange's buffer

// Frames and bytes an HTTP request of length bytes goes out in.
constexpr int OrvHttpFrameCount(int length)
{
    return (length + ORV_HTTP_PIECE_MAX - 1) / ORV_HTTP_PIECE_MAX;
}
constexpr int OrvHttpSendLength(int length)
{
    return length + ORV_REQUEST_OVERHEAD * OrvHttpFrameCount(length);
}
static_assert(OrvHttpSendLength(1500) == 1031 + 483);
