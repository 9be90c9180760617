// GLib's headers use "signals" as a name, so they come before any Qt header.
#include <fcntl.h>
#include <gmime/gmime.h>

#include "components/mail/MessageBuilder.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <mutex>

namespace {
// Build calls this before any other GMime use, and call_once makes g_mime_init run once per
// process however many threads build at once.
void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one GObject reference.
template <typename T>
struct Ref {
    T* p = nullptr;
    // Takes over a reference the caller already holds, such as one returned by a *_new call, and
    // releases it on destruction. Copying is deleted so no reference can be released twice.
    explicit Ref(T* object = nullptr) : p(object) {}
    ~Ref() {
        if (p)
            g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p; }
};

// text converted from UTF-8 into charset, or false when the charset cannot hold it
// exactly (or no converter knows the charset).
bool convertExactly(const QByteArray& utf8, const QString& charset, QByteArray& out) {
    // UTF-8 needs no conversion and is exact by definition, so the input is returned as it is.
    if (charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        out = utf8;
        return true;
    }
    const QByteArray name = charset.toLatin1();
    gsize written = 0;
    GError* error = nullptr;
    // g_convert fails outright for an unknown charset or for a character the target has no byte
    // for. The error is freed because only the yes-or-no result matters.
    char* converted = g_convert(utf8.constData(), gssize(utf8.size()), name.constData(), "UTF-8", nullptr, &written, &error);
    if (!converted) {
        g_clear_error(&error);
        return false;
    }
    out = QByteArray(converted, qsizetype(written));
    g_free(converted);
    // A converter that silently replaced a character would not give the text back.
    char* back = g_convert(out.constData(), gssize(out.size()), "UTF-8", name.constData(), nullptr, &written, &error);
    if (!back) {
        g_clear_error(&error);
        return false;
    }
    // Comparing the round trip with the original catches a converter that substituted a character
    // without failing. In either case the caller switches to UTF-8.
    const bool same = QByteArray(back, qsizetype(written)) == utf8;
    g_free(back);
    return same;
}

// CRLF pairs are replaced first so each becomes one LF; replacing lone CRs first would turn every
// CRLF into two line breaks.
QString unixLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A text part holding bytes already in charset, with the transfer encoding that keeps
// it 7-bit (quoted-printable or base64 where needed).
GMimePart* textPart(const char* subtype, const QByteArray& bytes, const QString& charset) {
    GMimePart* part = GMIME_PART(g_mime_text_part_new_with_subtype(subtype));
    // Each call wraps data in a new memory stream and replaces the part's content, and the Refs
    // release the references taken here once the part holds its own.
    auto setContent = [part](const QByteArray& data) {
        Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(data.constData(), size_t(data.size())));
        Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(part, wrapper.get());
    };
    setContent(bytes);
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", charset.toLatin1().constData());
    // GMime chooses the encoding from the bytes just set, keeping the part 7-bit.
    const GMimeContentEncoding encoding = g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT);
    // The content is replaced only for base64, because base64 hides line ends from the DOS newline
    // filter used when the message is written. Lines in 7bit and quoted-printable parts are
    // converted at that later point.
    if (encoding == GMIME_CONTENT_ENCODING_BASE64) {
        // Base64 carries text in its canonical form, CRLF line ends.
        QByteArray crlf = bytes;
        // Build passes only LF-ended text here, since it goes through unixLineEnds, so this
        // replace cannot double an existing CR.
        crlf.replace("\n", "\r\n");
        setContent(crlf);
    }
    g_mime_part_set_content_encoding(part, encoding);
    return part;
}

// A part whose content is read from the file when the message is written.
GMimePart* filePart(const QString& path, const QString& disposition) {
    QMimeDatabase types;
    // Qt answers with some type for any file, application/octet-stream when nothing matches. The
    // empty checks below still guarantee the part a type.
    const QString type = types.mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    const QByteArray major = type.section(QLatin1Char('/'), 0, 0).toLatin1();
    const QByteArray minor = type.section(QLatin1Char('/'), 1).toLatin1();
    GError* error = nullptr;
    // The file is only opened here, and its bytes are read through the stream when the message is
    // written. An open failure throws with GLib's reason.
    GMimeStream* stream = g_mime_stream_fs_open(QFile::encodeName(path).constData(), O_RDONLY, 0, &error);
    if (!stream) {
        const QString reason = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        throw EMailMessageError(QStringLiteral("Cannot read \"%1\": %2").arg(path, reason));
    }
    // Once the wrapper holds its own reference, the stream lives as long as the part; owned
    // releases this function's reference.
    Ref<GMimeStream> owned(stream);
    GMimePart* part = g_mime_part_new_with_type(major.isEmpty() ? "application" : major.constData(),
                                                minor.isEmpty() ? "octet-stream" : minor.constData());
    Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.get());
    g_mime_object_set_disposition(GMIME_OBJECT(part), disposition.toLatin1().constData());
    // Only the last path component is used, so no local folder appears in the message. RFC 2231
    // encoding at write time carries non-ASCII names.
    g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    // Base64 is forced for every file part, whatever its content, so binary data and long lines
    // never need the 7-bit check used for text.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

// Appends to the message's list, which is empty for a new message. Each entry is parsed on its
// own, so one entry may add several addresses, while a blank or unparsable entry adds none.
void addAddresses(GMimeMessage* message, GMimeAddressType type, const QStringList& entries) {
    InternetAddressList* target = g_mime_message_get_addresses(message, type);
    for (const QString& entry : entries) {
        if (entry.trimmed().isEmpty())
            continue;
        if (InternetAddressList* parsed = internet_address_list_parse(nullptr, entry.toUtf8().constData())) {
            internet_address_list_append(target, parsed);
            g_object_unref(parsed);
        }
    }
}

// Declares charset in the HTML itself, in place of whatever the document said before.
QString withMetaCharset(QString html, const QString& charset) {
    // Removes every meta tag that mentions charset anywhere, then inserts one declaring charset
    // right after the first <head> tag. HTML without a head tag ends up with no charset
    // declaration at all.
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*\\bcharset\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption);
    html.remove(meta);
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(html);
    if (m.hasMatch())
        html.insert(m.capturedEnd(), QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\">")
                                         .arg(charset));
    return html;
}

// The local file a picture address refers to, or "" for addresses left as they are
// (other schemes, files outside folder, missing files).
QString pictureFile(const QString& folder, const QString& address) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QString path;
    // A leading scheme such as "file:" or "http:" marks the value as a URL, and only file URLs
    // yield a local path.
    if (scheme.match(address).hasMatch()) {
        const QUrl url(address);
        if (!url.isLocalFile())
            return {};
        path = url.toLocalFile();
    } else {
        // A relative address is percent-decoded, has backslashes turned into slashes, and is
        // resolved against folder. For example, "img%20a\b.png" becomes "<folder>/img a/b.png".
        path = QUrl::fromPercentEncoding(address.toUtf8());
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path = QDir(folder).absoluteFilePath(path);
    }
    // cleanPath folds "." and ".." before the checks, so the inside-folder test sees where the
    // address really leads. Symbolic links are refused even when the link itself lies inside
    // folder.
    path = QDir::cleanPath(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || !IsInsideFolder(folder, path))
        return {};
    return path;
}

// Decodes numeric entities and the eight named ones in the table; any other entity, such as
// "&hellip;", is copied unchanged. The pattern limits numbers to 7 decimal or 6 hex digits, which
// toUInt holds without overflow. For example, "&#233;" gives "é" and "&#x1F600;" gives one emoji
// stored as a surrogate pair.
QString decodeEntities(const QString& text) {
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},   {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},    {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))}, {QStringLiteral("copy"), QString(QChar(0xA9))},
    };
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.at(1).toLower() == QLatin1Char('x') ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok);
            // Zero, surrogate code points and values above U+10FFFF are not characters, so such
            // entities stay as written.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                replacement = QString::fromUcs4(&c, 1);
            }
        } else if (named.contains(name)) {
            replacement = named.value(name);
        }
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}
} // namespace

// Maps a charset label to the name used in MIME headers. The lookup ignores case and surrounding
// spaces, and an empty label means UTF-8. A label not in the table passes through trimmed when it
// looks like a charset token: a letter or digit, then up to 39 letters, digits or _.:+-
// characters. Anything else gives UTF-8. For example, " koi8-u " gives "koi8-u", while "utf 8"
// gives "UTF-8" because a space is not allowed.
QString TclMessageBuilder::MimeCharset(const QString& label) {
    const QString key = label.trimmed().toUpper();
    static const QHash<QString, QString> names = {
        {QString(), QStringLiteral("UTF-8")},
        {QStringLiteral("UTF-8"), QStringLiteral("UTF-8")},
        {QStringLiteral("UTF-7"), QStringLiteral("UTF-7")},
        {QStringLiteral("KSC5601"), QStringLiteral("EUC-KR")},
        {QStringLiteral("GOST-13052"), QStringLiteral("KOI8-R")},
        {QStringLiteral("WINDOWS-874"), QStringLiteral("TIS-620")},
        {QStringLiteral("SHIFT-JIS"), QStringLiteral("Shift_JIS")},
        {QStringLiteral("BIG5"), QStringLiteral("Big5")},
        {QStringLiteral("ISO-8859-6"), QStringLiteral("ISO-8859-6")},
        {QStringLiteral("ISO-8859-7"), QStringLiteral("ISO-8859-7")},
        {QStringLiteral("WINDOWS-1255"), QStringLiteral("windows-1255")},
    };
    const auto it = names.constFind(key);
    if (it != names.constEnd())
        return *it;
    // Anything else goes out as given when it is a plausible charset name.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.:+-]{0,39}$"));
    return token.match(label.trimmed()).hasMatch() ? label.trimmed() : QStringLiteral("UTF-8");
}

QString TclMessageBuilder::HtmlToText(const QString& html) {
    QString text = html;
    static const QRegularExpression hidden(QStringLiteral("<(head|script|style|title)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression lineBreak(QStringLiteral("<br\\b[^>]*>|</(p|div|h[1-6]|li|tr|table|pre|blockquote)\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spaces(QStringLiteral("[ \\t\\r\\n]+"));
    // Comments go first, so a commented-out <script> cannot open a hidden block. Hidden blocks go
    // before tags are stripped, so their text vanishes with them. Whitespace collapses before
    // break tags become newlines, so only <br> and closing block tags end lines. Entities decode
    // last, so "&lt;b&gt;" survives as "<b>". For example, "<p>Hi&nbsp;there</p>\n<p>Bye</p>"
    // gives "Hi there\nBye".
    text.remove(comment);
    text.remove(hidden);
    text.replace(spaces, QStringLiteral(" "));
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(tag);
    text = decodeEntities(text);
    text.replace(QChar(0xA0), QLatin1Char(' '));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Each line is trimmed because a collapsed space often sits next to a break, and trailing
    // empty lines left by closing tags are dropped.
    for (QString& line : lines)
        line = line.trimmed();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

// Each failure throws with what names the file's role, so the error says which input failed.
// Opening a probe finds permission problems before any part is built, and the probe closes when it
// goes out of scope.
void TclMessageBuilder::CheckReadableFile(const QString& path, const QString& what) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw EMailMessageError(QStringLiteral("%1 \"%2\" does not exist").arg(what, path));
    if (!info.isFile())
        throw EMailMessageError(QStringLiteral("%1 \"%2\" is not a file").arg(what, path));
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw EMailMessageError(QStringLiteral("%1 \"%2\" cannot be read: %3").arg(what, path, probe.errorString()));
}

// Checks every file against the limits and for readability, rewrites picture addresses in the
// HTML, chooses the charset, and then nests the parts as mixed(related(alternative(plain, html),
// pictures), attachments). Each wrapper is made only when it has something to hold. usedCharset
// and pictureFiles are reset first, so after a throw they may be empty or partial.
QByteArray TclMessageBuilder::Build() {
    initGMime();
    usedCharset.clear();
    pictureFiles.clear();
    if (Attachments.size() > MaxAttachments)
        throw EMailMessageError(QStringLiteral("A message can carry at most %1 attachments").arg(MaxAttachments));
    qint64 total = 0;
    // Sizes are summed as stored on disk, before encoding, and checked after each addition, so the
    // build stops at the first file that pushes the total past MaxTotalBytes.
    auto count = [&](const QString& path) {
        total += QFileInfo(path).size();
        if (total > MaxTotalBytes)
            throw EMailMessageError(QStringLiteral("The message would be larger than %1 MB").arg(MaxTotalBytes / (1024 * 1024)));
    };
    for (const QString& path : Attachments) {
        CheckReadableFile(path, QStringLiteral("The attachment"));
        count(path);
    }

    // The HTML body and the pictures it refers to.
    QString html;
    QString folder;
    if (!HtmlFile.isEmpty()) {
        CheckReadableFile(HtmlFile, QStringLiteral("The message body"));
        count(HtmlFile);
        // The file is read as UTF-8 whatever it declares, and a leading BOM is dropped so it does
        // not reach the body text.
        html = QString::fromUtf8(ReadWholeFile(HtmlFile));
        if (html.startsWith(QChar(0xFEFF)))
            html.remove(0, 1);
        // folder is set only when there is an HTML file, so without one no picture is ever
        // embedded.
        folder = QFileInfo(HtmlFile).absolutePath();
    }
    struct Picture {
        QString path, contentId;
    };
    QList<Picture> pictures;
    {
        // Matches the src value of each <img> tag in three forms: double-quoted, single-quoted, or
        // bare up to a space or ">". Only group 2, the value, is replaced, so the rest of the tag
        // stays as written.
        static const QRegularExpression img(
            QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)(\"[^\"]*\"|'[^']*'|[^\\s>\"']+)"),
            QRegularExpression::CaseInsensitiveOption);
        QString out;
        qsizetype last = 0;
        for (QRegularExpressionMatchIterator it = img.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QString value = m.captured(2);
            if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            // Entities are decoded before resolving, so "a&amp;b.png" names the file "a&b.png". A
            // value that resolves to no file, such as an http address, is left in place.
            const QString path = folder.isEmpty() ? QString() : pictureFile(folder, decodeEntities(value.trimmed()));
            if (path.isEmpty())
                continue;
            // The same file referenced twice shares one Content-ID and one part, and counts only
            // once towards MaxPictures and the size limit.
            QString id;
            for (const Picture& p : std::as_const(pictures))
                if (p.path == path)
                    id = p.contentId;
            if (id.isEmpty()) {
                if (pictures.size() >= MaxPictures)
                    throw EMailMessageError(QStringLiteral("A message can carry at most %1 pictures").arg(MaxPictures));
                count(path);
                id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@quillmoor");
                pictures.append({path, id});
                pictureFiles << QFileInfo(path).fileName();
            }
            out += QStringView(html).mid(last, m.capturedStart(2) - last);
            // The value is always written double-quoted, whatever quoting the original used:
            // src='logo.png' becomes src="cid:" followed by the id.
            out += QStringLiteral("\"cid:") + id + QLatin1Char('"');
            last = m.capturedEnd(2);
        }
        out += QStringView(html).mid(last);
        html = out;
    }
    // The plain part is PlainText when given, else text derived from the rewritten HTML. Both end
    // up with LF-only lines, which textPart relies on.
    QString plain = unixLineEnds(PlainText.isEmpty() ? HtmlToText(html) : PlainText);
    html = unixLineEnds(html);

    // The body charset: the chosen one when it holds both texts exactly, else UTF-8.
    QString charset = MimeCharset(Charset);
    QByteArray htmlBytes, plainBytes;
    // The HTML is converted together with a meta tag naming the chosen charset. If either text
    // cannot be held exactly, both parts switch to UTF-8 and the tag is rewritten, so the header
    // and the HTML never disagree. For example, with Charset "ISO-8859-1", a "€" in the plain text
    // sends both parts out as UTF-8.
    if (!convertExactly(withMetaCharset(html, charset).toUtf8(), charset, htmlBytes) ||
        !convertExactly(plain.toUtf8(), charset, plainBytes)) {
        charset = QStringLiteral("UTF-8");
        htmlBytes = withMetaCharset(html, charset).toUtf8();
        plainBytes = plain.toUtf8();
    }
    // Tells the caller which charset the text parts actually carry.
    usedCharset = charset;

    // Plain comes before HTML because readers show the last alternative they can display.
    Ref<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
    {
        // The inner scope drops this function's references to the two text parts once the
        // multipart holds its own.
        Ref<GMimePart> text(textPart("plain", plainBytes, charset));
        Ref<GMimePart> htmlPart(textPart("html", htmlBytes, charset));
        g_mime_multipart_add(alternative.get(), GMIME_OBJECT(text.get()));
        g_mime_multipart_add(alternative.get(), GMIME_OBJECT(htmlPart.get()));
    }
    GMimeObject* root = GMIME_OBJECT(alternative.get());
    Ref<GMimeMultipart> related(pictures.isEmpty() ? nullptr : g_mime_multipart_new_with_subtype("related"));
    if (related.get()) {
        // The type parameter names the root part's content type, and the alternative part is added
        // first as that root.
        g_mime_object_set_content_type_parameter(GMIME_OBJECT(related.get()), "type", "multipart/alternative");
        g_mime_multipart_add(related.get(), root);
        for (const Picture& p : std::as_const(pictures)) {
            // filePart throws when a picture cannot be opened, and the Refs already made then
            // release everything built so far.
            Ref<GMimePart> part(filePart(p.path, QStringLiteral(GMIME_DISPOSITION_INLINE)));
            g_mime_part_set_content_id(part.get(), p.contentId.toLatin1().constData());
            g_mime_multipart_add(related.get(), GMIME_OBJECT(part.get()));
        }
        root = GMIME_OBJECT(related.get());
    }
    // Wraps whatever root exists so far, so the final root is the alternative, related or mixed
    // part, depending on what the message carries.
    Ref<GMimeMultipart> mixed(Attachments.isEmpty() ? nullptr : g_mime_multipart_new_with_subtype("mixed"));
    if (mixed.get()) {
        g_mime_multipart_add(mixed.get(), root);
        for (const QString& path : std::as_const(Attachments)) {
            Ref<GMimePart> part(filePart(path, QStringLiteral(GMIME_DISPOSITION_ATTACHMENT)));
            g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
        }
        root = GMIME_OBJECT(mixed.get());
    }

    Ref<GMimeMessage> message(g_mime_message_new(TRUE));
    // From goes in as a one-element list, and an empty From is skipped, leaving the message
    // without a sender.
    addAddresses(message.get(), GMIME_ADDRESS_TYPE_FROM, {From});
    addAddresses(message.get(), GMIME_ADDRESS_TYPE_TO, To);
    addAddresses(message.get(), GMIME_ADDRESS_TYPE_CC, Cc);
    g_mime_message_set_subject(message.get(), Subject.toUtf8().constData(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message.get(), now);
    g_date_time_unref(now);
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@quillmoor";
    g_mime_message_set_message_id(message.get(), id.constData());
    if (!MailAgent.isEmpty())
        g_mime_object_set_header(GMIME_OBJECT(message.get()), "X-Mailer", MailAgent.toUtf8().constData(), nullptr);
    // The message takes its own reference to root, so the Ref wrappers above can drop theirs when
    // Build returns.
    g_mime_message_set_mime_part(message.get(), root);

    GMimeFormatOptions* options = g_mime_format_options_new();
    // DOS format ends every written line with CRLF. RFC 2231 writes non-ASCII parameters, such as
    // attachment file names, in its extended form.
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    Ref<GMimeStream> out(g_mime_stream_mem_new());
    const ssize_t written = g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), options, out.get());
    g_mime_format_options_free(options);
    // File parts are read only during this write, so a file that vanished or became unreadable
    // after the checks shows up here as a negative count.
    if (written < 0)
        throw EMailMessageError(QStringLiteral("The message could not be built: a file of it could not be read"));
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // The bytes are copied out before out's Ref frees the memory stream on return.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), qsizetype(bytes->len));
}
