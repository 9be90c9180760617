#pragma once
// Controls sized by their text. A skin changes the font and the padding of every control,
// so a control with a size from the window design keeps that size as its smallest and
// grows to what its text needs in the skin in use. Top-level dialogs are made wide enough
// for the caption the window manager draws.
#include <QSize>

class QObject;
class QString;
class QWidget;

// Keeps `control` at least `design` large (0 = no design size in that direction) and at
// least as large as its size hint, now and whenever its font or style changes.
void SizeByText(QWidget* control, QSize design);
// Fits a control given to SizeByText or WidthByContents again after its text changed.
void RefitText(QWidget* control);
// Gives a panel a fixed width: `design`, or what its contents need at least if that is
// more, now and whenever its font or style changes.
void WidthByContents(QWidget* panel, int design);

// The caption the window manager shows for a top-level window: its title, followed by the
// program's display name unless the title is that name already.
QString FullWindowCaption(const QWidget* window);
// The width a dialog needs so that the window manager's caption bar shows `caption` in
// full beside its buttons, estimated from the bold application font.
int CaptionWidth(const QString& caption);
// Makes every dialog the application shows at least CaptionWidth of its full caption wide
// (installed once on the application object).
void FitDialogCaptions(QObject* application);
