#include "TextDecoding.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

std::string Convert(const std::string& bytes, size_t skip, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text =
        decoder(QByteArrayView(bytes.data() + skip, static_cast<qsizetype>(bytes.size() - skip)));
    return text.toStdString();
}

// Qt takes the system code page of every Unix to be UTF-8; only Windows has
// another one.
constexpr bool SystemCodePageIsUtf8() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

} // namespace

std::string DecodeTextBytes(std::string bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return bytes.erase(0, 3);
    if (StartsWith(bytes, "\xFF\xFE"))
        return Convert(bytes, 2, QStringConverter::Utf16LE);
    if (StartsWith(bytes, "\xFE\xFF"))
        return Convert(bytes, 2, QStringConverter::Utf16BE);
    // The text stays as it is when the system already speaks UTF-8 (every Unix),
    // which spares a copy of a large log.
    if (SystemCodePageIsUtf8())
        return bytes;
    return Convert(bytes, 0, QStringConverter::System);
}
