// The library's reply decoders: a session starts on the input's first reply
// (the system information), then one operation reads, walks or rewrites what
// the following replies say. Whatever the controller sends, the library must
// stay inside its buffers and return.
#include <cstddef>
#include <cstdint>

#include "lib/CBaseController.h"
#include "tests/fuzz/ReplyOps.h"
#include "tests/fuzz/ReplyTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzBytes input(data, size);
    const ReplyOp &op = ReplyOps()[input.Byte() % ReplyOps().size()];
    const uint8_t a = input.Byte();
    const uint8_t b = input.Byte();
    CBaseController lib;
    lib.OrvInitSession(new FuzzReplyTransport(input));
    op.run(lib, a, b);
    return 0;
}
