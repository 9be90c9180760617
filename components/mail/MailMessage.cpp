// GLib's headers use "signals" as a name, so they come before any Qt header.
#include <gmime/gmime.h>

#include "components/mail/MailMessage.h"

#include "platform/Files.h"

#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>
#include <cerrno>
#include <iconv.h>
#include <optional>
#include <QUuid>
#include <mutex>

namespace {
// Every entry point that touches GMime calls this first, and std::call_once makes g_mime_init run
// exactly once per process, even when several threads construct messages or call the static
// helpers at the same time.
void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Gives a null QString for a null pointer, so GMime getters that return nothing need no check at
// each call site.
QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Flattens a GMime address list into one display string per mailbox. A null list gives an empty
// result.
QStringList addressList(InternetAddressList* list) {
    QStringList out;
    if (!list)
        return out;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        InternetAddress* ia = internet_address_list_get_address(list, i);
        // A group such as "Team: a@b, c@d;" contributes its members, found by recursion, instead
        // of one entry for the group itself, so nested groups also end up as plain mailboxes.
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            out << addressList(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)));
            continue;
        }
        // The returned string is newly allocated and freed right after copying. FALSE asks for the
        // readable form rather than the header-encoded one.
        char* text = internet_address_to_string(ia, nullptr, FALSE);
        out << utf8(text);
        g_free(text);
    }
    return out;
}

// X-Priority wins whenever it is present and not blank, and only its first character counts: "1
// (Highest)" and "2" give high, "4" and "5 (Lowest)" give low, and "3" or any other text gives
// normal. Without X-Priority, Importance is compared case-insensitively with "high" and "low", and
// a missing or other value gives normal.
TclMessagePriority priorityOf(GMimeObject* message) {
    const QByteArray x = QByteArray(g_mime_object_get_header(message, "X-Priority")).trimmed();
    if (!x.isEmpty()) {
        if (x.startsWith('1') || x.startsWith('2'))
            return TclMessagePriority::mpHigh;
        if (x.startsWith('4') || x.startsWith('5'))
            return TclMessagePriority::mpLow;
        return TclMessagePriority::mpNormal;
    }
    const QByteArray importance = QByteArray(g_mime_object_get_header(message, "Importance")).trimmed().toLower();
    if (importance == "high")
        return TclMessagePriority::mpHigh;
    if (importance == "low")
        return TclMessagePriority::mpLow;
    return TclMessagePriority::mpNormal;
}

// Picks an extension for a nameless part from its lower-cased media subtype. "jpeg" gives ".jpg"
// and a short plain subtype such as "png" gives ".png". An empty, generic or structured subtype
// ("svg+xml") falls back to ".dat", and so does one longer than eight characters ("vnd.ms-excel"
// has 12).
QString extensionFor(GMimeContentType* type) {
    const QByteArray sub = QByteArray(g_mime_content_type_get_media_subtype(type)).toLower();
    if (sub == "jpeg")
        return QStringLiteral(".jpg");
    if (sub.isEmpty() || sub == "octet-stream" || sub.contains('+') || sub.size() > 8)
        return QStringLiteral(".dat");
    return QLatin1Char('.') + QString::fromLatin1(sub);
}

// A name from the message cut to what a file system takes (with room for a temporary
// suffix), its extension kept, the cut on a character boundary.
QString fittingName(const QString& name) {
    // The limit counts UTF-8 bytes, not characters, because that is the length a file name is
    // stored with.
    constexpr qsizetype maxBytes = 200;
    if (name.toUtf8().size() <= maxBytes)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension is kept only when the last dot is past the first character and the tail
    // including the dot is at most 16 characters. A leading-dot name like ".profile", or a long
    // tail after the last dot, counts as having no extension and is cut like the rest.
    QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString base = name.left(name.size() - ext.size());
    // Chops one UTF-16 unit at a time until base plus extension fits. If the unit now last is a
    // high surrogate, the chop split a pair, so that unit goes too and no half character remains.
    // For example, a base ending in an emoji loses both of its units in one pass.
    while (!base.isEmpty() && (base + ext).toUtf8().size() > maxBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + ext;
}

// Walks the MIME tree of one parse, building the TclMessageBody tree and handing file-like bodies
// to the callback. The callback and notes are references, so both must outlive the walker. counter
// numbers every visited node, multiparts included, to make default names. used holds every file
// name given out so far. ParseLines builds a fresh walker for each parse, so numbering and names
// start over each time.
struct Walker {
    const TclMailMessage::GetBodyStream& callback;
    QStringList& notes;
    int counter = 0;
    QSet<QString> used; // lower-cased: two parts never share a file

    // Returns a name no earlier body of this parse has, compared case-insensitively, and records
    // it. On a clash, " (n)" goes before the extension, with n counting from 2: after
    // "report.pdf", a second "Report.PDF" becomes "Report (2).PDF" and a third becomes "Report
    // (3).PDF".
    QString uniqueName(const QString& name) {
        QString candidate = fittingName(name);
        const qsizetype dot = candidate.lastIndexOf(QLatin1Char('.'));
        const QString base = dot > 0 ? candidate.left(dot) : candidate;
        const QString ext = dot > 0 ? candidate.mid(dot) : QString();
        // Each candidate is checked again because a suffixed name such as "a (2).txt" may already
        // have been handed out to an earlier part.
        for (int n = 2; used.contains(candidate.toLower()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n) + ext;
            QString head = base;
            // Shortens the base from its end so the suffixed name stays within the same 200-byte
            // limit that fittingName keeps.
            while (!head.isEmpty() && (head + suffix).toUtf8().size() > 200)
                head.chop(1);
            candidate = head + suffix;
        }
        used.insert(candidate.toLower());
        return candidate;
    }

    // A body that cannot be written is skipped with a note; the rest of the message goes on.
    void deliver(std::unique_ptr<QIODevice> device, const QString& name, const QByteArray& data) {
        // A device the callback already opened is written as it is; otherwise it is opened
        // write-only here. A failed open or a short write adds a note carrying the device's error
        // text. Only the file is lost; the body itself stays in the tree.
        if ((!device->isOpen() && !device->open(QIODevice::WriteOnly)) || device->write(data) != data.size()) {
            notes << QStringLiteral("Cannot write \"%1\": %2").arg(name, device->errorString());
            return;
        }
        // The explicit close lets a buffered device flush before the unique_ptr destroys it at the
        // end of this call.
        device->close();
    }

    // Asks the callback for a device before reading any content, so a part the callback declines
    // (null) is never decoded. Writing the data wrapper to a memory stream undoes the transfer
    // encoding, such as base64, so the file gets the decoded bytes. A part with no content
    // delivers an empty file.
    void writeBody(GMimePart* part, const TclMessageBody& body) {
        if (!callback)
            return;
        std::unique_ptr<QIODevice> device = callback(body, body.FileName);
        if (!device)
            return;
        QByteArray data;
        if (GMimeDataWrapper* content = g_mime_part_get_content(part)) {
            GMimeStream* mem = g_mime_stream_mem_new();
            g_mime_data_wrapper_write_to_stream(content, mem);
            // The byte array belongs to the memory stream, so its bytes are copied out before the
            // stream is unreffed.
            GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
            data = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
            g_object_unref(mem);
        }
        deliver(std::move(device), body.FileName, data);
    }

    // Builds the body for one MIME object and recurses into multiparts, so the returned tree
    // mirrors the message's structure. The counter goes up on entry, before any children, giving
    // depth-first pre-order numbers. For example, in a multipart holding a text part and then a
    // nameless PNG image, the image is node 3 and becomes "image3.png".
    TclMessageBody walk(GMimeObject* object) {
        TclMessageBody body;
        ++counter;
        GMimeContentType* type = g_mime_object_get_content_type(object);
        char* mime = type ? g_mime_content_type_get_mime_type(type) : nullptr;
        // A part without a content type is treated as text/plain. The type is lower-cased so later
        // prefix checks such as "image/" need not care about case.
        body.ContentType = mime ? QString::fromUtf8(mime).toLower() : QStringLiteral("text/plain");
        g_free(mime);
        // Multiparts keep their children in order and get no file name, content id or lines of
        // their own.
        if (GMIME_IS_MULTIPART(object)) {
            body.Kind = TclBodyKind::Multipart;
            GMimeMultipart* multi = GMIME_MULTIPART(object);
            for (int i = 0; i < g_mime_multipart_get_count(multi); ++i)
                body.Parts.push_back(walk(g_mime_multipart_get_part(multi, i)));
            return body;
        }
        // The disposition is compared case-insensitively, and a missing header counts as not an
        // attachment.
        const bool isAttachment = QByteArray(g_mime_object_get_disposition(object)).toLower() == "attachment";
        if (GMIME_IS_MESSAGE_PART(object)) {
            // An attached message: written out whole as its own .eml file.
            body.Kind = TclBodyKind::Attachment;
            // Uses this node's pre-order number, and still goes through uniqueName, because an
            // earlier part may literally be called "message3.eml".
            body.FileName = uniqueName(QStringLiteral("message%1.eml").arg(counter));
            if (callback) {
                if (std::unique_ptr<QIODevice> device = callback(body, body.FileName)) {
                    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
                    // The inner message is serialised with GMime's default formatting. A message
                    // part holding no message still delivers a file, just an empty one.
                    char* text = inner ? g_mime_object_to_string(GMIME_OBJECT(inner), nullptr) : nullptr;
                    const QByteArray data(text ? text : "");
                    g_free(text);
                    deliver(std::move(device), body.FileName, data);
                }
            }
            return body;
        }
        // An object that is neither multipart, message part nor leaf part keeps only its content
        // type; Kind stays Text with no lines.
        if (!GMIME_IS_PART(object))
            return body;
        GMimePart* part = GMIME_PART(object);
        body.ContentId = utf8(g_mime_part_get_content_id(part));
        // A text part marked as an attachment falls through to be saved as a file instead of being
        // decoded into lines.
        if (GMIME_IS_TEXT_PART(object) && !isAttachment) {
            body.Kind = TclBodyKind::Text;
            QByteArray raw;
            if (GMimeDataWrapper* content = g_mime_part_get_content(part)) {
                GMimeStream* mem = g_mime_stream_mem_new();
                g_mime_data_wrapper_write_to_stream(content, mem);
                GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
                raw = QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
                g_object_unref(mem);
            }
            // A missing charset parameter gives an empty label, which DecodeText treats as
            // unlabelled.
            QString decoded = TclMailMessage::DecodeText(raw, QByteArray(g_mime_object_get_content_type_parameter(object, "charset")));
            // CRs are dropped, so lines split only on LF. One trailing empty line, left by text
            // ending in a newline, is removed, while blank lines inside the text stay. For
            // example, "a\r\nb\r\n" gives ["a", "b"].
            decoded.remove(QLatin1Char('\r'));
            body.Lines = decoded.split(QLatin1Char('\n'));
            if (!body.Lines.isEmpty() && body.Lines.last().isEmpty())
                body.Lines.removeLast();
            return body;
        }
        // An image is inline (Image) when it has a Content-ID that HTML can point at, or when it
        // is not marked as an attachment. An image attachment without a Content-ID stays an
        // Attachment.
        const bool image = body.ContentType.startsWith(QLatin1String("image/")) && (!body.ContentId.isEmpty() || !isAttachment);
        body.Kind = image ? TclBodyKind::Image : TclBodyKind::Attachment;
        // Names from the message never leave the folder they are written into.
        body.FileName = SafeBaseName(utf8(g_mime_part_get_filename(part)));
        // A part without a usable name gets its kind, its node number and an extension. For
        // example, a nameless image/gif at node 4 becomes "image4.gif", and a nameless
        // application/pdf at node 5 becomes "attachment5.pdf".
        if (body.FileName.isEmpty())
            body.FileName = QStringLiteral("%1%2%3").arg(image ? QStringLiteral("image") : QStringLiteral("attachment"))
                                .arg(counter).arg(extensionFor(type));
        // Names taken from the message also pass through here, which is where they are cut to 200
        // bytes and made unique.
        body.FileName = uniqueName(body.FileName);
        writeBody(part, body);
        return body;
    }
};
} // namespace

// Owns one reference to the parsed GMimeMessage. reset drops the old reference before taking the
// next, so a reparse or Clear releases the previous tree. BuildSource starts from this message
// whenever one is kept.
struct TclMailMessage::Impl {
    GMimeMessage* message = nullptr;
    void reset(GMimeMessage* next = nullptr) {
        if (message)
            g_object_unref(message);
        message = next;
    }
    ~Impl() { reset(); }
};

// GMime is initialised in the constructor so every member function may call it directly.
TclMailMessage::TclMailMessage() : d(std::make_unique<Impl>()) { initGMime(); }
TclMailMessage::~TclMailMessage() = default;

// Drops the kept GMime message as well as the fields, so a later BuildSource starts from a new
// empty text message. OnGetBodyStream, CharSet, ContentType and MailAgent are settings and are
// left as they are.
void TclMailMessage::Clear() {
    d->reset();
    from.clear();
    subject.clear();
    date = QDateTime();
    priority = TclMessagePriority::mpNormal;
    to.clear();
    cc.clear();
    bcc.clear();
    bodies.clear();
    notes.clear();
}

// Rejoins the lines with CRLF, hands them to GMime's parser, and fills the header fields and the
// body tree from the result. Clear runs first, so empty input, or input GMime yields no message
// for, leaves the object as it is after Clear.
void TclMailMessage::ParseLines(const QList<QByteArray>& lines) {
    Clear();
    if (lines.isEmpty())
        return;
    QByteArray source;
    for (const QByteArray& line : lines) {
        source += line;
        source += "\r\n";
    }
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(source.constData(), size_t(source.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return;
    d->reset(message);
    // Several From mailboxes are joined into one ", "-separated string, since From is held as a
    // single field.
    from = addressList(g_mime_message_get_from(message)).join(QStringLiteral(", "));
    subject = utf8(g_mime_message_get_subject(message));
    to = addressList(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_TO));
    cc = addressList(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_CC));
    bcc = addressList(g_mime_message_get_addresses(message, GMIME_ADDRESS_TYPE_BCC));
    priority = priorityOf(GMIME_OBJECT(message));
    // Keeps the sender's UTC offset. GDateTime reports it in microseconds, and dividing by
    // G_TIME_SPAN_SECOND gives seconds, so a "+0200" header yields a QDateTime at offset 7200
    // rather than local time. Without a date GMime can read, date stays invalid.
    if (GDateTime* when = g_mime_message_get_date(message))
        date = QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(when),
                                             QTimeZone(int(g_date_time_get_utc_offset(when) / G_TIME_SPAN_SECOND)));
    if (GMimeObject* root = g_mime_message_get_mime_part(message)) {
        // The walker writes into this object's notes, so write failures show up in Notes(). The
        // whole tree is stored as a single root entry in bodies.
        Walker walker{OnGetBodyStream, notes, 0, {}};
        bodies.push_back(walker.walk(root));
    }
}

namespace {
// Replaces the whole address list of one kind in the message. The list is cleared first so
// addresses from the parsed original do not stay beside the new ones. Each entry is parsed on its
// own, so one entry may add several addresses and one GMime cannot parse adds none. Blank entries
// are skipped.
void setAddresses(GMimeMessage* message, GMimeAddressType type, const QStringList& list) {
    InternetAddressList* target = g_mime_message_get_addresses(message, type);
    internet_address_list_clear(target);
    for (const QString& entry : list) {
        if (entry.trimmed().isEmpty())
            continue;
        if (InternetAddressList* parsed = internet_address_list_parse(nullptr, entry.toUtf8().constData())) {
            internet_address_list_append(target, parsed);
            g_object_unref(parsed);
        }
    }
}
} // namespace

// Serialises either the kept parsed message, with its bodies untouched, or a new one with a single
// empty text body in ContentType's subtype and CharSet, a local-time date and a random Message-ID.
// The current header fields are written over it each call, and since the kept message is changed
// in place, those edits remain in it afterwards.
QList<QByteArray> TclMailMessage::BuildSource() const {
    GMimeMessage* message = d->message;
    if (message) {
        // The extra reference lets the single unref at the end serve both branches: a kept message
        // survives it, while a new one is freed.
        g_object_ref(message);
    } else {
        message = g_mime_message_new(TRUE);
        // "text/html" gives "html"; a ContentType without a slash gives an empty subtype, which
        // falls back to "plain".
        const QByteArray subtype = ContentType.section(QLatin1Char('/'), 1).toLatin1();
        GMimeTextPart* text = g_mime_text_part_new_with_subtype(subtype.isEmpty() ? "plain" : subtype.constData());
        g_mime_text_part_set_charset(text, CharSet.toLatin1().constData());
        g_mime_text_part_set_text(text, "");
        g_mime_message_set_mime_part(message, GMIME_OBJECT(text));
        g_object_unref(text);
        GDateTime* now = g_date_time_new_now_local();
        g_mime_message_set_date(message, now);
        g_date_time_unref(now);
        const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@quillmoor";
        g_mime_message_set_message_id(message, id.constData());
    }
    GMimeObject* object = GMIME_OBJECT(message);
    // An empty From becomes an empty list, so the header ends up with no sender rather than an
    // empty address.
    setAddresses(message, GMIME_ADDRESS_TYPE_FROM, from.isEmpty() ? QStringList() : QStringList{from});
    setAddresses(message, GMIME_ADDRESS_TYPE_TO, to);
    setAddresses(message, GMIME_ADDRESS_TYPE_CC, cc);
    setAddresses(message, GMIME_ADDRESS_TYPE_BCC, bcc);
    g_mime_message_set_subject(message, subject.toUtf8().constData(), "utf-8");
    // Importance is always removed, leaving X-Priority as the only priority header, so priorityOf
    // reads back exactly the value set here. Normal priority removes X-Priority as well.
    g_mime_object_remove_header(object, "Importance");
    switch (priority) {
    case TclMessagePriority::mpHigh: g_mime_object_set_header(object, "X-Priority", "1 (Highest)", nullptr); break;
    case TclMessagePriority::mpLow: g_mime_object_set_header(object, "X-Priority", "5 (Lowest)", nullptr); break;
    case TclMessagePriority::mpNormal: g_mime_object_remove_header(object, "X-Priority"); break;
    }
    // An X-Mailer already present in the parsed message is kept; MailAgent is added only where
    // there is none.
    if (!MailAgent.isEmpty() && !g_mime_object_get_header(object, "X-Mailer"))
        g_mime_object_set_header(object, "X-Mailer", MailAgent.toUtf8().constData(), nullptr);
    char* text = g_mime_object_to_string(object, nullptr);
    const QByteArray source(text ? text : "");
    g_free(text);
    g_object_unref(message);
    // Splits on LF, strips the CR before each one, and drops the empty element a trailing newline
    // leaves, giving lines in the same form ParseLines takes.
    QList<QByteArray> lines = source.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

namespace {
// Windows-1252 at 0x80..0x9F; the five bytes it leaves open keep their Latin-1 meaning.
const char16_t cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one UTF-16 unit, so this decoding cannot fail. Bytes 0x80..0x9F are
// looked up in the table above, and every other byte maps to the code point of the same value.
QString fromWindows1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        out[i] = (c >= 0x80 && c < 0xA0) ? QChar(cp1252High[c - 0x80]) : QChar(char16_t(c));
    }
    return out;
}

// The whole text in charset, or nothing when the charset is unknown or a byte is not
// valid in it.
std::optional<QString> strictly(const QByteArray& bytes, const QByteArray& charset) {
    // Empty input is valid empty text in any charset, even one iconv does not know.
    if (bytes.isEmpty())
        return QString();
    // GMime maps the mail charset label to a name iconv accepts. A converter that cannot be opened
    // means the charset is unknown.
    const char* name = g_mime_charset_iconv_name(charset.constData());
    iconv_t cd = g_mime_iconv_open("UTF-8", name);
    if (cd == (iconv_t)-1)
        return std::nullopt;
    // Four bytes of UTF-8 per input byte, plus slack, usually suffice in one pass. On E2BIG the
    // buffer doubles and iconv resumes from where it stopped, since it has already advanced in and
    // to. Any other error, such as an invalid or incomplete sequence, abandons the whole text.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t toLeft = size_t(out.size());
    bool ok = true;
    while (inLeft > 0 && ok) {
        if (iconv(cd, &in, &inLeft, &to, &toLeft) == size_t(-1)) {
            if (errno == E2BIG) {
                // The write offset is saved before resize because the buffer may move, which would
                // leave to pointing into freed memory.
                const qsizetype used = to - out.data();
                out.resize(out.size() * 2);
                to = out.data() + used;
                toLeft = size_t(out.size() - used);
            } else {
                ok = false;
            }
        }
    }
    // The call with null input makes iconv emit whatever it still holds and reset its state. A
    // failure there also discards the text.
    if (ok && iconv(cd, nullptr, nullptr, &to, &toLeft) == size_t(-1))
        ok = false;
    // The written length is taken before the converter closes, and the converter is closed on both
    // the success and the failure path.
    const qsizetype used = to - out.data();
    g_mime_iconv_close(cd);
    if (!ok)
        return std::nullopt;
    // Only the bytes actually written are decoded, not the rest of the oversized buffer.
    QStringDecoder utf8(QStringDecoder::Utf8);
    return QString(utf8(QByteArrayView(out.constData(), used)));
}

bool validUtf8(const QByteArray& bytes) {
    // Being stateless, the decoder keeps no partial sequence for a later call, so input that ends
    // in the middle of a multibyte character is reported through hasError.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes); // decoded only when taken as a string
    return !decoder.hasError();
}
} // namespace

// Decodes in three steps. Unlabelled or ASCII-labelled bytes that are valid UTF-8 are read as
// UTF-8, which covers pure ASCII too. Any labelled charset is then tried strictly, and everything
// else falls back to Windows-1252. For example, "caf\xC3\xA9" gives "café" when labelled us-ascii
// but "cafÃ©" when labelled iso-8859-1, and an unlabelled "caf\xE9" gives "café".
QString TclMailMessage::DecodeText(const QByteArray& bytes, const QByteArray& charset) {
    initGMime();
    // Trimming and lower-casing make " UTF-8" and "utf-8" match the checks below and reach iconv
    // in one form.
    const QByteArray cs = charset.trimmed().toLower();
    // Text said to be ASCII, or not labelled at all, is often UTF-8.
    if ((cs.isEmpty() || cs == "us-ascii" || cs == "ascii") && validUtf8(bytes))
        return QString::fromUtf8(bytes);
    // ASCII-labelled text that is not valid UTF-8 still reaches the strict ASCII converter here,
    // which fails on any high byte and so drops to Windows-1252.
    if (!cs.isEmpty())
        if (std::optional<QString> text = strictly(bytes, cs))
            return *text;
    // Bytes the declared charset does not take: mostly Windows-1252, which every byte fits.
    return fromWindows1252(bytes);
}

// Semicolons become commas first, so "a@b; c@d" parses as two addresses, and groups are flattened
// by addressList. Text GMime cannot parse gives an empty list.
QStringList TclMailMessage::SplitAddresses(const QString& text) {
    initGMime();
    QString normalised = text;
    normalised.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList out;
    if (InternetAddressList* list = internet_address_list_parse(nullptr, normalised.toUtf8().constData())) {
        out = addressList(list);
        g_object_unref(list);
    }
    return out;
}

// GMime quotes or encodes the display name only where needed, so "Ann Lee" with "a@b" gives "Ann
// Lee <a@b>".
QString TclMailMessage::FormatAddress(const QString& name, const QString& address) {
    initGMime();
    InternetAddress* ia = internet_address_mailbox_new(name.toUtf8().constData(), address.toUtf8().constData());
    char* text = internet_address_to_string(ia, nullptr, FALSE);
    const QString out = utf8(text);
    g_free(text);
    g_object_unref(ia);
    return out;
}

// Returns the address of the first mailbox the text parses into, skipping groups. When there is
// none, or the text cannot be parsed, the trimmed input itself comes back.
QString TclMailMessage::AddressOf(const QString& mailbox) {
    initGMime();
    QString out;
    if (InternetAddressList* list = internet_address_list_parse(nullptr, mailbox.toUtf8().constData())) {
        for (int i = 0; i < internet_address_list_length(list) && out.isEmpty(); ++i) {
            InternetAddress* ia = internet_address_list_get_address(list, i);
            if (INTERNET_ADDRESS_IS_MAILBOX(ia))
                out = utf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)));
        }
        g_object_unref(list);
    }
    return out.isEmpty() ? mailbox.trimmed() : out;
}
