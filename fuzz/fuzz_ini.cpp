// INI files as another program may have left them: reading and writing back without a
// change gives the same bytes (a final line end added at most); a value set reads back.
#include "fuzz/FuzzSupport.h"
#include "platform/IniDocument.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::Parse(text);
    const QByteArray again = doc.Serialize();
    FUZZ_CHECK(again == text || again == text + '\n');
    for (const QString& section : doc.SectionNames())
        for (const QString& name : doc.ValueNames(section))
            FUZZ_CHECK(doc.Value(section, name).has_value());
    doc.SetValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("v\u00e4lue"));
    const IniDocument reread = IniDocument::Parse(doc.Serialize());
    FUZZ_CHECK(reread.Value(QStringLiteral("Fuzz"), QStringLiteral("Key")) ==
               QStringLiteral("v\u00e4lue"));
    return 0;
}
