// Fuzzes the reader of saved key records: any byte string, in either byte order, must read to an end
// without touching memory it does not own and without looping.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "params/value_map.h"
#include "params/value_map_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool bigEndian = (data[0] & 1) != 0;
    MemoryValueStream stream(std::vector<uint8_t>(data + 1, data + size), bigEndian);
    ValueMap map(nullptr);
    ReadValueMap(stream, map);
    return 0;
}
