// Mail messages as a POP3 server delivers them: headers, MIME structure, encodings and
// attachments parse without failing, bodies written to memory.
#include "components/mail/MailMessage.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Errors.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray source(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> lines;
    for (const QByteArray& l : source.split('\n'))
        lines << (l.endsWith('\r') ? l.chopped(1) : l);
    TclMailMessage message;
    message.OnGetBodyStream = [](const TclMessageBody&, const QString&) {
        return std::make_unique<QBuffer>();
    };
    try {
        message.ParseLines(lines);
    } catch (const Exception&) {
        return 0;
    }
    (void)message.From();
    (void)message.Subject();
    (void)message.BuildSource();
    return 0;
}
