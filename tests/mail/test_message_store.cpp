// The store and account files, byte for byte, and the list's change rules.
#include "mail/MessagePersister.h"
#include "platform/Files.h"
#include "mail/PropertyStream.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A length byte followed by the text, as property names are written; the single byte limits a name
// to 255 bytes.
QByteArray name(const char* n) { return char(qstrlen(n)) + QByteArray(n); }
// A short string: tag 0x06, one length byte, then the bytes; lines of up to 255 bytes are written
// this way.
QByteArray str(const QByteArray& s) { return "\x06" + QByteArray(1, char(s.size())) + s; }
// An identifier: tag 0x07 then a length-prefixed name, as status values are written.
QByteArray ident(const char* n) { return "\x07" + name(n); }
// The single bytes written for false, true and the zero that ends a record or list.
const QByteArray F("\x08", 1), T("\x09", 1), Z("\x00", 1);

// A draft record with no lines, unread, no UID.
QByteArray emptyDraft() { return "\x01" + name("Status") + ident("msDraft") + name("MarkedAsRead") + F + Z; }
} // namespace

class TestMessageStore : public QObject {
    Q_OBJECT
private slots:
    void writesRecordsByteForByte() {
        TclMailMessageList list;
        // An empty list is the collection tag 0x0E followed directly by the zero that closes it.
        QCOMPARE(list.SaveToBytes(), QByteArray("\x0E\x00", 2));
        list.Add();
        // Add alone yields exactly the emptyDraft bytes, so empty lines and an empty UID are left
        // out.
        QCOMPARE(list.SaveToBytes(), "\x0E" + emptyDraft() + Z);

        TclMailMessageItem* item = list.Items(0);
        // 255 bytes is the longest line a short string's length byte can hold; 256 bytes needs the
        // long form.
        item->SetMailMessage({"Subject: hi", "", QByteArray(255, 'a'), QByteArray(256, 'b')});
        item->SetStatus(msInbox);
        item->SetMarkedAsRead(true);
        item->SetUID(QStringLiteral("u1"));
        // Each property is a name then a value; the lines sit between 0x01 and a zero, 255 a's go
        // out as 06 FF, and 256 b's as tag 0x0C with the four-byte little-endian length 00 01 00
        // 00; further zeros close the record and the list.
        const QByteArray expected = "\x0E\x01" + name("MailMessage.Strings") + "\x01" + str("Subject: hi") + str("") +
                                    "\x06\xFF" + QByteArray(255, 'a') + QByteArray("\x0C\x00\x01\x00\x00", 5) +
                                    QByteArray(256, 'b') + Z + name("Status") + ident("msInbox") +
                                    name("MarkedAsRead") + T + name("UID") + str("u1") + Z + Z;
        QCOMPARE(list.SaveToBytes(), expected);

        TclMailMessageList back;
        // Reading the same bytes back must restore every property as set.
        back.LoadFromBytes(expected);
        QCOMPARE(back.Count(), 1);
        QCOMPARE(back.Items(0)->MailMessage(), item->MailMessage());
        QCOMPARE(back.Items(0)->Status(), msInbox);
        QVERIFY(back.Items(0)->MarkedAsRead());
        QCOMPARE(back.Items(0)->UID(), QStringLiteral("u1"));
    }

    void readingTolerances() {
        // An order value before a record, properties in any order, a long string for a
        // short line, and 8-bit bytes kept as they are.
        const QByteArray data = "\x0E\x02\x05\x01" + name("UID") + QByteArray("\x0C\x02\x00\x00\x00", 5) + "xy" +
                                name("MarkedAsRead") + T + name("Status") + ident("msSent") +
                                name("MailMessage.Strings") + "\x01" + str("caf\xE9") + Z + Z +
                                QByteArray("\x03\x00\x01", 3) + emptyDraft() + Z;
        TclMailMessageList list;
        list.LoadFromBytes(data);
        // The order values add no records: two records result.
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Items(0)->UID(), QStringLiteral("xy"));
        QCOMPARE(list.Items(0)->Status(), msSent);
        QCOMPARE(list.Items(0)->MailMessage(), QList<QByteArray>{"caf\xE9"});
        QCOMPARE(list.Items(1)->Status(), msDraft);
    }

    void damagedStoresFail_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        // Each row pairs damaged bytes with text the error must contain; the offsets in two rows
        // count from the data's first byte.
        const QByteArray good = "\x0E" + emptyDraft() + Z;
        QTest::newRow("empty file") << QByteArray() << "ends too early";
        QTest::newRow("no collection tag") << QByteArray("\x01\x00", 2) << "collection";
        // Cutting three bytes removes the false value and both closing zeros.
        QTest::newRow("truncated") << good.left(good.size() - 3) << "ends too early";
        // Only the zero that closes the list is missing.
        QTest::newRow("no final end") << good.chopped(1) << "ends too early";
        QTest::newRow("unknown property")
            << "\x0E\x01" + name("Flagged") + T + Z + Z << "unknown property name at byte 2";
        QTest::newRow("unknown status")
            << "\x0E\x01" + name("Status") + ident("msJunk") + Z + Z << "unknown status at byte 9";
        QTest::newRow("wrong tag for a Boolean")
            << "\x0E\x01" + name("MarkedAsRead") + "\x02\x01" + Z + Z << "Boolean";
        QTest::newRow("identifier as a string")
            << "\x0E\x01" + name("UID") + ident("x") + Z + Z << "string";
        QTest::newRow("long string past the end")
            << "\x0E\x01" + name("UID") + QByteArray("\x0C\xFF\xFF\x00\x00", 5) + "ab" << "ends too early";
        QTest::newRow("negative length")
            << "\x0E\x01" + name("UID") + QByteArray("\x0C\xFF\xFF\xFF\xFF", 5) + "ab" << "ends too early";
        // One byte after the final zero fails the whole load.
        QTest::newRow("trailing bytes") << good + "x" << "after the end";
    }
    void damagedStoresFail() {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        TclMailMessageList list;
        list.Add();
        try {
            // Every row must throw EReadError with the store's wording and the row's reason.
            list.LoadFromBytes(data);
            QFAIL("no error");
        } catch (const EReadError& e) {
            QVERIFY2(e.Message.contains(reason), qPrintable(e.Message));
            QVERIFY(e.Message.startsWith(QLatin1String("The message store is damaged")));
        }
    }

    void damagedAccountNeverShowsThePassword() {
        // Every byte of a good file damaged in turn: the file may load or fail, but an
        // error names the file and a byte offset, never what the file holds.
        const QString path = QStringLiteral("/data/accounts.dat");
        TclMailAccounts account;
        account.POP3User = QStringLiteral("alice");
        // Both passwords contain "Secret" and the user is "alice": text no error message may
        // carry.
        account.POP3Password = QStringLiteral("Hunter2Secret");
        account.SMTPPassword = QStringLiteral("Other9Secret");
        const QByteArray good = account.SaveToBytes();
        // Counted over all seven tries at every byte; the final check needs more failures than the
        // file has bytes.
        int failures = 0;
        for (qsizetype at = 0; at < good.size(); ++at) {
            // The tries are the zero end marker, both string tags, 0x7F, 0xFF and the original
            // byte plus and minus one, wrapping through char so 0xFF plus one becomes 0.
            for (int value : {0x00, 0x06, 0x0C, 0x7F, 0xFF, uchar(good[at]) + 1, uchar(good[at]) - 1}) {
                QByteArray damaged = good;
                damaged[at] = char(value);
                TclMailAccounts target;
                try {
                    // With a path given, the error names the file in quotes.
                    target.LoadFromBytes(damaged, path);
                } catch (const EReadError& e) {
                    ++failures;
                    QVERIFY2(!e.Message.contains(QLatin1String("Secret")) && !e.Message.contains(QLatin1String("alice")),
                             qPrintable(e.Message));
                    QVERIFY2(e.Message.startsWith(QStringLiteral("The account file \"%1\" is damaged").arg(path)) &&
                                 e.Message.contains(QLatin1String(" at byte ")),
                             qPrintable(e.Message));
                }
            }
        }
        QVERIFY(failures > good.size()); // most damage is found
    }

    void changeRules() {
        TclMailMessageList list;
        // The spy counts each OnChange the list emits.
        QSignalSpy spy(&list, &TclMailMessageList::OnChange);
        TclMailMessageItem* a = list.Add();
        // Add counts as one change.
        QCOMPARE(spy.count(), 1);
        a->SetMarkedAsRead(false); // unchanged
        // A record from Add is already an unread draft, so neither setter emits.
        a->SetStatus(msDraft);
        QCOMPARE(spy.count(), 1);
        // Only the first setting of true changes the record; the repeat does not emit.
        a->SetMarkedAsRead(true);
        a->SetMarkedAsRead(true);
        QCOMPARE(spy.count(), 2);

        // Setting the lines parses the header again: "X-Priority: 1" gives high priority.
        a->SetMailMessage({"Subject: first", "From: A <a@x.org>", "X-Priority: 1", ""});
        QCOMPARE(a->ParsedHeader().Subject, QStringLiteral("first"));
        QCOMPARE(a->ParsedHeader().Priority, TclMessagePriority::mpHigh);
        // The new lines replace the parsed header completely: the UTF-8 quoted-printable encoded
        // word decodes to "zwéi", and with no X-Priority line the priority is normal again.
        a->SetMailMessage({"Subject: =?utf-8?q?zw=C3=A9i?=", ""});
        QCOMPARE(a->ParsedHeader().Subject, QStringLiteral("zw\u00e9i"));
        QCOMPARE(a->ParsedHeader().Priority, TclMessagePriority::mpNormal);

        a->SetUID(QStringLiteral("dup"));
        TclMailMessageItem* b = list.Add();
        b->SetUID(QStringLiteral("dup"));
        // After Assign, b holds a's lines while both records still carry the UID "dup".
        b->Assign(*a);
        QCOMPARE(b->UID(), QStringLiteral("dup"));
        QCOMPARE(b->MailMessage(), a->MailMessage());
        // FindByUID returns the earlier of two records with the same UID and compares
        // case-sensitively.
        QCOMPARE(list.FindByUID(QStringLiteral("dup")), a);
        QCOMPARE(list.FindByUID(QStringLiteral("DUP")), nullptr);

        spy.clear();
        // Removing a emits once and leaves b as the only match.
        list.Remove(a);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.FindByUID(QStringLiteral("dup")), b);
    }

    void accountBytes() {
        TclMailAccounts account;
        // A new account writes only these: after "TPF0", the class name and a zero come the SPA
        // flags, the ports as 8-bit integers (0x6E = 110, 0x19 = 25), the SSL and LeaveMessage
        // flags, TimeOut 0x3C = 60, then two zeros; properties such as Name are absent at their
        // defaults.
        const QByteArray defaults = "TPF0" + name("TclMailAccounts") + Z + name("POP3SPA") + F + name("SMTPSPA") + F +
                                    name("POP3Port") + "\x02\x6E" + name("SMTPPort") + "\x02\x19" +
                                    name("POP3UseSSL") + F + name("SMTPUseSSL") + F + name("LeaveMessage") + F +
                                    name("TimeOut") + "\x02\x3C" + Z + Z;
        QCOMPARE(account.SaveToBytes(), defaults);

        account.Name = QStringLiteral("J\u00fcrgen");
        // 995 needs the 16-bit tag 0x03 with E3 03 (0x03E3); 100000 needs the 32-bit tag 0x04 with
        // A0 86 01 00 (0x0186A0); the name goes out as UTF-8, "ü" as C3 BC, seven bytes in all.
        account.POP3Port = 995;
        account.TimeOut = 100000;
        account.SendImmediately = false;
        const QByteArray bytes = account.SaveToBytes();
        QVERIFY(bytes.contains(QByteArray(name("Name") + str("J\xC3\xBCrgen"))));
        QVERIFY(bytes.contains(QByteArray(name("POP3Port") + "\x03\xE3\x03")));
        QVERIFY(bytes.contains(QByteArray(name("TimeOut") + "\x04\xA0\x86\x01\x00")));
        // SendImmediately is written only when it is false, its default being true, and comes
        // last.
        QVERIFY(bytes.endsWith(QByteArray(name("SendImmediately") + F + Z + Z)));

        TclMailAccounts back;
        back.LoadFromBytes(bytes);
        // After the round trip every field compares equal.
        QVERIFY(back == account);
        back.LoadFromBytes(defaults); // a file is the whole account: absent means default
        QVERIFY(back.SendImmediately);
        QCOMPARE(back.Name, QString());
    }

    void accountReadingTolerancesAndErrors() {
        TclMailAccounts account;
        // Other class name, properties in any order, a long string.
        account.LoadFromBytes("TPF0" + name("TSomething") + Z + name("SMTPPort") + "\x03\x4B\x02" + name("EMail") +
                              QByteArray("\x0C\x03\x00\x00\x00", 5) + "a@b" + Z + Z);
        QCOMPARE(account.SMTPPort, 587);
        QCOMPARE(account.EMail, QStringLiteral("a@b"));

        // Offset 21 is the length byte of "Colour": 4 bytes of signature, 16 of class name and one
        // zero come before it.
        const QList<QPair<QByteArray, QLatin1String>> bad = {
            {"TPF1" + name("TclMailAccounts") + Z + Z + Z, QLatin1String("TPF0")},
            {"TP", QLatin1String("TPF0")},
            {"TPF0" + name("TclMailAccounts") + Z + name("Colour") + F + Z + Z, QLatin1String("unknown property name at byte 21")},
            {"TPF0" + name("TclMailAccounts") + Z + name("POP3Port") + str("110") + Z + Z, QLatin1String("integer")},
            {"TPF0" + name("TclMailAccounts") + Z + name("Name") + "\x02\x01" + Z + Z, QLatin1String("string")},
            {"TPF0" + name("TclMailAccounts") + Z + name("POP3Port") + "\x03\x01", QLatin1String("ends too early")},
            {"TPF0" + name("TclMailAccounts") + Z + Z, QLatin1String("ends too early")},
        };
        for (const auto& [data, reason] : bad) {
            TclMailAccounts target;
            target.Name = QStringLiteral("kept");
            try {
                target.LoadFromBytes(data);
                // Reaching this line means the bytes loaded; the hex of the data names the case.
                QFAIL(data.toHex().constData());
            } catch (const EReadError& e) {
                QVERIFY2(e.Message.startsWith(QLatin1String("The account file is damaged")) && e.Message.contains(reason),
                         qPrintable(e.Message));
            }
            // Each failed load leaves the account untouched, so "kept" survives.
            QCOMPARE(target.Name, QStringLiteral("kept"));
        }
    }

    void filesOnDisk() {
        QTemporaryDir dir;
        const QString messages = dir.filePath(QStringLiteral("messages.dat"));
        const QString accounts = dir.filePath(QStringLiteral("accounts.dat"));
        // Keeps the owner, group and other bits and drops Qt's bits for the current user (0x0700),
        // which depend on who runs the test.
        const QFileDevice::Permissions ownerGroupOther = QFileDevice::Permissions(0x7077);

        TclMailMessageList list;
        list.Add();
        // A missing store empties the list, the record from Add included, without an error; a
        // missing account file leaves the account as it was.
        list.LoadFromFile(messages); // missing: empty, no error
        QCOMPARE(list.Count(), 0);
        TclMailAccounts account;
        account.Name = QStringLiteral("x");
        account.LoadFromFile(accounts);
        QCOMPARE(account.Name, QStringLiteral("x"));

        list.Add()->SetUID(QStringLiteral("1"));
        list.SaveToFile(messages);
        account.POP3Password = QStringLiteral("secret");
        account.SaveToFile(accounts);
        // A saved account file is readable and writable by its owner only.
        QCOMPARE(QFile::permissions(accounts) & ownerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        account.SaveToFile(accounts); // overwriting keeps it private
        QCOMPARE(QFile::permissions(accounts) & ownerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        TclMailMessageList back;
        back.LoadFromFile(messages);
        QCOMPARE(back.Count(), 1);
        QSignalSpy spy(&back, &TclMailMessageList::OnChange);
        back.LoadFromFile(messages); // one change for the clear, one for the whole load
        QCOMPARE(spy.count(), 2);

        // A folder that does not exist makes the save throw EInOutError.
        QVERIFY_THROWS_EXCEPTION(EInOutError, list.SaveToFile(dir.filePath(QStringLiteral("gone/messages.dat"))));
        // A failed save keeps the old file and says so.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFileInfo(dir.path()).isWritable()) {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("running as a user that ignores folder permissions");
        }
        // The list now holds two records while the file holds one, so reading the file after the
        // failed save shows the old file survived.
        list.Add();
        QVERIFY_THROWS_EXCEPTION(EInOutError, list.SaveToFile(messages));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        back.LoadFromFile(messages);
        QCOMPARE(back.Count(), 1);
    }

    void loadedLinesAreIndependentStrings() {
        // Lines read from a file share its buffer: each must still end in '\0', change
        // without touching its neighbours and outlive the list; a large store written in
        // pieces must read back whole.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("messages.dat"));
        TclMailMessageList list;
        const QList<QByteArray> lines{"Subject: one", "", QByteArray(300, 'L'), "x", "last"};
        for (int i = 0; i < 3000; ++i) { // about 1.2 MB: more than one piece of the save
            TclMailMessageItem* r = list.Add();
            r->SetMailMessage(lines);
            // Distinct UIDs let the last record be recognised as the last one written.
            r->SetUID(QString::number(i));
        }
        list.SaveToFile(path);
        QList<QByteArray> kept;
        {
            TclMailMessageList back;
            back.LoadFromFile(path);
            QCOMPARE(back.Count(), 3000);
            QCOMPARE(back.Items(2999)->MailMessage(), lines);
            QCOMPARE(back.Items(2999)->UID(), QStringLiteral("2999"));
            kept = back.Items(0)->MailMessage();
            for (const QByteArray& line : kept)
                QCOMPARE(line.constData()[line.size()], '\0');
            // Changing a copy of a line must not reach the buffer: items 1 and 2 keep their
            // original lines.
            QByteArray edited = back.Items(1)->MailMessage().at(0);
            edited.append(" and more");
            edited[0] = 's';
            QCOMPARE(edited, QByteArray("subject: one and more"));
            QCOMPARE(back.Items(1)->MailMessage(), lines);
            QCOMPARE(back.Items(2)->MailMessage(), lines);
            // Loading and saving again gives the same bytes as the list that wrote the file.
            QCOMPARE(back.SaveToBytes(), list.SaveToBytes());
        }
        QCOMPARE(kept, lines); // the buffer lives as long as a line of it
        kept[3].append("yz"); // still a string of its own
        QCOMPARE(kept[3], QByteArray("xyz"));
        // The append did not spill into the next line.
        QCOMPARE(kept[4], QByteArray("last"));
    }

    void workingFolder() {
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The working folder is the program's folder under XDG_RUNTIME_DIR, with a trailing slash.
        const QString expected = runtime.path() + QStringLiteral("/Quillmoor/");
        // A body left by an earlier run that crashed.
        QDir().mkpath(expected);
        // 0x7755 gives read, write and execute to owner and user and read and execute to group and
        // others, so the folder starts open to everyone.
        QFile::setPermissions(expected, QFileDevice::Permissions(0x7755));
        QFile left(expected + QStringLiteral("left.htm"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();

        // The first call of the run empties the folder and narrows its permissions to the owner.
        const QString dir = GetMessageTempDir();
        QCOMPARE(dir, expected);
        QVERIFY(!QFile::exists(left.fileName())); // emptied at the first use of the run
        // 0x7000 is read, write and execute for the owner and nothing for group or others.
        QCOMPARE(QFileInfo(dir).permissions() & QFileDevice::Permissions(0x7077), QFileDevice::Permissions(0x7000));

        // A link planted where a body goes is replaced, its target left alone.
        QFile victim(runtime.filePath(QStringLiteral("victim.txt")));
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("mine");
        victim.close();
        // The link at htmlbody.htm points at victim.txt, so writing through it would change that
        // file.
        QVERIFY(QFile::link(victim.fileName(), dir + QStringLiteral("htmlbody.htm")));
        WritePrivateFile(dir + QStringLiteral("htmlbody.htm"), "body");
        QVERIFY(victim.open(QIODevice::ReadOnly));
        QCOMPARE(victim.readAll(), QByteArray("mine"));
        victim.close();
        const QFileInfo body(dir + QStringLiteral("htmlbody.htm"));
        QVERIFY(!body.isSymLink());
        // 0x6000: the new body is readable and writable by its owner only.
        QCOMPARE(body.permissions() & QFileDevice::Permissions(0x7077), QFileDevice::Permissions(0x6000));

        QFile f(dir + QStringLiteral("a.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A read-only file is still removed when the folder is cleared, while a subfolder is left.
        f.setPermissions(QFileDevice::ReadOwner);
        QDir(dir).mkdir(QStringLiteral("sub"));
        ClearMessageTempDir();
        QVERIFY(!QFile::exists(dir + QStringLiteral("a.txt")));
        QVERIFY(QFileInfo(dir + QStringLiteral("sub")).isDir());

        // A folder replaced by a link is made a real private folder again.
        QDir(dir).removeRecursively();
        // cleanPath drops the trailing slash so the link takes the folder's own name.
        QVERIFY(QFile::link(runtime.path(), QDir::cleanPath(dir)));
        // Asking again gives the same path, now a real folder.
        QCOMPARE(GetMessageTempDir(), expected);
        QVERIFY(!QFileInfo(QDir::cleanPath(dir)).isSymLink());
        // Unset so later tests do not point at a runtime folder that is deleted when this test
        // returns.
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void storeFilesArePrivate() {
        QTemporaryDir dir;
        TclMailMessageList list;
        list.Add();
        list.SaveToFile(dir.filePath(QStringLiteral("messages.dat")));
        TclMailAccounts account;
        account.SaveToFile(dir.filePath(QStringLiteral("accounts.dat")));
        // Both files end up readable and writable by their owner only, with nothing for group or
        // others.
        for (const char* name : {"messages.dat", "accounts.dat"})
            QCOMPARE(QFileInfo(dir.filePath(QLatin1String(name))).permissions() & QFileDevice::Permissions(0x7077),
                     QFileDevice::Permissions(0x6000));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; no widgets are needed here.
QTEST_GUILESS_MAIN(TestMessageStore)
#include "test_message_store.moc"
