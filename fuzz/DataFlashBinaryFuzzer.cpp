// Any bytes as a binary DataFlash log: no crash, no hang, and events that keep
// the promises of DataFlashFuzzChecks.h.

#include "DataFlashFuzzChecks.h"
#include "FlightLogReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteInput input = dataflash_fuzz::InputOf(data, size);
    int asked = 0;
    dataflash_fuzz::CheckEvents(ReadDataFlashBinary(input, [&asked] { return ++asked < 0; }));
    return 0;
}
