#pragma once
// Whole files as bytes, for tests that write fixtures or compare output.
#include <QFile>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tam::test {

// The file's bytes; none when it cannot be opened.
inline std::vector<uint8_t> readFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// Replaces the file's contents; false when it cannot be opened.
[[nodiscard]] inline bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return true;
}

} // namespace tam::test
