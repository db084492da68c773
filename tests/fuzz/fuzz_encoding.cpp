// Detection and decoding on any bytes, and the save of what was read. Text without line breaks
// (whose kind a file may mix) must read back the same after a save, and in UTF-8 and UTF-16 come
// back byte for byte. (CP932 spells a few characters two ways; a file that uses both spellings
// of one character gets one of them back.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/encoding/TextEncoding.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const encoding::Decoded decoded = encoding::decode(input);
    const encoding::Encoded encoded = encoding::encode(decoded.text, decoded.format);
    if (input.contains('\r') || input.contains('\n')) {
        return 0;
    }
    if (!encoded.ok()) {
        std::fprintf(stderr, "cannot save what was read\n");
        std::abort();
    }
    const bool unicode = decoded.format.codec.startsWith("UTF");
    if (unicode ? encoded.bytes != input
                : encoding::decodeWith(encoded.bytes, decoded.format.codec) != decoded.text) {
        std::fprintf(stderr, "saved bytes differ: %s\n", encoded.bytes.toHex(' ').constData());
        std::abort();
    }
    return 0;
}
