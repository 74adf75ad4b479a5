#pragma once
// The log lines sent to the user while it lives, with their levels.
#include "Scene/Communicate.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <vector>

namespace tam::test {

class LogCapture {
public:
    LogCapture()
        : connection(
              QObject::connect(&Communicate::instance(), &Communicate::LogInfo, [this](const QString& text, int level) {
                  logs << text;
                  levels.push_back(level);
              }))
    {
    }
    ~LogCapture() { QObject::disconnect(connection); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList logs;
    std::vector<int> levels;

private:
    QMetaObject::Connection connection;
};

} // namespace tam::test
