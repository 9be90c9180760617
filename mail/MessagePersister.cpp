/*
 * Keeps a mail store and one mail account in the binary property-stream encoding. Records of a
 * TclMailMessageList own their raw lines, status, read flag and UID. A setter that changes a value
 * drops the record's cached header and calls the list's notify, which raises OnChange at once or,
 * between BeginUpdate and EndUpdate, once at the end. Saving encodes the records in list order
 * through TPropWriter; loading parses them with TPropReader into a separate vector that replaces
 * the list only after the whole input checks out. The account is written and read field by field
 * through the accountFields table, and the last functions locate, create and empty the working
 * folder.
 */
#include "mail/MessagePersister.h"

#include "mail/PropertyStream.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>
#include <utility>

namespace {
// Indexed by TclMailMessageStatus, 0 to 4; encode writes these identifiers and load matches them
// back, so their order and spelling are part of the stored format.
const char* const statusIdents[] = {"msDraft", "msOutbox", "msSent", "msInbox", "msDeleted"};
// Same order as statusIdents; MailFolderName reads it by the same index.
const char* const folderNames[] = {"Drafts", "Outbox", "Sent Items", "Inbox", "Deleted Items"};
// Errors name the file and the byte offset, never bytes read from it: a damaged length
// would otherwise show what follows, a password for example.
QString described(const QString& what, const QString& path) {
    // An empty path, which LoadFromBytes gets by default, gives the bare description with no file
    // name.
    return path.isEmpty() ? what : QStringLiteral("%1 \"%2\"").arg(what, path);
}
} // namespace

QString MailFolderName(TclMailMessageStatus status) {
    // No range check: status must be one of the five values, e.g. msInbox (3) selects the fourth
    // name.
    return QLatin1String(folderNames[int(status)]);
}

// --- records ---------------------------------------------------------------------------

void TclMailMessageItem::changed() {
    // Every change drops the cached header, so the next ParsedHeader call parses the new lines,
    // then tells the owning list; a record with no list only drops the cache.
    parsed.reset();
    if (list)
        list->notify();
}

void TclMailMessageItem::SetMailMessage(const QList<QByteArray>& lines) {
    mailMessage = lines;
    changed();
}

void TclMailMessageItem::SetStatus(TclMailMessageStatus value) {
    // Setting the same value again does nothing and raises no OnChange.
    if (status == value)
        return;
    status = value;
    changed();
}

void TclMailMessageItem::SetMarkedAsRead(bool value) {
    if (markedAsRead == value)
        return;
    markedAsRead = value;
    changed();
}

const TclParsedHeader& TclMailMessageItem::ParsedHeader() const {
    if (!parsed) {
        // The four values are in the header: the body is not parsed for them.
        qsizetype end = 0;
        // The header ends at the first empty line: for lines "From: x", "Subject: y", "", "body",
        // end stops at 2 and only the first two are parsed. With no empty line the whole message
        // is parsed.
        while (end < mailMessage.size() && !mailMessage[end].isEmpty())
            ++end;
        TclMailMessage message;
        message.ParseLines(mailMessage.mid(0, end));
        // parsed is mutable, so this const getter can fill the cache; the returned reference stays
        // valid until the next change resets it.
        parsed = std::make_unique<TclParsedHeader>(
            TclParsedHeader{message.From(), message.Subject(), message.Date(), message.Priority()});
    }
    return *parsed;
}

void TclMailMessageItem::Assign(const TclMailMessageItem& source) {
    // The UID is left as it is, so the target keeps its own entry for FindByUID.
    mailMessage = source.mailMessage;
    status = source.status;
    markedAsRead = source.markedAsRead;
    changed();
}

// --- the list ----------------------------------------------------------------------------

TclMailMessageList::~TclMailMessageList() {
    // Signals are blocked before the records are destroyed, so no OnChange goes out during
    // destruction.
    blockSignals(true);
    items.clear();
}

void TclMailMessageList::notify() {
    // Inside BeginUpdate/EndUpdate only the flag is set; outside, each change emits at once.
    if (updating > 0) {
        pending = true;
        return;
    }
    emit OnChange(this);
}

void TclMailMessageList::EndUpdate() {
    // The updating > 0 test makes an unmatched EndUpdate do nothing; the signal goes out when the
    // count returns to zero, whether or not anything changed in between.
    if (updating > 0 && --updating == 0) {
        pending = false;
        emit OnChange(this);
    }
}

TclMailMessageItem* TclMailMessageList::Add() {
    // The list owns the record; the returned pointer stays valid until Remove, Clear or a load
    // replaces it.
    items.emplace_back(new TclMailMessageItem(this));
    notify();
    return items.back().get();
}

// Linear search by address; -1 when the record is not in this list.
int TclMailMessageList::IndexOf(const TclMailMessageItem* item) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item)
            return int(i);
    return -1;
}

void TclMailMessageList::Remove(TclMailMessageItem* item) {
    const int index = IndexOf(item);
    if (index < 0)
        return;
    // Take it out first, so OnChange handlers never see a dying record.
    std::unique_ptr<TclMailMessageItem> doomed = std::move(items[size_t(index)]);
    items.erase(items.begin() + index);
    notify();
}

void TclMailMessageList::Clear() {
    items.clear();
    notify();
}

// First match in list order; an empty uid also matches every record that never got a UID.
TclMailMessageItem* TclMailMessageList::FindByUID(const QString& uid) const {
    for (const auto& item : items)
        if (item->uid == uid)
            return item.get();
    return nullptr;
}

void TclMailMessageList::encode(TPropWriter& w, const std::function<void()>& spill) const {
    // Layout: a collection tag, then for each record a list tag, its named properties and a Null,
    // then a closing Null. Lines and UID are left out when empty; Status and MarkedAsRead are
    // always written.
    w.WriteTag(PropTag::Collection);
    for (const auto& item : items) {
        w.WriteTag(PropTag::List);
        if (!item->mailMessage.isEmpty()) {
            w.WriteName("MailMessage.Strings");
            w.WriteTag(PropTag::List);
            for (const QByteArray& line : item->mailMessage)
                w.WriteString(line);
            w.WriteTag(PropTag::Null);
        }
        w.WriteName("Status");
        w.WriteIdent(statusIdents[int(item->status)]);
        w.WriteName("MarkedAsRead");
        w.WriteBoolean(item->markedAsRead);
        if (!item->uid.isEmpty()) {
            w.WriteName("UID");
            w.WriteString(item->uid.toUtf8());
        }
        w.WriteTag(PropTag::Null);
        // spill runs only at record boundaries, so what a caller takes here always ends with a
        // whole record.
        if (spill)
            spill();
    }
    w.WriteTag(PropTag::Null);
}

QByteArray TclMailMessageList::SaveToBytes() const {
    TPropWriter w;
    // An empty spill: the whole store stays in w.Data.
    encode(w, {});
    return w.Data;
}

void TclMailMessageList::LoadFromBytes(const QByteArray& data, const QString& path) {
    load(data, path);
}

void TclMailMessageList::load(QByteArray data, const QString& path) {
    // Records are built aside and take the list's place only when the whole file is read.
    std::vector<std::unique_ptr<TclMailMessageItem>> records;
    // data is moved into the reader, which lets ReadStringList share the reader's buffer for the
    // lines.
    TPropReader r(std::move(data), described(QStringLiteral("The message store"), path));
    r.ExpectTag(PropTag::Collection, "the collection tag 0x0E");
    while (r.PeekTag() != PropTag::Null) {
        // An item may carry an order value before its list.
        const unsigned char tag = r.PeekTag();
        // The order value is read and discarded; records keep file order.
        if (tag == PropTag::Int8 || tag == PropTag::Int16 || tag == PropTag::Int32)
            r.ReadInteger();
        r.ExpectTag(PropTag::List, "a record (tag 0x01)");
        // Fields below are set directly, not through the setters, so filling a record notifies
        // nothing.
        auto rec = std::unique_ptr<TclMailMessageItem>(new TclMailMessageItem(this));
        while (r.PeekTag() != PropTag::Null) {
            // Kept so an unknown name is reported at its own offset, not after it.
            const qsizetype at = r.Position();
            const QByteArrayView name = r.ReadName();
            if (name == "MailMessage.Strings") {
                r.ExpectTag(PropTag::List, "a list of lines");
                rec->mailMessage.clear();
                r.ReadStringList(rec->mailMessage);
            } else if (name == "Status") {
                const qsizetype identAt = r.Position();
                const QByteArrayView ident = r.ReadIdent();
                int found = -1;
                // E.g. "msSent" matches index 2 and becomes msSent; an identifier matching none
                // fails at its offset.
                for (int i = 0; i < 5; ++i)
                    if (ident == statusIdents[i])
                        found = i;
                if (found < 0)
                    r.Fail(QStringLiteral("unknown status"), identAt);
                rec->status = TclMailMessageStatus(found);
            } else if (name == "MarkedAsRead") {
                rec->markedAsRead = r.ReadBoolean();
            } else if (name == "UID") {
                rec->uid = QString::fromUtf8(r.ReadString());
            } else {
                r.Fail(QStringLiteral("unknown property name"), at);
            }
        }
        // Consumes the record's closing Null.
        r.ReadTag();
        records.push_back(std::move(rec));
    }
    // Consumes the collection's closing Null; any byte after it fails the load.
    r.ReadTag();
    if (!r.AtEnd())
        r.Fail(QStringLiteral("unexpected data after the end"));

    // A damaged input throws before this point, so LoadFromBytes keeps the old records. Ending the
    // update raises a single OnChange for the swap, or leaves it to an enclosing update.
    BeginUpdate();
    items = std::move(records);
    pending = true;
    EndUpdate();
}

void TclMailMessageList::LoadFromFile(const QString& path) {
    // Emptied first: a missing file leaves the list empty, and so does a damaged one, since the
    // records parsed aside are discarded.
    Clear();
    if (!QFileInfo::exists(path))
        return;
    load(ReadWholeFile(path), path); // the reader owns the bytes: no copy
}

void TclMailMessageList::SaveToFile(const QString& path) const {
    // Written in pieces while encoding: no second copy of the store in memory, and the
    // disk is busy while the rest is encoded.
    constexpr qsizetype piece = 1 << 20;
    TAtomicFile file(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TPropWriter w;
    w.Data.reserve(piece + 64 * 1024);
    encode(w, [&] {
        if (w.Data.size() >= piece) {
            file.Write(w.Data);
            w.Data.resize(0);
        }
    });
    // Writes the remainder; Commit is called only after every byte has been written.
    file.Write(w.Data);
    file.Commit();
}

// --- the account -------------------------------------------------------------------------

QString TclMailAccounts::DisplaySender() const {
    // A Name that differs from EMail gives FormatAddress of both; an empty Name, or one equal to
    // EMail, gives EMail alone.
    if (!Name.isEmpty() && Name != EMail)
        return TclMailMessage::FormatAddress(Name, EMail);
    return EMail;
}

namespace {
enum class Kind { Text, Bool, Int };
struct AccountField {
    const char* name;
    Kind kind;
    QString TclMailAccounts::*text;
    bool TclMailAccounts::*flag;
    int TclMailAccounts::*number;
};
// #f stringizes the member, so each persisted property name is the member's own name; only the
// pointer for the field's kind is set, the others stay null.
#define TEXT(f) {#f, Kind::Text, &TclMailAccounts::f, nullptr, nullptr}
#define FLAG(f) {#f, Kind::Bool, nullptr, &TclMailAccounts::f, nullptr}
#define NUMBER(f) {#f, Kind::Int, nullptr, nullptr, &TclMailAccounts::f}
// Persisted order.
const AccountField accountFields[] = {
    TEXT(Name), TEXT(EMail), TEXT(POP3Server), TEXT(POP3User), TEXT(POP3Password),
    TEXT(SMTPServer), TEXT(SMTPUser), TEXT(SMTPPassword), FLAG(POP3SPA), FLAG(SMTPSPA),
    NUMBER(POP3Port), NUMBER(SMTPPort), FLAG(POP3UseSSL), FLAG(SMTPUseSSL), FLAG(LeaveMessage),
    NUMBER(TimeOut), FLAG(SendImmediately),
};
#undef TEXT
#undef FLAG
#undef NUMBER
} // namespace

QByteArray TclMailAccounts::SaveToBytes() const {
    TPropWriter w;
    // The signature, a class name and an empty object name open the data; LoadFromBytes checks
    // only the signature.
    w.Data = "TPF0";
    w.WriteName("TclMailAccounts");
    w.WriteName("");
    for (const AccountField& f : accountFields) {
        switch (f.kind) {
        case Kind::Text:
            // Empty text is left out; on load it comes back as the empty default.
            if (!(this->*f.text).isEmpty()) {
                w.WriteName(f.name);
                w.WriteString((this->*f.text).toUtf8());
            }
            break;
        case Kind::Bool:
            // SendImmediately defaults to true and is written only when false.
            if (f.flag != &TclMailAccounts::SendImmediately || !(this->*f.flag)) {
                w.WriteName(f.name);
                w.WriteBoolean(this->*f.flag);
            }
            break;
        case Kind::Int:
            w.WriteName(f.name);
            w.WriteInteger(this->*f.number);
            break;
        }
    }
    // Two Nulls: the end of the properties, then the end of contained objects, which LoadFromBytes
    // expects in that order.
    w.WriteTag(PropTag::Null);
    w.WriteTag(PropTag::Null);
    return w.Data;
}

void TclMailAccounts::LoadFromBytes(const QByteArray& data, const QString& path) {
    TPropReader r(data, described(QStringLiteral("The account file"), path));
    // Input shorter than four bytes reads what there is, which cannot equal the signature, so it
    // fails at byte 0 rather than with a length error.
    if (r.ReadBytes(qMin<qsizetype>(4, data.size())) != "TPF0")
        r.Fail(QStringLiteral("the signature \"TPF0\" is missing"), 0);
    r.ReadName(); // class name, not checked
    r.ReadName(); // object name
    // The file holds the whole account: what it leaves out has its default.
    TclMailAccounts read;
    while (r.PeekTag() != PropTag::Null) {
        const qsizetype at = r.Position();
        const QByteArrayView name = r.ReadName();
        const AccountField* field = nullptr;
        for (const AccountField& f : accountFields)
            if (name == f.name)
                field = &f;
        // Fail never returns, so field is not null below.
        if (!field)
            r.Fail(QStringLiteral("unknown property name"), at);
        switch (field->kind) {
        case Kind::Text: read.*(field->text) = QString::fromUtf8(r.ReadString()); break;
        case Kind::Bool: read.*(field->flag) = r.ReadBoolean(); break;
        case Kind::Int: read.*(field->number) = r.ReadInteger(); break;
        }
    }
    // Consumes the Null that ends the properties.
    r.ReadTag();
    r.ExpectTag(PropTag::Null, "the end of the contained objects");
    if (!r.AtEnd())
        r.Fail(QStringLiteral("unexpected data after the end"));
    *this = read;
}

void TclMailAccounts::LoadFromFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return;
    LoadFromBytes(ReadWholeFile(path), path);
}

void TclMailAccounts::SaveToFile(const QString& path) const {
    SaveFileAtomically(path, SaveToBytes(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// --- the working folder ------------------------------------------------------------------

namespace {
QString workingFolder() {
    // Runtime folder first, the cache folder when the platform has none; cleanPath drops any
    // trailing separator before the fixed subfolder and its separator are appended.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir::cleanPath(base) + QStringLiteral("/Quillmoor/");
}
} // namespace

QString GetMessageTempDir() {
    const QString dir = workingFolder();
    // Made on every call, so a folder removed during a run is recreated.
    MakePrivateFolder(dir);
    // Bodies left by a run that ended without cleaning up go at the first use of a run.
    static bool emptied = false;
    // std::exchange returns the old value and sets the flag, so only the first call of the process
    // clears the folder.
    if (!std::exchange(emptied, true))
        ClearMessageTempDir();
    return dir;
}

void ClearMessageTempDir() {
    const QString dir = workingFolder();
    // cleanPath drops the trailing separator so isSymLink tests the folder entry itself; a missing
    // folder or a folder that is a link is left alone.
    if (!QFileInfo(dir).isDir() || QFileInfo(QDir::cleanPath(dir)).isSymLink())
        return;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& info : files) {
        QFile file(info.absoluteFilePath());
        // Read-only files gain owner write before removal; links get no permission change, which
        // would reach their target. The results of both calls are ignored.
        if (!info.isSymLink() && !info.isWritable())
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
    }
}
