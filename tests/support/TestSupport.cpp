#include "TestSupport.h"

#include <QFile>

#include <cstring>
#include <stdexcept>

QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write test file " + path.toStdString());
    return path;
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString PhotologPathOf(const QString& photoFolder) {
    return photoFolder + QStringLiteral("photolog.txt");
}

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
