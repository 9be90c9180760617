// Feed documents (RSS 0.9x/1.0/2.0, Atom) as a server sends them: the parser either
// returns a feed or fails with its error, within bounded memory.
#include "components/rss/FeedParser.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Any input either parses or fails with the component's error; the sanitizers and
    // libFuzzer's memory limit watch the rest (entity expansion, nesting, decoding).
    try {
        (void)ParseFeed(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
    }
    return 0;
}
