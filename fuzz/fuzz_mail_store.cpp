// The mail store ("messages.dat"): a damaged file fails with its error; what loads can be
// saved and loaded again, and each message's header parses.
// With QUILLMOOR_FUZZ_SEEDS set, the first run writes seed stores built from the messages
// of the shared corpus named by QUILLMOOR_FUZZ_MAIL (one file per message) to that folder.
#include "components/mail/MailMessage.h"
#include "fuzz/FuzzSupport.h"
#include "mail/MessagePersister.h"
#include "platform/Errors.h"
#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>

namespace {
void writeSeeds() {
    const QString out = qEnvironmentVariable("QUILLMOOR_FUZZ_SEEDS");
    const QString mail = qEnvironmentVariable("QUILLMOOR_FUZZ_MAIL");
    if (out.isEmpty() || mail.isEmpty())
        return;
    QDir().mkpath(out);
    QDirIterator it(mail, QDir::Files, QDirIterator::Subdirectories);
    TclMailMessageList list;
    int n = 0;
    while (it.hasNext() && n < 40) {
        QByteArray source;
        try {
            source = ReadWholeFile(it.next());
        } catch (const Exception&) {
            continue;
        }
        if (source.size() > 64 * 1024)
            continue;
        TclMailMessageItem* item = list.Add();
        QList<QByteArray> lines;
        for (const QByteArray& l : source.split('\n'))
            lines << (l.endsWith('\r') ? l.chopped(1) : l);
        item->SetMailMessage(lines);
        item->SetStatus(n % 2 ? msInbox : msDraft);
        item->SetMarkedAsRead(n % 3 == 0);
        TclMailMessageList one;
        one.Add()->Assign(*item);
        SaveFileAtomically(QDir(out).filePath(QStringLiteral("store-%1.dat").arg(n)),
                           one.SaveToBytes());
        ++n;
    }
    SaveFileAtomically(QDir(out).filePath(QStringLiteral("store-all.dat")), list.SaveToBytes());
    TclMailAccounts account;
    account.Name = QStringLiteral("Fuzz");
    account.EMail = QStringLiteral("fuzz@example.com");
    account.POP3Server = QStringLiteral("pop.example.com");
    SaveFileAtomically(QDir(out).filePath(QStringLiteral("accounts.dat")), account.SaveToBytes());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TclMailMessageList list;
    try {
        list.LoadFromBytes(bytes);
    } catch (const Exception&) {
        return 0;
    }
    for (int i = 0; i < list.Count(); ++i)
        (void)list.Items(i)->ParsedHeader();
    const QByteArray saved = list.SaveToBytes();
    TclMailMessageList again;
    again.LoadFromBytes(saved); // what was read is written readably
    FUZZ_CHECK(again.Count() == list.Count());
    return 0;
}
