/*
 * Builds the Internet Options dialog and stores its choices through the host callbacks and
 * registry given at construction. The constructor lays out the start page, history and pop-up
 * groups, loads the stored start page and pop-up state, and wires the buttons. Apply, run by OK,
 * writes the pop-up switch and, only if it changed, the start page, and keeps the dialog open on
 * failure. The delete buttons act at once after a confirmation, whether the dialog later ends with
 * OK or Cancel.
 */
#include "browser/InternetOptions.h"

#include "platform/Errors.h"
#include "platform/Registry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

// Opened under HKEY_CURRENT_USER, which is set on a copy of the host's registry before each open.
const QString TInternetOptionsDialog::MainKey = QStringLiteral("\\Software\\Microsoft\\Internet Explorer\\Main");
const QString TInternetOptionsDialog::StartPage = QStringLiteral("Start Page");

TInternetOptionsDialog::TInternetOptionsDialog(TInternetOptionsHost h, QWidget* parent)
    : QDialog(parent), host(std::move(h)) {
    setWindowTitle(QStringLiteral("Internet Options"));
    auto* column = new QVBoxLayout(this);

    auto* home = new QGroupBox(QStringLiteral("Home page"), this);
    auto* homeColumn = new QVBoxLayout(home);
    edStartPage = new QLineEdit(home);
    homeColumn->addWidget(new QLabel(QStringLiteral("Address:"), home));
    homeColumn->addWidget(edStartPage);
    auto* homeButtons = new QHBoxLayout;
    auto* useCurrent = new QPushButton(QStringLiteral("Use Current"), home);
    auto* useBlank = new QPushButton(QStringLiteral("Use Blank"), home);
    homeButtons->addWidget(useCurrent);
    homeButtons->addWidget(useBlank);
    homeButtons->addStretch();
    homeColumn->addLayout(homeButtons);
    column->addWidget(home);

    auto* history = new QGroupBox(QStringLiteral("Browsing history"), this);
    auto* historyRow = new QHBoxLayout(history);
    auto* cookies = new QPushButton(QStringLiteral("Delete Cookies..."), history);
    auto* files = new QPushButton(QStringLiteral("Delete Files..."), history);
    auto* clearHistory = new QPushButton(QStringLiteral("Clear History"), history);
    historyRow->addWidget(cookies);
    historyRow->addWidget(files);
    historyRow->addWidget(clearHistory);
    column->addWidget(history);

    auto* popups = new QGroupBox(QStringLiteral("Pop-ups"), this);
    auto* popupsColumn = new QVBoxLayout(popups);
    cbPopups = new QCheckBox(QStringLiteral("Allow pages to open pop-up windows (as new tabs)"), popups);
    popupsColumn->addWidget(cbPopups);
    column->addWidget(popups);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);

    // Without a registry the field stays empty and Apply stores no start page.
    if (host.Registry) {
        try {
            TRegistry reg = *host.Registry; // its own open key, leaving the shared one alone
            reg.SetRootKey(RootKey::HKEY_CURRENT_USER);
            // If the key cannot be opened, storedStartPage stays empty, and so does the field.
            if (reg.OpenKeyReadOnly(MainKey))
                storedStartPage = reg.ReadString(StartPage).trimmed();
        } catch (const ERegistryException&) {
            startPageUnreadable = true; // a value of another type: shown empty, replaced on OK
        }
        edStartPage->setText(storedStartPage);
    }
    // Unchecked when the host gives no PopupsAllowed callback.
    cbPopups->setChecked(host.PopupsAllowed && host.PopupsAllowed());

    connect(useCurrent, &QPushButton::clicked, this, [this] {
        // Use Current does nothing when the host gives no CurrentPage callback.
        if (host.CurrentPage)
            edStartPage->setText(host.CurrentPage());
    });
    connect(useBlank, &QPushButton::clicked, this, [this] { edStartPage->setText(QStringLiteral("about:blank")); });
    // Copied into each button handler; each asks a Yes/No question under the dialog's title.
    auto confirm = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
    };
    connect(cookies, &QPushButton::clicked, this, [this, confirm] {
        if (confirm(QStringLiteral("Delete all cookies?")))
            DeleteCookies();
    });
    connect(files, &QPushButton::clicked, this, [this, confirm] {
        if (confirm(QStringLiteral("Delete all temporary Internet files?")))
            DeleteFiles();
    });
    connect(clearHistory, &QPushButton::clicked, this, [this, confirm] {
        if (confirm(QStringLiteral("Delete the history of visited pages?")))
            DeleteHistory();
    });
    // Public, so it can be replaced after construction; Apply calls it only on a failure.
    ShowError = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    // OK closes the dialog only when Apply succeeds; otherwise the user can correct the address.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TInternetOptionsDialog::Apply() {
    // The switch is written only when it changed and both callbacks exist.
    if (host.SetPopupsAllowed && host.PopupsAllowed && host.PopupsAllowed() != cbPopups->isChecked())
        host.SetPopupsAllowed(cbPopups->isChecked());
    if (!host.Registry)
        return true;
    const QString page = edStartPage->text().trimmed();
    // Both sides are trimmed, so added spaces count as no change. An unreadable value is always
    // rewritten: after a failed read, an empty field still stores "".
    if (page == storedStartPage && !startPageUnreadable)
        return true; // unchanged: nothing to store
    QString failure;
    try {
        TRegistry reg = *host.Registry; // its own open key, leaving the shared one alone
        reg.SetRootKey(RootKey::HKEY_CURRENT_USER);
        // An open that fails becomes a message, like a thrown exception's, so both share the
        // report below.
        if (!reg.OpenKey(MainKey, true))
            failure = QStringLiteral("the settings key cannot be opened");
        else
            reg.WriteString(StartPage, page);
    } catch (const Exception& e) {
        failure = e.Message;
    }
    if (failure.isEmpty()) {
        // Remembering the stored text makes a second Apply with the same text a no-op.
        storedStartPage = page;
        startPageUnreadable = false;
        return true;
    }
    // Without ShowError the failure is silent, but Apply still returns false.
    if (ShowError)
        ShowError(QStringLiteral("The start page \"%1\" could not be stored.\n%2").arg(page, failure));
    return false;
}

void TInternetOptionsDialog::DeleteCookies() {
    // Each delete does nothing without a profile.
    if (host.Profile)
        host.Profile->cookieStore()->deleteAllCookies();
}

void TInternetOptionsDialog::DeleteFiles() {
    if (host.Profile)
        host.Profile->clearHttpCache();
}

void TInternetOptionsDialog::DeleteHistory() {
    if (host.Profile)
        host.Profile->clearAllVisitedLinks();
    // The profile's visited links are cleared first, then the host's own history, each only if
    // present.
    if (host.ClearHistory)
        host.ClearHistory();
}
