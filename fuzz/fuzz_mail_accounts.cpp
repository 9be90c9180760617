// The account file ("accounts.dat"): a damaged file fails with its error; what loads is
// written back and reads the same.
#include "fuzz/FuzzSupport.h"
#include "mail/MessagePersister.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TclMailAccounts account;
    try {
        account.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Exception&) {
        return 0;
    }
    TclMailAccounts again;
    again.LoadFromBytes(account.SaveToBytes());
    FUZZ_CHECK(again == account);
    return 0;
}
