#pragma once
// Icons of files and folders from the desktop's icon theme, by the type the name suggests
// (the content is not read), with the style's icons where the theme has none.
#include <QFileIconProvider>

class TFileIcons : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
};
