/*
 * Reads and writes named values in an INI file given by path, and each call goes to the file
 * itself. Reads parse it afresh; writes reload, change and save it under TFileLock. Nothing is
 * cached between calls, so another process's change shows at the next call.
 */
#include "platform/IniFile.h"

#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/IniDocument.h"

#include <QFile>

namespace {
// A file that cannot be opened, including a missing one, reads as empty, so reads return their
// defaults and the first write creates the file.
IniDocument load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return IniDocument::Parse({});
    return IniDocument::Parse(file.readAll());
}

// Loads, changes and saves the file under its lock; change returns whether the text
// changed. The file is read again under the lock, so another writer's change is kept.
template <typename Change> void change(const QString& fileName, Change apply) {
    // The lock is taken before loading, so no other writer can save between this load and the
    // save.
    const TFileLock lock(fileName);
    IniDocument doc = load(fileName);
    // Nothing is written when the document reports no change.
    if (apply(doc))
        SaveFileAtomically(fileName, doc.Serialize());
}
} // namespace

QString TIniFile::ReadString(const QString& section, const QString& name, const QString& def) const {
    return load(FileName).Value(section, name).value_or(def);
}

int TIniFile::ReadInteger(const QString& section, const QString& name, int def) const {
    const auto text = load(FileName).Value(section, name);
    if (!text)
        return def;
    bool ok = false;
    // Only a plain decimal integer counts: "0x10" or "abc" give def.
    const int value = text->toInt(&ok, 10);
    return ok ? value : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& name, bool def) const {
    // Any non-zero integer reads as true, and text that is not an integer gives def.
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
    change(FileName, [&](IniDocument& doc) { return doc.SetValue(section, name, value); });
}

void TIniFile::WriteInteger(const QString& section, const QString& name, int value) {
    WriteString(section, name, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& name, bool value) {
    WriteInteger(section, name, value ? 1 : 0);
}

bool TIniFile::SectionExists(const QString& section) const { return load(FileName).HasSection(section); }

bool TIniFile::ValueExists(const QString& section, const QString& name) const {
    return load(FileName).Value(section, name).has_value();
}

QStringList TIniFile::ReadSection(const QString& section) const { return load(FileName).ValueNames(section); }

void TIniFile::DeleteKey(const QString& section, const QString& name) {
    change(FileName, [&](IniDocument& doc) { return doc.RemoveValue(section, name); });
}

void TIniFile::EraseSection(const QString& section) {
    change(FileName, [&](IniDocument& doc) { return doc.RemoveSection(section); });
}
