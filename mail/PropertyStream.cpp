#include "mail/PropertyStream.h"

#include <QtEndian>
#include <algorithm>
#include <iterator>

void TPropWriter::WriteName(QByteArrayView name) {
    const qsizetype length = qMin<qsizetype>(name.size(), 255);
    Data.append(char(quint8(length)));
    Data.append(name.data(), length);
}

void TPropWriter::WriteInteger(qint32 value) {
    if (value >= -128 && value <= 127) {
        WriteTag(PropTag::Int8);
        Data.append(char(qint8(value)));
    } else if (value >= -32768 && value <= 32767) {
        WriteTag(PropTag::Int16);
        char buf[2];
        qToLittleEndian<qint16>(qint16(value), buf);
        Data.append(buf, 2);
    } else {
        WriteTag(PropTag::Int32);
        char buf[4];
        qToLittleEndian<qint32>(value, buf);
        Data.append(buf, 4);
    }
}

void TPropWriter::WriteString(QByteArrayView value) {
    // Tag and length go in one append: a store writes millions of lines.
    char head[5];
    qsizetype headSize;
    if (value.size() <= 255) {
        head[0] = char(PropTag::String);
        head[1] = char(quint8(value.size()));
        headSize = 2;
    } else {
        head[0] = char(PropTag::LString);
        qToLittleEndian<qint32>(qint32(value.size()), head + 1);
        headSize = 5;
    }
    Data.append(head, headSize);
    Data.append(value.data(), value.size());
}

void TPropWriter::WriteIdent(QByteArrayView value) {
    WriteTag(PropTag::Ident);
    WriteName(value);
}

TPropReader::TPropReader(QByteArray bytes, QString what)
    : data(std::move(bytes)), base(data.data()), size(data.size()), what(std::move(what)) {}

void TPropReader::Fail(const QString& reason, qsizetype at) const {
    throw EReadError(QStringLiteral("%1 is damaged: %2 at byte %3").arg(what, reason).arg(at < 0 ? pos : at));
}

QByteArray TPropReader::ReadBytes(qsizetype count) {
    if (count < 0 || count > size - pos)
        Fail(QStringLiteral("the data ends too early"));
    if (count == 0)
        return {}; // no allocation: a store may hold millions of empty lines
    const QByteArray out(base + pos, count);
    pos += count;
    return out;
}

void TPropReader::ExpectTag(unsigned char tag, const char* meaning) {
    const qsizetype at = pos;
    if (ReadTag() != tag)
        Fail(QStringLiteral("expected %1").arg(QLatin1String(meaning)), at);
}

QByteArrayView TPropReader::ReadName() {
    const qsizetype length = ReadTag();
    if (length > size - pos)
        Fail(QStringLiteral("the data ends too early"));
    const QByteArrayView name(base + pos, length);
    pos += length;
    return name;
}

qint32 TPropReader::ReadInteger() {
    const qsizetype at = pos;
    switch (ReadTag()) {
    case PropTag::Int8: return qint8(ReadBytes(1)[0]);
    case PropTag::Int16: return qFromLittleEndian<qint16>(ReadBytes(2).constData());
    case PropTag::Int32: return qFromLittleEndian<qint32>(ReadBytes(4).constData());
    default: Fail(QStringLiteral("expected an integer value"), at);
    }
}

QByteArray TPropReader::ReadString() {
    const qsizetype at = pos;
    switch (ReadTag()) {
    case PropTag::String: return ReadBytes(uchar(ReadBytes(1)[0]));
    case PropTag::LString: return ReadBytes(qFromLittleEndian<qint32>(ReadBytes(4).constData()));
    default: Fail(QStringLiteral("expected a string value"), at);
    }
}

void TPropReader::ReadStringList(QList<QByteArray>& out) {
    // Collected in a list kept between calls, then moved into one of the exact size: no
    // growth slack on millions of lines, and no second pass over the bytes to count them.
    std::vector<QByteArray>& lines = scratch;
    lines.clear();
    QArrayData* const header = data.data_ptr().d_ptr();
    // Each line holds a reference to the buffer. They are taken in blocks, one atomic
    // add per block instead of one per line; what is left of the last block is given
    // back on the way out, also when the data turns out damaged.
    struct References {
        QArrayData* header;
        int spare = 0;
        void Take() {
            if (spare == 0) {
                header->ref_.fetchAndAddRelaxed(1024);
                spare = 1024;
            }
            --spare;
        }
        ~References() {
            if (header && spare)
                header->ref_.fetchAndAddRelaxed(-spare); // never the last: the reader holds one
        }
    } references{header};
    unsigned char tag = PeekTag();
    while (tag != PropTag::Null) {
        const qsizetype at = pos++;
        qsizetype length;
        if (tag == PropTag::String) {
            if (pos >= size)
                Fail(QStringLiteral("the data ends too early"));
            length = uchar(base[pos++]);
        } else if (tag == PropTag::LString) {
            if (size - pos < 4)
                Fail(QStringLiteral("the data ends too early"));
            length = qFromLittleEndian<qint32>(base + pos);
            pos += 4;
        } else {
            Fail(QStringLiteral("expected a string value"), at);
        }
        if (length < 0 || length > size - pos)
            Fail(QStringLiteral("the data ends too early"));
        const qsizetype start = pos;
        pos += length;
        // The byte after the string is the next tag: read it, then make it the string's
        // terminator (the buffer is the reader's own; the tag is not read again).
        tag = PeekTag();
        if (length == 0) {
            lines.emplace_back();
        } else if (header) {
            base[pos] = '\0';
            references.Take();
            lines.emplace_back(QByteArray::DataPointer(static_cast<QTypedArrayData<char>*>(header), base + start, length));
        } else {
            lines.emplace_back(base + start, length);
        }
    }
    ++pos;
    if (out.isEmpty()) {
        out = QList<QByteArray>(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    } else {
        out.reserve(out.size() + qsizetype(lines.size()));
        for (QByteArray& line : lines)
            out.append(std::move(line));
    }
}

QByteArrayView TPropReader::ReadIdent() {
    ExpectTag(PropTag::Ident, "an identifier value");
    return ReadName();
}

bool TPropReader::ReadBoolean() {
    const qsizetype at = pos;
    switch (ReadTag()) {
    case PropTag::False: return false;
    case PropTag::True: return true;
    default: Fail(QStringLiteral("expected a Boolean value"), at);
    }
}
