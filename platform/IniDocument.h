#pragma once
// An INI text held in memory: sections and "name=value" lines, names matched without
// regard to letter case as Windows does. On rewrite every line that was not changed is
// written back byte for byte (its encoding and line end included); lines are read as
// UTF-8, or as Latin-1 when they are not valid UTF-8, and changed lines are written as
// UTF-8.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class IniDocument {
public:
    static IniDocument Parse(const QByteArray& text);
    QByteArray Serialize() const;

    std::optional<QString> Value(const QString& section, const QString& name) const;
    // Returns true when the stored text changed.
    bool SetValue(const QString& section, const QString& name, const QString& value);
    bool RemoveValue(const QString& section, const QString& name);
    bool RemoveSection(const QString& section);
    // Adds an empty section if none of that name exists.
    bool AddSection(const QString& section);

    bool HasSection(const QString& section) const;
    QStringList SectionNames() const;
    QStringList ValueNames(const QString& section) const;

private:
    struct Line {
        QString name; // empty for a comment or blank line
        QString value;
        QByteArray raw;      // the line as read, without its "\n"
        bool asRead = false; // raw holds the line: it is neither new nor changed
    };
    struct Section {
        QString name;
        QByteArray raw; // the header line as read
        bool asRead = false;
        std::vector<Line> lines;
    };
    QByteArray lineEnd = "\n"; // what new lines end with: the file's own line end
    Section* find(const QString& section);
    const Section* find(const QString& section) const;

    std::vector<Section> sections; // the first one, unnamed, holds lines before any header
};
