#pragma once
// The questions and messages of the favorites commands. The standard ones are the
// platform's input and message boxes; tests put their own answers in.
#include <QInputDialog>
#include <QMessageBox>
#include <QString>
#include <functional>

namespace datamgr {

struct TPrompts {
    // An input box: false when cancelled; value holds the initial and the entered text.
    std::function<bool(QWidget* parent, const QString& caption, const QString& prompt, QString& value)> InputQuery;
    // A Yes/No question: true for Yes.
    std::function<bool(QWidget* parent, const QString& caption, const QString& text)> Confirm;
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> Warn;
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> Inform;

    static TPrompts Standard() {
        TPrompts p;
        p.InputQuery = [](QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
            bool ok = false;
            const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
            if (ok)
                value = text;
            return ok;
        };
        p.Confirm = [](QWidget* parent, const QString& caption, const QString& text) {
            return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
                   QMessageBox::Yes;
        };
        p.Warn = [](QWidget* parent, const QString& caption, const QString& text) {
            QMessageBox::warning(parent, caption, text);
        };
        p.Inform = [](QWidget* parent, const QString& caption, const QString& text) {
            QMessageBox::information(parent, caption, text);
        };
        return p;
    }
};

} // namespace datamgr
