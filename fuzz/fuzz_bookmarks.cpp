// Bookmark files as another browser exports them: the reader either returns a bounded tree
// or fails with its error, without recursion however deep the lists nest.
#include "components/bookmarks/BookmarkFile.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)bookmarks::ParseBookmarkFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
    }
    return 0;
}
