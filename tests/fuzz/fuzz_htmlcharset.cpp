// How a fetched page declares its encoding, on any bytes: the prescan of its <meta> tags and the
// charset of a Content-Type value never read past their input, and what they find is a label
// the browsers' table (or the converters) know.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/encoding/HtmlCharset.h"

namespace {
void mustBeKnown(const QByteArray& label, const char* where) {
    if (!label.isEmpty() && htmlcharset::codecOf(label).isEmpty()) {
        std::fprintf(stderr, "%s gave a label nobody knows: %s\n", where, label.constData());
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    mustBeKnown(htmlcharset::metaCharset(input), "the prescan");
    // A Content-Type value may name anything; its codec is looked up as OpenURL looks it up.
    htmlcharset::codecOf(htmlcharset::contentTypeCharset(input));
    return 0;
}
