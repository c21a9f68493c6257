#pragma once
// Texts cross between the engine's byte strings (the locale's character set) and Qt
// here and nowhere else.

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace qf {

inline QString ToQt(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string FromQt(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A multi-line edit's text with its line breaks as CR LF.
inline std::string FromQtLines(const QString& text) {
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QChar('\n'), QStringLiteral("\r\n"));
    return FromQt(crlf);
}

}  // namespace qf
