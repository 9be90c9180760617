#pragma once
// Builds an outgoing HTML mail over GMime:
//   multipart/mixed            (only with attachments)
//     multipart/related        (only with inline pictures)
//       multipart/alternative
//         text/plain
//         text/html            (pictures referenced as cid:)
//       image/...              (one part per picture file)
//     application/...          (one part per attachment, name per RFC 2231)
// Content types of pictures and attachments come from the files' content.
#include "components/mail/MailMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TclMessageBuilder {
public:
    QString From;
    QStringList To; // one entry may hold several addresses ("a@b, C <c@d>")
    QStringList Cc;
    // Bcc recipients get the message through the envelope only: there is no Bcc field.
    QString Subject;
    // The charset chosen for the body, as the language list names it ("KSC5601",
    // "GOST-13052", "" ...). See MimeCharset and UsedCharset.
    QString Charset;
    // The body as an HTML file; its pictures are files in the same folder (or below),
    // referenced by relative "src" addresses. Pictures elsewhere are not read.
    QString HtmlFile;
    // The plain-text alternative; derived from the HTML when empty.
    QString PlainText;
    QStringList Attachments; // file paths
    QString MailAgent = QStringLiteral("Quillmoor");

    // Limits on what the files may add up to; over them Build fails and nothing is sent.
    static constexpr qint64 MaxTotalBytes = 200LL * 1024 * 1024;
    static constexpr int MaxAttachments = 500;
    static constexpr int MaxPictures = 500;

    // The whole message source with CRLF line ends. Throws EMailMessageError when a file
    // cannot be read or a limit is passed.
    QByteArray Build();

    // The charset the body went out in (after the last Build).
    QString UsedCharset() const { return usedCharset; }
    // The names of the picture files put into the message (after the last Build).
    QStringList PictureFiles() const { return pictureFiles; }

    // The MIME name sent for a charset label: labels no decoder knows become their real
    // names ("KSC5601" -> "EUC-KR", "GOST-13052" -> "KOI8-R", "Windows-874" -> "TIS-620"),
    // other labels their registered spelling, and an empty label "UTF-8".
    static QString MimeCharset(const QString& label);
    // A readable text of an HTML document: tags dropped, block ends as line breaks,
    // character references decoded.
    static QString HtmlToText(const QString& html);
    // Checks that path names a readable regular file; throws EMailMessageError otherwise.
    static void CheckReadableFile(const QString& path, const QString& what);

private:
    QString usedCharset;
    QStringList pictureFiles;
};
