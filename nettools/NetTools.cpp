/*
 * Builds the panel in code: a host box with hints, a read-only result list and a grid of buttons,
 * each wired to its click handler. Name and reverse look-ups go to TDnsResolver and end in
 * WSocket1DnsLookupDone. The URL check blocks inside btURLClick while TUrlCheck streams header
 * lines into the list through append. Local IP, Encode and Decode work at once on the host box
 * text. startLookup, setIdle and btCancelClick switch Look Up, Reverse and Cancel, so no new
 * look-up can be started from the buttons while one is pending.
 */
#include "nettools/NetTools.h"

#include "components/resolver/DnsResolver.h"
#include "nettools/Base64Text.h"
#include "nettools/LocalAddresses.h"
#include "nettools/UrlCheck.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace nettools {

TNetTools::TNetTools(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsUtil"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    GroupBox1 = new QGroupBox(QStringLiteral("Check IP and Domain"), this);
    auto* box = new QVBoxLayout(GroupBox1);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(2);
    HostEdit = new QLineEdit(GroupBox1);
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    box->addWidget(HostEdit);
    // Each hint is its own label, stacked below the host box.
    for (const char* hint : {"Enter IP - click Reverse   or", "Enter Domain - click Look Up or",
                             "Enter Domain - click Check URL"}) {
        auto* label = new QLabel(QString::fromLatin1(hint), GroupBox1);
        // The panel is narrow: a slightly smaller type, and a wrap rather than a cut.
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        label->setFont(font);
        label->setWordWrap(true);
        box->addWidget(label);
    }
    layout->addWidget(GroupBox1);

    IPListMemo = new QPlainTextEdit(this);
    IPListMemo->setObjectName(QStringLiteral("IPListMemo"));
    IPListMemo->setReadOnly(true);
    IPListMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(IPListMemo, 1);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    // Two to a row, so that the captions fit the narrow panel.
    auto button = [this, buttons](const char* name, const char* caption, int row, int column,
                                  int span = 1) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b, row, column, 1, span);
        return b;
    };
    // Rows 0 and 1 hold the four network buttons, row 2 Cancel across both columns, row 3 the
    // Base64 pair.
    btLookUp = button("btLookUp", "Look Up", 0, 0);
    btLocalIP = button("btLocalIP", "Loca IP", 0, 1);
    btReverse = button("btReverse", "Reverse", 1, 0);
    btURL = button("btURL", "Chec URL", 1, 1);
    btCancel = button("btCancel", "Cancel", 2, 0, 2);
    btDecode = button("btDecode", "Dec 64", 3, 0);
    btEncode = button("btEncode", "Enc 64", 3, 1);
    layout->addLayout(buttons);

    // Resolver and URL checker are children of the panel and go with it; the connections below are
    // their only way back to the list.
    WSocket1 = new TDnsResolver(this);
    UrlCheck = new TUrlCheck(this);
    connect(WSocket1, &TDnsResolver::DnsLookupDone, this, &TNetTools::WSocket1DnsLookupDone);
    // Header lines appear in the list while the check is still waiting, not after it.
    connect(UrlCheck, &TUrlCheck::Line, this, &TNetTools::append);
    connect(btLookUp, &QPushButton::clicked, this, &TNetTools::btLookUpClick);
    connect(btReverse, &QPushButton::clicked, this, &TNetTools::btReverseClick);
    connect(btCancel, &QPushButton::clicked, this, &TNetTools::btCancelClick);
    connect(btLocalIP, &QPushButton::clicked, this, &TNetTools::btLocalIPClick);
    connect(btURL, &QPushButton::clicked, this, &TNetTools::btURLClick);
    connect(btEncode, &QPushButton::clicked, this, &TNetTools::btEncodeClick);
    connect(btDecode, &QPushButton::clicked, this, &TNetTools::btDecodeClick);
    // Start idle, so Cancel stays disabled until a look-up begins.
    setIdle();
}

// Overwrites whatever the host box held with the machine's name.
void TNetTools::Prepare() {
    setIdle();
    HostEdit->setText(LocalHostName());
    IPListMemo->clear();
}

// Only the three look-up buttons are switched; Local IP, URL, Encode and Decode stay enabled
// throughout.
void TNetTools::setIdle() {
    btLookUp->setEnabled(true);
    btReverse->setEnabled(true);
    btCancel->setEnabled(false);
}

void TNetTools::append(const QString& line) {
    IPListMemo->appendPlainText(line);
}

void TNetTools::btLookUpClick() {
    startLookup(false);
}

void TNetTools::btReverseClick() {
    startLookup(true);
}

// The start buttons are disabled before the resolver is called, so a second click cannot start
// another look-up. The result arrives later through WSocket1DnsLookupDone, which restores idle.
// The host text is selected so that typing replaces it.
void TNetTools::startLookup(bool reverse) {
    btLookUp->setEnabled(false);
    btReverse->setEnabled(false);
    btCancel->setEnabled(true);
    HostEdit->selectAll();
    HostEdit->setFocus();
    IPListMemo->clear();
    try {
        if (reverse)
            WSocket1->ReverseDnsLookup(HostEdit->text());
        else
            WSocket1->DnsLookup(HostEdit->text());
    } catch (...) {
        // Nothing is pending: the buttons go back to idle, the error to the report.
        setIdle();
        throw;
    }
}

// Error 0 lists the results one per line, and ErrInterrupted leaves the list empty instead of
// showing an error message. Any other code shows the resolver's error text. Every outcome ends
// idle.
void TNetTools::WSocket1DnsLookupDone(int error) {
    if (error == 0)
        IPListMemo->setPlainText(WSocket1->DnsResultList().join(u'\n'));
    else if (error == TDnsResolver::ErrInterrupted)
        IPListMemo->clear();
    else
        IPListMemo->setPlainText(WSocket1->ErrorText());
    setIdle();
}

// The buttons are restored before the resolver is asked to cancel; a DnsLookupDone that follows
// only repeats setIdle.
void TNetTools::btCancelClick() {
    btLookUp->setEnabled(true);
    btCancel->setEnabled(false);
    HostEdit->setFocus();
    WSocket1->CancelDnsLookup();
    // Reverse comes back too, also when no look-up was pending.
    btReverse->setEnabled(true);
}

// The first address goes into the host box; it is an IPv4 one whenever any exists. An empty list
// leaves the host box untouched.
void TNetTools::btLocalIPClick() {
    const QStringList list = LocalAddressList();
    IPListMemo->setPlainText(list.join(u'\n'));
    if (!list.isEmpty())
        HostEdit->setText(list.first());
}

void TNetTools::btURLClick() {
    // A second click can only arrive through the nested event loop of a check that is still
    // waiting.
    if (UrlCheck->Running())
        return; // one check at a time; a click during the wait is ignored
    IPListMemo->clear();
    // The panel can be destroyed during the wait; self then reads null and nothing of this may be
    // touched, cursor included.
    QPointer<TNetTools> self(this);
    setCursor(Qt::BusyCursor);
    const bool ok = CheckUrlStatus(HostEdit->text());
    if (!self)
        return;
    unsetCursor();
    append(ok ? QStringLiteral("URL is valid") : QStringLiteral("URL is invalid"));
}

bool TNetTools::CheckUrlStatus(const QString& address) {
    return UrlCheck->CheckUrlStatus(address);
}

void TNetTools::btEncodeClick() {
    IPListMemo->clear();
    // The host text is encoded as UTF-8; Base64 output is ASCII, so fromLatin1 is exact.
    const QString encoded = QString::fromLatin1(EncodeBase64(HostEdit->text().toUtf8()));
    // Every 3 bytes become 4 characters; a result over maxLength would be cut by setText, so it is
    // refused instead.
    if (encoded.size() > HostEdit->maxLength()) {
        append(QStringLiteral("Too long to encode: the result would pass %1 characters.")
                   .arg(HostEdit->maxLength()));
        return;
    }
    HostEdit->setText(encoded);
    append(encoded);
}

void TNetTools::btDecodeClick() {
    IPListMemo->clear();
    // trimmed drops spaces around a pasted value; spaces inside still count as invalid characters.
    const TBase64Decoded decoded = DecodeBase64(HostEdit->text().trimmed());
    if (!decoded.Ok) {
        append(decoded.Error); // the host box keeps its text
        return;
    }
    // The host box gets the text form and the list the escaped byte form, so non-printing bytes
    // stay visible there.
    HostEdit->setText(BytesAsText(decoded.Bytes));
    append(Base64DisplayLine(decoded.Bytes));
}

} // namespace nettools
