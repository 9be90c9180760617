#pragma once
// TNetTools: the side panel's "IP" tab (tsUtil). One host box, one result list and the
// buttons for name look-up, reverse look-up, the local addresses, the URL check and
// Base64. Look-ups run asynchronously (Cancel stops them); the URL check waits in a
// local event loop inside its click, the window staying responsive.
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDnsResolver;

namespace nettools {

class TUrlCheck;

class TNetTools : public QWidget {
    Q_OBJECT
public:
    explicit TNetTools(QWidget* parent = nullptr);

    // The start-up state: Look Up enabled, Cancel disabled, the host box holding the
    // machine's name, the list empty.
    void Prepare();

    QGroupBox* GroupBox1; // "Check IP and Domain"
    QLineEdit* HostEdit;
    QPlainTextEdit* IPListMemo;
    QPushButton* btLookUp;
    QPushButton* btLocalIP;
    QPushButton* btReverse;
    QPushButton* btURL;
    QPushButton* btCancel;
    QPushButton* btDecode;
    QPushButton* btEncode;
    TDnsResolver* WSocket1;
    TUrlCheck* UrlCheck; // holds the HTTP client HttpCli1 and FRequestDone

    void btLookUpClick();
    void btReverseClick();
    void WSocket1DnsLookupDone(int error);
    void btCancelClick();
    void btLocalIPClick();
    void btURLClick();
    bool CheckUrlStatus(const QString& address);
    void btEncodeClick();
    void btDecodeClick();

private:
    void startLookup(bool reverse);
    void setIdle();
    void append(const QString& line);
};

} // namespace nettools
