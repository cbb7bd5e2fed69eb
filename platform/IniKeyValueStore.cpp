#include "platform/IniKeyValueStore.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvel {

// A QSettings object keeps the first error it met for good, so each read uses a fresh
// one; Qt shares the parsed file between them and parses it again when its size or
// modification time (in milliseconds) has changed.

namespace {

bool isHexDigit(QChar ch)
{
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

void appendHexEscape(QByteArray& out, uint code)
{
    out += "\\x" + QByteArray::number(code, 16);
}

// A key as QSettings writes it: '/' as '\', anything but letters, digits and "_-." as
// %XX or %UXXXX.
QByteArray escapedKey(const QString& key)
{
    QByteArray out;
    for (const QChar ch : key) {
        const uint code = ch.unicode();
        if (ch == u'/')
            out += '\\';
        else if ((code < 0x80 && ch.isLetterOrNumber()) || ch == u'_' || ch == u'-' || ch == u'.')
            out += char(code);
        else if (code <= 0xFF)
            out += '%' + QByteArray::number(code, 16).toUpper().rightJustified(2, '0');
        else
            out += "%U" + QByteArray::number(code, 16).toUpper().rightJustified(4, '0');
    }
    return out;
}

// A value's text as QSettings writes it, escapes included. A hex or octal escape reads
// every hex digit after it, so a digit that follows one is escaped too. Text is UTF-8;
// the forms that hold bytes (@ByteArray and the streamed ones) escape every byte above 0x7E.
void appendEscapedText(QByteArray& out, const QString& text)
{
    const bool holdsBytes = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("))
        || text.startsWith(QLatin1String("@DateTime("));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    bool escapeDigit = false;
    QString plain; // a run of non-ASCII text, encoded as a whole so surrogate pairs stay together
    const auto flush = [&] {
        out += plain.toUtf8();
        plain.clear();
    };
    for (const QChar ch : text) {
        const uint code = ch.unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            needsQuotes = true;
        if (code >= 0x80 && holdsBytes) {
            flush();
            appendHexEscape(out, code);
            escapeDigit = true;
            continue;
        }
        if (code >= 0x80) {
            plain += ch;
            escapeDigit = false;
            continue;
        }
        flush();
        if (escapeDigit && isHexDigit(ch)) {
            appendHexEscape(out, code);
            continue;
        }
        escapeDigit = false;
        switch (code) {
        case 0:
            out += "\\0";
            escapeDigit = true;
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(code);
            break;
        default:
            if (code < 0x20 || code == 0x7F) {
                appendHexEscape(out, code);
                escapeDigit = true;
            } else {
                out += char(code);
            }
        }
    }
    flush();
    if (needsQuotes || (out.size() > start && (out.at(start) == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString streamed(const char* form, const QVariant& value, QDataStream::Version version)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << value;
    return QLatin1String(form) + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

// One value as QSettings writes it, before escaping.
QString valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QDateTime:
        return streamed("@DateTime(", value, QDataStream::Qt_5_6);
    default:
        return streamed("@Variant(", value, QDataStream::Qt_4_0);
    }
}

void appendValue(QByteArray& out, const QVariant& value)
{
    QStringList texts;
    if (value.typeId() == QMetaType::QStringList) {
        texts = value.toStringList();
    } else if (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1) {
        for (const QVariant& element : value.toList())
            texts << valueText(element);
    } else {
        appendEscapedText(out, valueText(value));
        return;
    }
    // A list of one reads back as its element, as with QSettings' own files.
    if (texts.isEmpty())
        out += "@Invalid()";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendEscapedText(out, texts[i]);
    }
}

} // namespace

IniKeyValueStore::IniKeyValueStore(QString filePath)
    : m_filePath(std::move(filePath))
{
}

QString IniKeyValueStore::userFilePath(const QString& fileName)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + fileName;
}

QByteArray IniKeyValueStore::iniText(const std::map<QString, QVariant>& entries)
{
    if (entries.empty())
        return {};
    // Every key goes in [General]: a '/' in a key is written as '\' and read back as '/'.
    QByteArray text = "[General]\n";
    for (const auto& [key, value] : entries) {
        text += escapedKey(key) + '=';
        appendValue(text, value);
        text += '\n';
    }
    return text;
}

std::optional<QVariant> IniKeyValueStore::value(const QString& key) const
{
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (!settings.contains(key))
        return std::nullopt;
    return settings.value(key);
}

bool IniKeyValueStore::setValue(const QString& key, const QVariant& value)
{
    return change([&](std::map<QString, QVariant>& entries) { entries.insert_or_assign(key, value); });
}

bool IniKeyValueStore::remove(const QString& key)
{
    return change([&](std::map<QString, QVariant>& entries) {
        // A key names its group too, as with QSettings.
        const QString prefix = key + QLatin1Char('/');
        std::erase_if(entries, [&](const auto& entry) { return entry.first == key || entry.first.startsWith(prefix); });
    });
}

bool IniKeyValueStore::change(const std::function<void(std::map<QString, QVariant>&)>& edit)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // A second copy of the program must not interleave its read and write with ours. The
    // system lets go of this lock when its holder ends, killed or not, where QSettings'
    // lock file, left empty by a kill at the wrong moment, would block every write for
    // half a minute.
    const QByteArray lockPath = QFile::encodeName(m_filePath + QStringLiteral(".lock"));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        qCWarning(lcPlatform).noquote() << "Could not write" << m_filePath
                                        << ": its lock file cannot be opened:" << qt_error_string(errno);
        return false;
    }
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    int locked = 0;
    while ((locked = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) { }
    if (locked != 0) {
        qCWarning(lcPlatform).noquote() << "Could not write" << m_filePath
                                        << ": its lock cannot be taken:" << qt_error_string(errno);
        return false;
    }
    std::map<QString, QVariant> entries;
    {
        QSettings settings(m_filePath, QSettings::IniFormat);
        if (settings.status() != QSettings::NoError) {
            // Writing would drop what could not be read.
            qCWarning(lcPlatform).noquote()
                << "Could not write" << m_filePath << ": the file cannot be read, and is left as it is";
            return false;
        }
        for (const QString& key : settings.allKeys())
            entries.insert_or_assign(key, settings.value(key));
    }
    edit(entries);

    // File systems set the time in ticks of a few milliseconds, so a rewrite of the same
    // size soon after the last would look unchanged to QSettings, which would then answer
    // from its stale copy: the time always moves on.
    QDateTime modified = QDateTime::currentDateTimeUtc();
    const QFileInfo previous(m_filePath);
    if (previous.exists() && modified <= previous.lastModified().toUTC())
        modified = previous.lastModified().toUTC().addMSecs(1);
    return writeFileAtomically(m_filePath, iniText(entries), lcPlatform(), modified);
}

} // namespace korvel
