#include "components/skin/TextFit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kDesignSize[] = "quillmoorDesignSize";
constexpr char kFixedWidth[] = "quillmoorFixedWidth";
constexpr char kWatched[] = "quillmoorTextFit";

class TTextFit : public QObject {
public:
    explicit TTextFit(QWidget* control) : QObject(control) { control->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show: // a hidden control may have missed a change of skin
        case QEvent::StyleChange:
        case QEvent::FontChange:
            // The size hint follows the new style only once the event has been handled.
            if (!pending) {
                pending = true;
                QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                    pending = false;
                    if (w)
                        RefitText(w);
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool pending = false;
};

// Top-level dialogs: widened before the window manager first sees them (after their own
// show handling, which may fix their size, as a message box does).
class TCaptionFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || busy)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        // The dialog's own show handling runs here, once; the event is then consumed.
        busy = true;
        static_cast<QObject*>(dialog)->event(event);
        busy = false;
        widen(dialog);
        return true;
    }

private:
    static void widen(QDialog* dialog) {
        const int need = CaptionWidth(FullWindowCaption(dialog));
        if (dialog->width() >= need)
            return;
        // A message box sizes itself from its contents whenever its layout changes: its
        // button row is made as wide as the caption needs.
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            auto* buttons = box->findChild<QDialogButtonBox*>();
            if (buttons && box->layout()) {
                const QMargins m = box->layout()->contentsMargins();
                buttons->setMinimumWidth(need - m.left() - m.right());
            }
            return;
        }
        if (dialog->maximumWidth() < need)
            dialog->setMaximumWidth(need);
        dialog->setMinimumWidth(need);
        dialog->resize(need, dialog->height());
    }
    bool busy = false;
};
} // namespace

void SizeByText(QWidget* control, QSize design) {
    control->setProperty(kDesignSize, design);
    if (!control->property(kWatched).toBool()) {
        control->setProperty(kWatched, true);
        new TTextFit(control);
    }
    RefitText(control);
}

void WidthByContents(QWidget* panel, int design) {
    panel->setProperty(kFixedWidth, true);
    SizeByText(panel, QSize(design, 0));
}

void RefitText(QWidget* control) {
    const QSize design = control->property(kDesignSize).toSize();
    if (control->property(kFixedWidth).toBool()) {
        // Without a fixed width the minimum width is the contents' own.
        control->setMinimumWidth(0);
        control->setMaximumWidth(QWIDGETSIZE_MAX);
        int need = control->minimumSizeHint().width();
        // A page control's own estimate of its frame may fall short of the frame it draws.
        if (auto* pages = qobject_cast<QTabWidget*>(control); pages && pages->currentWidget() && pages->currentWidget()->width() > 0) {
            const int frame = pages->width() - pages->currentWidget()->width();
            for (int i = 0; i < pages->count(); ++i)
                need = qMax(need, pages->widget(i)->minimumSizeHint().width() + frame);
        }
        control->setFixedWidth(qMax(design.width(), need));
        return;
    }
    control->setMinimumSize(control->sizeHint().expandedTo(design));
}

QString FullWindowCaption(const QWidget* window) {
    const QString title = window->windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        return name;
    if (name.isEmpty() || title == name)
        return title;
    return title + QStringLiteral(" \u2014 ") + name;
}

int CaptionWidth(const QString& caption) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Room for the window icon and three caption buttons with their spacing.
    constexpr int kCaptionButtons = 120;
    return QFontMetrics(bold).horizontalAdvance(caption) + kCaptionButtons;
}

void FitDialogCaptions(QObject* application) { application->installEventFilter(new TCaptionFit(application)); }
