/*
 * Parses an INI text into sections of lines, lets callers query and change values by section and
 * name, and writes the text back. Each Line and Section keeps its raw bytes and an asRead flag,
 * and Serialize copies raw for untouched entries and builds text only for new or changed ones, so
 * comments, spacing and odd encodings survive a round trip. Section 0 holds the lines before the
 * first header and is never matched by name.
 */
#include "platform/IniDocument.h"

#include <QList>
#include <QStringDecoder>

namespace {
bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

namespace {
// A line of the file as text: UTF-8 when valid, Latin-1 otherwise.
QString decodeLine(const QByteArray& bytes) {
    // Stateless decoding plus the hasError check send a whole line to Latin-1 when it holds a
    // single invalid byte; Latin-1 decodes any bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}
} // namespace

IniDocument IniDocument::Parse(const QByteArray& text) {
    IniDocument doc;
    doc.sections.push_back({});
    // Example: "a=1\n" splits into "a=1" and "", and the empty piece is dropped.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the piece after the final newline
    // Only the first line decides the line end used for new lines.
    if (!lines.isEmpty() && lines.first().endsWith('\r'))
        doc.lineEnd = "\r\n";
    bool first = true;
    for (const QByteArray& raw : lines) {
        QByteArray bytes = raw;
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // The byte order mark is removed only for parsing; raw still holds it, so it is written
        // back.
        if (first && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        first = false;
        const QString line = decodeLine(bytes);
        const QString trimmed = line.trimmed();
        // Example: "  [ Main ] " gives the name "Main", while raw keeps the whole line, '\r'
        // included, for writing back.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            doc.sections.push_back({trimmed.mid(1, trimmed.size() - 2).trimmed(), raw, true, {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The '=' must not be the line's first character. Comments, other lines, and lines whose
        // name trims to empty are all kept as nameless lines, which no lookup matches.
        if (eq > 0 && !trimmed.startsWith(QLatin1Char(';')) && !trimmed.startsWith(QLatin1Char('#')))
            doc.sections.back().lines.push_back(
                {line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), raw, true});
        else
            doc.sections.back().lines.push_back({{}, {}, raw, true});
    }
    return doc;
}

QByteArray IniDocument::Serialize() const {
    QByteArray out;
    for (const Section& s : sections) {
        // The unnamed first section has no header line.
        if (&s != &sections.front()) {
            if (s.asRead)
                out += s.raw + '\n';
            else
                out += (QLatin1Char('[') + s.name + QLatin1Char(']')).toUtf8() + lineEnd;
        }
        for (const Line& l : s.lines) {
            // raw keeps its '\r' when the file used CRLF, so adding '\n' restores the line
            // exactly; a text without a final newline gains one, so "a=1" comes back as "a=1\n". A
            // nameless new line is the blank separator that AddSection inserts.
            if (l.asRead)
                out += l.raw + '\n';
            else if (l.name.isEmpty())
                out += lineEnd;
            else
                out += (l.name + QLatin1Char('=') + l.value).toUtf8() + lineEnd;
        }
    }
    return out;
}

// The search starts at 1, so the unnamed first section is never returned, even for an empty name.
IniDocument::Section* IniDocument::find(const QString& section) {
    for (size_t i = 1; i < sections.size(); ++i)
        if (same(sections[i].name, section))
            return &sections[i];
    return nullptr;
}

const IniDocument::Section* IniDocument::find(const QString& section) const {
    return const_cast<IniDocument*>(this)->find(section);
}

std::optional<QString> IniDocument::Value(const QString& section, const QString& name) const {
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (!l.name.isEmpty() && same(l.name, name))
                return l.value;
    return std::nullopt;
}

bool IniDocument::SetValue(const QString& section, const QString& name, const QString& value) {
    // AddSection makes sure the section exists, so find cannot return null below.
    AddSection(section);
    Section* s = find(section);
    for (Line& l : s->lines)
        if (!l.name.isEmpty() && same(l.name, name)) {
            // Returning false for an unchanged value lets the caller skip saving.
            if (l.value == value)
                return false;
            l.value = value;
            // The line loses its raw form and is written as name=value, using the name as stored
            // with its original case.
            l.asRead = false;
            return true;
        }
    // A new value goes to the end of its section.
    s->lines.push_back({name, value, {}});
    return true;
}

bool IniDocument::RemoveValue(const QString& section, const QString& name) {
    Section* s = find(section);
    if (!s)
        return false;
    // Only the first line with that name is removed.
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it)
        if (!it->name.isEmpty() && same(it->name, name)) {
            s->lines.erase(it);
            return true;
        }
    return false;
}

bool IniDocument::RemoveSection(const QString& section) {
    for (size_t i = 1; i < sections.size(); ++i)
        if (same(sections[i].name, section)) {
            // The section is removed together with all its lines.
            sections.erase(sections.begin() + qsizetype(i));
            return true;
        }
    return false;
}

bool IniDocument::AddSection(const QString& section) {
    // Only a document not made by Parse lacks the unnamed first section.
    if (sections.empty())
        sections.push_back({});
    if (find(section))
        return false;
    // Keep a blank line between the last section and the new one.
    std::vector<Line>& tail = sections.back().lines;
    // Example: a document ending in "a=1" gets a blank line before the new header, while one
    // ending in a blank line, or an empty document, does not.
    if (sections.size() > 1 || !tail.empty())
        if (tail.empty() || !tail.back().name.isEmpty() || !tail.back().raw.trimmed().isEmpty())
            tail.push_back({});
    sections.push_back({section, {}, false, {}});
    return true;
}

bool IniDocument::HasSection(const QString& section) const { return find(section) != nullptr; }

QStringList IniDocument::SectionNames() const {
    QStringList names;
    for (size_t i = 1; i < sections.size(); ++i)
        names << sections[i].name;
    return names;
}

QStringList IniDocument::ValueNames(const QString& section) const {
    QStringList names;
    if (const Section* s = find(section))
        for (const Line& l : s->lines)
            if (!l.name.isEmpty())
                names << l.name;
    return names;
}
