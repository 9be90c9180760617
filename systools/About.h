#pragma once
// The About window: version and default hot keys, this machine's facts and the credits.
// A frameless window dragged by its caption; shown modally.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

class TAbout : public QDialog {
    Q_OBJECT
public:
    // root: where the system's files are read ("/" on a running system).
    explicit TAbout(QWidget* parent = nullptr, const QString& root = QStringLiteral("/"));

    QLabel* Caption;
    QToolButton* CloseButton;
    QLabel* PanelText;
    QLabel* Image1;
    QTabWidget* PageControl1;
    QPlainTextEdit *Memo1, *Memo2;

signals:
    // The picture was clicked: the window has closed, the product's page should open.
    void ProductPageRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint dragOffset;
    bool dragging = false;
};
