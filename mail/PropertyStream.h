#pragma once
// The binary property-stream encoding of "messages.dat" and "accounts.dat": one-byte value
// tags, little-endian integers, 1-byte-length property names.
#include "platform/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <vector>

// The stored data does not follow the format; the message says what and where.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

namespace PropTag {
enum : unsigned char {
    Null = 0x00, List = 0x01, Int8 = 0x02, Int16 = 0x03, Int32 = 0x04,
    String = 0x06, Ident = 0x07, False = 0x08, True = 0x09, LString = 0x0C, Collection = 0x0E,
};
}

class TPropWriter {
public:
    QByteArray Data;
    void WriteTag(unsigned char tag) { Data.append(char(tag)); }
    // A 1-byte-length name or class name, no tag.
    void WriteName(QByteArrayView name);
    void WriteInteger(qint32 value); // smallest tag that holds it
    void WriteString(QByteArrayView value); // 0x06 up to 255 bytes, 0x0C beyond
    void WriteIdent(QByteArrayView value);
    void WriteBoolean(bool value) { WriteTag(value ? PropTag::True : PropTag::False); }
};

class TPropReader {
public:
    // The reader works on its own copy of data (none is made when data is not shared):
    // ReadStringList hands out parts of it.
    TPropReader(QByteArray data, QString what);
    bool AtEnd() const { return pos >= size; }
    qsizetype Position() const { return pos; }
    unsigned char PeekTag() {
        if (AtEnd())
            Fail(QStringLiteral("the data ends too early"));
        return uchar(base[pos]);
    }
    unsigned char ReadTag() {
        const unsigned char tag = PeekTag();
        ++pos;
        return tag;
    }
    void ExpectTag(unsigned char tag, const char* meaning);
    // A name without tag; valid as long as the reader.
    QByteArrayView ReadName();
    QByteArray ReadBytes(qsizetype count);
    // Value readers: each reads the tag and refuses a tag of the wrong kind.
    qint32 ReadInteger();
    QByteArray ReadString(); // 0x06 or 0x0C
    // Appends the string values up to the next tag 0x00 and reads that tag. The strings
    // share the reader's buffer instead of being copied one by one (a store holds
    // millions of lines); each stays '\0'-terminated like any QByteArray.
    void ReadStringList(QList<QByteArray>& out);
    QByteArrayView ReadIdent();
    bool ReadBoolean();
    [[noreturn]] void Fail(const QString& reason, qsizetype at = -1) const;

private:
    QByteArray data;
    std::vector<QByteArray> scratch; // ReadStringList's collection
    char* base; // data's bytes: only ever read through this, so sharing never copies them
    qsizetype size;
    QString what;
    qsizetype pos = 0;
};
