// Listening sockets of the programs that serve on the network (orvsim's
// front ends, orvproxy): one IPv4 socket bound to an address and port, and
// the address and port it was given (port 0 takes a free one).
#pragma once

#include <cstdint>
#include <string>

// A socket of type SOCK_DGRAM or SOCK_STREAM (listening, with room for
// SOMAXCONN waiting connections and SO_REUSEADDR set), close-on-exec, and
// non-blocking when nonBlocking is set. -1 on failure, with error
// "not an IPv4 address: ADDR" or "<failure> ADDR:PORT: <reason>".
int OrvOpenListener(int type, const std::string &address, uint16_t port, bool nonBlocking, const std::string &failure,
                    std::string &error);

// The address and the port a socket is bound to.
std::string OrvBoundAddress(int fd);
uint16_t OrvBoundPort(int fd);
