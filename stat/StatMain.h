// orvstat's entry point, shared by orvstat and orvstat-demo.
#pragma once

int OrvStatMain(int argc, char **argv);
