/*
 * Stores registry-style keys and values in one INI file per root key. Every read loads the hive
 * file again, and every write runs through changeHive, which loads, changes and saves the file
 * while holding a file lock, so the file on disk is the only shared state. TRegistry itself keeps
 * only the open key path and whether it was opened read-only; relative key names are resolved
 * against that path, and writes are refused unless a key is open for writing. Values are kept as
 * text and are recognised by their form: a quoted string, a "dword:" number or a "hex:" byte list.
 */
#include "platform/Registry.h"

#include "platform/Errors.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/IniDocument.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
IniDocument loadHive(const QString& file) {
    QFile f(file);
    // A missing or unreadable hive parses as an empty document, so reads of it find nothing
    // instead of failing.
    return IniDocument::Parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

void saveHive(const QString& file, const IniDocument& doc) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        // I/O failures are rethrown as ERegistryException, the error that callers of TRegistry
        // see.
        SaveFileAtomically(file, doc.Serialize());
    } catch (const EInOutError& e) {
        throw ERegistryException(e.Message);
    }
}

// Loads, changes and saves a hive under its lock; apply returns whether it changed.
template <typename Change> bool changeHive(const QString& file, Change apply) {
    try {
        // Holding the lock from load through save keeps two writers from each saving a copy that
        // is missing the other's change.
        const TFileLock lock(file);
        IniDocument doc = loadHive(file);
        // When apply reports no change, the file is not rewritten.
        if (!apply(doc))
            return false;
        saveHive(file, doc);
        return true;
    } catch (const EInOutError& e) {
        throw ERegistryException(e.Message);
    }
}

QString normalisedKey(const QString& key) {
    QStringList parts;
    for (const QString& p : key.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts << p.trimmed();
    return parts.join(QLatin1Char('\\'));
}

bool isSameOrBelow(const QString& key, const QString& parent) {
    // The separator check keeps "Software\\AB" from counting as below "Software\\A".
    return key.compare(parent, Qt::CaseInsensitive) == 0 ||
           key.startsWith(parent + QLatin1Char('\\'), Qt::CaseInsensitive);
}

QString encodeString(const QString& value) {
    QString out = QStringLiteral("\"");
    // Example: a"b becomes "a\"b" in quotes, and a line break becomes \n.
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

bool decodeString(const QString& raw, QString* out) {
    if (raw.size() < 2 || !raw.startsWith(QLatin1Char('"')) || !raw.endsWith(QLatin1Char('"')))
        return false;
    out->clear();
    for (qsizetype i = 1; i < raw.size() - 1; ++i) {
        QChar c = raw[i];
        // A backslash directly before the closing quote is kept literally; an unknown escape such
        // as \x yields just x.
        if (c == QLatin1Char('\\') && i + 1 < raw.size() - 1) {
            const QChar n = raw[++i];
            c = n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n == QLatin1Char('r') ? QChar(QLatin1Char('\r')) : n;
        }
        *out += c;
    }
    return true;
}

bool decodeDword(const QString& raw, int* out) {
    if (!raw.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive))
        return false;
    bool ok = false;
    // "dword:0000002a" reads as 42; values above 0x7fffffff turn negative when stored in the int.
    const uint v = raw.mid(6).toUInt(&ok, 16);
    if (ok)
        *out = int(v);
    return ok;
}

// Binary data as .reg files write it: hex:00,46,73
QString encodeBinary(const QByteArray& data) {
    QStringList bytes;
    for (char c : data)
        bytes << QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    return QStringLiteral("hex:") + bytes.join(QLatin1Char(','));
}

bool decodeBinary(const QString& raw, QByteArray* out) {
    if (!raw.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive))
        return false;
    out->clear();
    // "hex:" with nothing after it decodes to an empty array and counts as valid.
    for (const QString& part : raw.mid(4).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint b = part.trimmed().toUInt(&ok, 16);
        if (!ok || b > 0xff)
            return false;
        out->append(char(b));
    }
    return true;
}

// A key's default value, the one without a name, is stored as "@" (as .reg files do).
QString storedName(const QString& name) { return name.isEmpty() ? QStringLiteral("@") : name; }

const char* hiveName(RootKey root) {
    switch (root) {
    case RootKey::HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case RootKey::HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    // The HKEY_CURRENT_USER case shares the final return, which also covers any value outside the
    // enum.
    case RootKey::HKEY_CURRENT_USER: break;
    }
    return "HKEY_CURRENT_USER";
}
} // namespace

TRegistry::TRegistry(QString storeFolder, RootKey root) : store(std::move(storeFolder)), rootKey(root) {}

QString TRegistry::DefaultStoreFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quillmoor");
}

void TRegistry::SetRootKey(RootKey root) {
    // The open key belongs to the old hive, so it is closed before the root changes.
    CloseKey();
    rootKey = root;
}

QString TRegistry::HiveFile() const {
    return store + QLatin1Char('/') + QLatin1String(hiveName(rootKey)) + QLatin1String(".ini");
}

QString TRegistry::resolve(const QString& key) const {
    // A key starting with a backslash, or any key when none is open, is taken from the root;
    // otherwise "Sub" under open "Software\\A" resolves to "Software\\A\\Sub".
    if (key.startsWith(QLatin1Char('\\')) || !keyOpen || currentKey.isEmpty())
        return normalisedKey(key);
    return normalisedKey(currentKey + QLatin1Char('\\') + key);
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = resolve(key);
    // path is already resolved, so the leading backslash stops KeyExists from resolving it against
    // the open key a second time.
    if (!KeyExists(QLatin1Char('\\') + path)) {
        if (!canCreate)
            return false;
        changeHive(HiveFile(), [&](IniDocument& doc) { return doc.AddSection(path); });
    }
    currentKey = path;
    keyOpen = true;
    readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
    const QString path = resolve(key);
    if (!KeyExists(QLatin1Char('\\') + path))
        return false;
    currentKey = path;
    keyOpen = true;
    readOnly = true;
    return true;
}

void TRegistry::CloseKey() {
    currentKey.clear();
    keyOpen = false;
    readOnly = false;
}

bool TRegistry::KeyExists(const QString& key) const {
    const QString path = resolve(key);
    // The empty path is the root, which always exists.
    if (path.isEmpty())
        return true;
    for (const QString& s : loadHive(HiveFile()).SectionNames())
        if (isSameOrBelow(normalisedKey(s), path))
            return true;
    return false;
}

bool TRegistry::DeleteKey(const QString& key) {
    const QString path = resolve(key);
    // The root cannot be deleted.
    if (path.isEmpty())
        return false;
    return changeHive(HiveFile(), [&](IniDocument& doc) {
        bool removed = false;
        for (const QString& s : doc.SectionNames())
            if (isSameOrBelow(normalisedKey(s), path))
                removed = doc.RemoveSection(s) || removed;
        return removed;
    });
}

QStringList TRegistry::GetKeyNames() const {
    QStringList names;
    const QString prefix = currentKey.isEmpty() ? QString() : currentKey + QLatin1Char('\\');
    for (const QString& s : loadHive(HiveFile()).SectionNames()) {
        const QString k = normalisedKey(s);
        if (!prefix.isEmpty() && !k.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Only the first path segment below the open key counts, so "A\\B\\C" with "A" open lists
        // "B" once.
        const QString child = k.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

bool TRegistry::ValueExists(const QString& name) const {
    return loadHive(HiveFile()).Value(currentKey, storedName(name)).has_value();
}

TRegistry::DataType TRegistry::GetDataType(const QString& name) const {
    const auto raw = loadHive(HiveFile()).Value(currentKey, storedName(name));
    if (!raw)
        return DataType::None;
    QString text;
    int number = 0;
    QByteArray data;
    // The forms are tried in order; a value matching none of them is Unknown.
    if (decodeString(*raw, &text))
        return DataType::String;
    if (decodeDword(*raw, &number))
        return DataType::Integer;
    if (decodeBinary(*raw, &data))
        return DataType::Binary;
    return DataType::Unknown;
}

QStringList TRegistry::GetValueNames() const {
    QStringList names = loadHive(HiveFile()).ValueNames(currentKey);
    // The stored "@" of the default value is reported as the empty name.
    names.replaceInStrings(QRegularExpression(QStringLiteral("^@$")), QString());
    return names;
}

QString TRegistry::ReadString(const QString& name) const {
    const auto raw = loadHive(HiveFile()).Value(currentKey, storedName(name));
    if (!raw)
        return {};
    QString text;
    if (decodeString(*raw, &text))
        return text;
    int number = 0;
    // The bits are read as unsigned, so dword:ffffffff reads as "4294967295".
    if (decodeDword(*raw, &number)) // a number asked for as text reads in decimal
        return QString::number(uint(number));
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

int TRegistry::ReadInteger(const QString& name) const {
    const auto raw = loadHive(HiveFile()).Value(currentKey, storedName(name));
    int value = 0;
    if (raw && decodeDword(*raw, &value))
        return value;
    throw ERegistryException(raw ? QStringLiteral("Invalid data type for '%1'").arg(name)
                                 : QStringLiteral("Value '%1' does not exist").arg(name));
}

void TRegistry::requireWritable() const {
    // Writes need an open key, and one that was not opened read-only.
    if (!keyOpen)
        throw ERegistryException(QStringLiteral("No key is open"));
    if (readOnly)
        throw ERegistryException(QStringLiteral("Key '%1' is open read-only").arg(currentKey));
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    requireWritable();
    changeHive(HiveFile(),
               [&](IniDocument& doc) { return doc.SetValue(currentKey, storedName(name), encodeString(value)); });
}

void TRegistry::WriteInteger(const QString& name, int value) {
    requireWritable();
    // Always eight hex digits: 42 becomes "dword:0000002a" and -1 becomes "dword:ffffffff".
    const QString text = QStringLiteral("dword:%1").arg(uint(value), 8, 16, QLatin1Char('0'));
    changeHive(HiveFile(), [&](IniDocument& doc) { return doc.SetValue(currentKey, storedName(name), text); });
}

QByteArray TRegistry::ReadBinary(const QString& name) const {
    const auto raw = loadHive(HiveFile()).Value(currentKey, storedName(name));
    if (!raw)
        return {};
    QByteArray data;
    if (decodeBinary(*raw, &data))
        return data;
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

void TRegistry::WriteBinary(const QString& name, const QByteArray& data) {
    requireWritable();
    changeHive(HiveFile(), [&](IniDocument& doc) { return doc.SetValue(currentKey, storedName(name), encodeBinary(data)); });
}

bool TRegistry::DeleteValue(const QString& name) {
    requireWritable();
    // The result of changeHive reports whether the value was there to remove.
    return changeHive(HiveFile(), [&](IniDocument& doc) { return doc.RemoveValue(currentKey, storedName(name)); });
}
